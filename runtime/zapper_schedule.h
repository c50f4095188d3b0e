// The Zapper schedule of a headless run (--zapper-input): ordered lines of
// FRAME X Y TRIGGER, each applied before its frame runs.
#pragma once

#include <cstdint>
#include <vector>

struct ZapperStep {
    int64_t frame;
    int32_t x, y;
    int32_t trigger;  // 0 or 1
};

// Reads the file ('#' starts a comment; blank lines are skipped). Frames
// never go down, triggers are 0 or 1, and a line holds exactly four fields.
// False after printing the refusal on standard error.
bool zapper_schedule_load(const char* path, std::vector<ZapperStep>& out);
