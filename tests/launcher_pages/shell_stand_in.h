// Controls for driving the pages without a window: picker requests are
// caught and queued instead of run, pictures can come from a loader given
// here (through the shell's texture backend), and a stub desktop picker can
// be put on PATH or taken away.
#pragma once

#include <vector>

#include "launcher/pages/pages_shell.h"

// Requests the pages opened, oldest first; complete one by calling its
// on_result and erasing it.
std::vector<PickerRequest>& shell_stand_in_picker_requests();
// The built-in browser's request while it is "open" (empty title and no
// callback when it is not).
PickerRequest& shell_stand_in_builtin_request();
bool& shell_stand_in_builtin_open();

using ShellTextureLoader = PuiTexture (*)(const char* path);
void shell_stand_in_set_texture_loader(ShellTextureLoader loader);
// Textures released through pui_free_texture while a loader is set, in order.
std::vector<uint32_t>& shell_stand_in_freed_textures();

void shell_stand_in_set_native_picker(bool available);
