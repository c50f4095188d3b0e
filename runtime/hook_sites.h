// Mod hook sites: callbacks registered at guest addresses, run between
// instructions by the frame runner.
#pragma once

#include <cstdint>

bool hook_armed_at(uint16_t pc);
void hook_run_site(uint16_t pc);
void hook_flush_frame_events();
// True when every mod hook registration matches a declared hook site.
bool hook_check_registrations();
