/*
 * Checks the values of the game's command-line options and stores them in vek_active, or opens the
 * log files they name. vek_options and vek_option_count hand out option_table, while
 * vek_apply_option takes one name and value at a time. It searches range_options first and then
 * tries the options that need more than a plain range. Streams opened here stay in vek_logs until
 * vek_logs_close or until the same option is given again.
 */
#include "game/vek_options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "records/output_file.h"
#include "runtime/game_hooks.h"
#include "game/vek_hooks.h"
#include "game/vek_logs.h"
#include "game/vek_settings.h"

// A null stream means that log is off; open_log and vek_logs_close both test for it.
VekLogs vek_logs;

namespace {

// These rows only describe the options. Accepting one also takes a row in range_options or a
// branch in vek_apply_option, otherwise its value is refused.
const GameOption option_table[] = {
    {"--scroll-log", game_option_output_file, "FILE: log the playfield scroll and sprite counts every frame"},
    {"--oam-log", game_option_output_file, "FILE: the frame's 64 sprite entries (Y tile attr X, hex) every frame"},
    {"--flicker-log", game_option_output_file, "FILE: wide view check: objects vanishing/jumping, wide rink on/off, CPU fallbacks"},
    {"--ram-log", game_option_output_file, "FILE: the 2 KB of CPU RAM at every frame's end (binary, 2048 bytes a frame)"},
    {"--scroll-line", 1, "N: playfield line the scroll is sampled on (default 120)"},
    {"--overscan", 1, "T,B,L,R: crop this many pixels for this run"},
    {"--smooth", 1, "0-3: eased camera off / calm / calmer / slowest for this run"},
    {"--smooth-margin", 1, "N: smoothing margin in px, 1-12 (default 3)"},
    {"--no-sprite-limit", 1, "0|1: draw every sprite (no flicker) for this run"},
    {"--sprite-order", 1, "0|1: overlaps in the game's order / lower on screen in front"},
    {"--flash-soften", 1, "0-4: player flash as the game / soft / none / slow pulse / steady glow"},
    {"--flash-colour", 1, "0-5: highlight colour: game's white / gold / blue / green / pink / lavender"},
    {"--char-glide", 1, "0|1|2: players glide off / smooth (1/60 s behind) / low lag (predicts)"},
    {"--present-rate", 1, "N: pictures per second, e.g. 120 or 240 (0: one per frame)"},
    {"--present-scale", 1, "K: picture scale 1-6 (default 4)"},
    {"--wide", 1, "N: wide view, N more native px of rink each side (0 = the game's view, max 128)"},
    {"--period", 1, "5|10|15|20: period length in game minutes for this run (20: the game's)"},
};

// The whole, non-empty value as an unsigned decimal no larger than limit.
bool read_unsigned(const char* text, uint32_t limit, uint32_t& out) {
    if (!text || !*text) return false;
    // 64 bits wide so that the step past the limit cannot wrap: value is at most a 32-bit limit
    // before it is multiplied by 10.
    uint64_t value = 0;
    for (const char* p = text; *p; ++p) {
        // Signs, spaces and decimal points are refused here too, while leading zeros pass: "007"
        // gives 7.
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + uint64_t(*p - '0');
        if (value > limit) return false;
    }
    out = uint32_t(value);
    return true;
}

// Both bounds are inclusive, and field keeps its old value when the text is refused. high must fit
// an int32_t because of the cast.
bool read_in(const char* text, uint32_t low, uint32_t high, int32_t& field) {
    uint32_t value = 0;
    if (!read_unsigned(text, high, value) || value < low) return false;
    field = int32_t(value);
    return true;
}

// Exactly four comma-separated crops, 0..64 each, nothing after the fourth.
bool read_overscan(const char* text) {
    int crops[4];
    char extra;
    // The final %c is there to catch trailing text: "8,8,0,0" converts four items and passes,
    // "8,8,0,0x" converts five and is refused.
    if (!text || std::sscanf(text, "%d,%d,%d,%d%c", &crops[0], &crops[1], &crops[2], &crops[3], &extra) != 4)
        return false;
    for (int c : crops)
        if (c < 0 || c > 64) return false;
    // Copied only after all four crops have passed, so a bad value never leaves a half-changed
    // overscan.
    std::copy(crops, crops + 4, vek_active.overscan);
    return true;
}

// Opened like the runtime's own streamed outputs: a FIFO nobody reads is
// refused at once instead of blocking the start.
bool open_log(FILE*& log, const char* path, const char* header) {
    // An option given twice closes its first stream here, and the later path takes over. If that
    // one cannot be opened, log ends up null.
    if (log) std::fclose(log);
    char reason[128] = "";
    log = path ? output_open_stream(path, reason, sizeof reason) : nullptr;
    if (!log) {
        std::fprintf(stderr, "%s: %s\n", path ? path : "", reason);
        return false;
    }
    if (header) std::fputs(header, log);
    return true;
}

// Compares whole names, so "--smooth" does not match "--smooth-margin".
bool named(const char* name, const char* option) { return std::strcmp(name, option) == 0; }

// An option that is no more than an integer between two inclusive bounds; the member pointer says
// which setting receives it.
struct RangeOption {
    const char* name;
    int32_t GameSettings::*field;
    uint32_t low, high;
};
const RangeOption range_options[] = {
    {"--smooth", &GameSettings::smooth, 0, 3},
    {"--smooth-margin", &GameSettings::smooth_margin, 1, 12},
    {"--no-sprite-limit", &GameSettings::no_sprite_limit, 0, 1},
    {"--sprite-order", &GameSettings::sprite_order, 0, 1},
    {"--char-glide", &GameSettings::char_glide, 0, 2},
    {"--flash-colour", &GameSettings::flash_colour, 0, 5},
    {"--flash-soften", &GameSettings::flash_soften, 0, 4},
    {"--present-scale", &GameSettings::present_scale, 1, 6},
    {"--wide", &GameSettings::wide, 0, 128},
};

}  // namespace

