// The virtual controller: an SDL virtual game controller whose buttons and
// axes follow a --virtual-pad script, frame by frame, through the same
// bindings as real controllers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "settings/bindings.h"

struct VirtualPadStep {
    int64_t frame;     // window frame from which it applies
    uint32_t buttons;  // bit b: button b down
    int16_t axes[binding_axis_count];
};

// Parses a script; false after "%s: unknown controller input %s" on errors
// (the steps read before the bad line stay in steps).
bool virtual_pad_parse(FILE* file, const char* name, std::vector<VirtualPadStep>& steps, FILE* errors);
// Loads the script and attaches the virtual device; false when either fails.
bool virtual_pad_start(const char* path);
// Attaches the virtual device when there is none yet (QA commands drive it
// without a script); false when SDL refuses.
bool virtual_pad_attach();
void virtual_pad_set_button(int button, bool down);
// Applies the steps due by frame.
void virtual_pad_step(int64_t frame);
void virtual_pad_close();
