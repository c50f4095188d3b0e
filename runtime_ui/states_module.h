// The save-state browser's module record, shared by its source files: the
// host callbacks, the selection, the shown rewind picture and the panel's
// own state. The slots and the history are the session's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime_ui/states.h"

struct StatesModule {
    WindowUiHost host;
    void* font;  // the panel's ImFont, null for ImGui's default
    std::vector<uint32_t> preview;  // the shown rewind entry's picture, unpacked
    uint64_t preview_version;       // that entry's picture version
    int selected_slot;
    int overwrite_slot = -1;  // the occupied slot whose overwrite was asked for
    uint64_t overwrite_asked_ms;
    size_t rewind_cursor;  // clamped to the history where it is used
    StatePanelMode mode;
    bool scroll_to_selection;
    int grid_columns = 4;
    std::string status_text;
};
extern StatesModule states_module;

// Replaces the status line and logs it on standard output at once.
void states_set_status(const char* text);
bool states_available();
int64_t states_host_frame();
// The cursor's entry; null while the history is empty.
const RewindEntry* states_cursor_entry();
