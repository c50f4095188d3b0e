// The game's command-line options: the table the runtime lists and offers
// unknown arguments to, and their values' checks. An option changes only
// the active settings, so it lasts for the run.
#pragma once

#include <cstdint>

struct GameOption;

const GameOption* vek_options();
uint64_t vek_option_count();
bool vek_apply_option(uint64_t user, const char* name, const char* value);
