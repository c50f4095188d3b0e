// The one call through which a host runs the launcher: either the netplay
// hand-off (no window) or the launcher window, returning what to do next.
#pragma once

#include <cstddef>
#include <string>

#include "launcher/model/launch_descriptor.h"

enum PuiRunResult : int {
    pui_result_launch = 0,   // PLAY, or a settled netplay hand-off: out path holds the path
    pui_result_closed = 1,   // closed without PLAY, or a failed hand-off
    pui_result_nothing = 2,  // the picker self-test ran, or no window could be opened
    pui_result_restart = 3,  // relaunch after a rebuild
    pui_result_leave = 4,    // the content identification asked to close; settings not handed back
};

int pui_run_window(const char* title, LauncherSettings* settings, const LaunchDescriptor* descriptor,
                   const char* extra_text, const char* content_path, char* out_path, size_t out_size);
// 1 with the restart argument copied (always terminated); 0 without one.
int pui_get_restart_arg(char* buffer, size_t size);
// The host keeps SDL: the launcher never shuts it down.
void pui_set_host_keeps_sdl(bool keeps);
bool pui_text_iequals(const char* a, const char* b);
bool pui_is_snes_system(const LaunchDescriptor* descriptor);

// The netplay status file's bytes for a result; reason bytes 0..31 become
// blanks, quotes and backslashes get a backslash.
std::string pui_netplay_status_text(bool ok, const char* reason);