// Closing also writes out what stdio still buffers. Each pointer is then nulled, so a second call
// does nothing.
void vek_logs_close() {
    for (FILE** log : {&vek_logs.scroll, &vek_logs.oam, &vek_logs.flicker, &vek_logs.ram}) {
        if (*log) std::fclose(*log);
        *log = nullptr;
    }
}

const GameOption* vek_options() { return option_table; }
uint64_t vek_option_count() { return sizeof option_table / sizeof option_table[0]; }

// False stands alike for a null name, an unknown name, a refused value and a log that could not be
// opened.
bool vek_apply_option(uint64_t, const char* name, const char* value) {
    if (!name) return false;
    for (const RangeOption& option : range_options)
        if (named(name, option.name)) return read_in(value, option.low, option.high, vek_active.*option.field);
    if (named(name, "--scroll-line")) return read_in(value, 1, 238, vek_active.scroll_line);
    if (named(name, "--period")) {
        uint32_t minutes = 0;
        // Zero needs its own test because 0 % 5 is also 0; 15 passes, 12 fails the remainder and
        // 25 fails the limit.
        if (!read_unsigned(value, 20, minutes) || minutes % 5 != 0 || minutes == 0) return false;
        vek_active.period_minutes = int32_t(minutes);
        return true;
    }
    if (named(name, "--present-rate")) {
        if (!read_in(value, 0, 1000, vek_active.present_rate)) return false;
        // The rate is handed on as well as stored, and only after the range check, so a refused
        // value reaches neither place.
        vek_set_present_rate_slot(uint32_t(vek_active.present_rate));
        return true;
    }
    if (named(name, "--overscan")) return read_overscan(value);
    if (named(name, "--scroll-log"))
        return open_log(vek_logs.scroll, value,
                        "# frame  scrollX  dx  scrollY  dy  top  bottom  sprites  busiestLine  shiftX  shiftY  flashing  "
                        "gliding\n");
    if (named(name, "--flicker-log"))
        return open_log(vek_logs.flicker, value,
                        "# frame  event   (objects 1-10 skaters, 11-12 goalies, 13 puck, 0/14/15 others)\n");
    if (named(name, "--oam-log")) return open_log(vek_logs.oam, value, nullptr);
    if (named(name, "--ram-log")) return open_log(vek_logs.ram, value, nullptr);
    return false;
}
