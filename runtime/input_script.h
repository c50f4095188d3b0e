// Input scripts: for given frames, set the controller bytes of up to four
// ports, the game module's extended input words and cheat commands. Read
// once at start-up (--input, --window-input); the headless loop applies it
// every frame, and a window run takes it through the cli_ feed.
#pragma once

#include <cstddef>
#include <cstdint>

enum InputStepKind : uint8_t {
    input_set_pad = 0,       // "N:" or no prefix
    input_latch = 1,         // "LN:": the buttons cover the port's pad byte
    input_release = 2,       // "LN:=": the latch goes
    input_set_ext_word = 3,  // "XN:": bit 0 L, bit 1 R
};

struct InputStep {
    int64_t frame;
    uint8_t port;     // 0-3 for players 1-4
    uint8_t buttons;  // A 0x80, B 0x40, SELECT 0x20, START 0x10, UP 0x08, DOWN 0x04, LEFT 0x02, RIGHT 0x01
    uint8_t kind;     // InputStepKind
    uint8_t zero;
    uint32_t ext_word;
};
static_assert(sizeof(InputStep) == 16);

// What one frame of the script hands over (headless loop).
struct InputScriptFrame {
    uint8_t game_pads[4];   // per port the latched byte while latched, else the pad byte: vek_set_pad_bytes
    uint32_t ext_words[4];  // vek_set_ext_words
    uint8_t pads[2];        // the plain pad bytes of ports 1 and 2: vek_input_hook, then machine_set_buttons
};

// Reads the script; false (with a message on standard error) refuses it whole.
bool input_script_load(const char* path);
bool input_script_loaded();

// Headless: applies every step due by frame, in file order, and gives the
// bytes the loop hands to the game module and the controller ports.
void input_script_step(int64_t frame, InputScriptFrame& out);

// Window runs: the runtime main switches the feed on for --window-input.
void input_script_enable_window_feed();
// Applies the pad and extended-word steps due by frame (latches have no
// effect in a window run) and copies the pad bytes of ports 1..min(count, 4).
// False while the feed is off.
bool cli_input_script_step(int64_t frame, uint8_t* out, int count);
// Replaces the caller's extended word of every port the script has set.
void cli_input_script_ext_words(uint32_t* words, int count);
