// Input held by QA commands for a number of frames: keyboard keys, buttons
// of the virtual controller, NES buttons, game buttons and shortcuts. The
// frame loop counts them down at the start of every frame and adds what is
// still held to the evaluated bindings.
#pragma once

#include <cstdint>

#include "settings/bindings.h"

constexpr int32_t qa_hold_default_frames = 3;
constexpr int32_t qa_hold_max_frames = 36000;

// Frames as a command gives them: 1..36000.
int32_t qa_hold_frames(int64_t requested);

// True when the key was already held (no second key-down is due).
bool qa_hold_key(int scancode, int32_t frames);
bool qa_key_held(int scancode);
void qa_hold_pad_button(int button, int32_t frames);
void qa_hold_nes_button(int player, int button, int32_t frames);
void qa_hold_game_button(int player, int button, int32_t frames);
void qa_hold_shortcut(int shortcut, int32_t frames);
void qa_clear_game_holds();

// Counts every hold down by one frame; a key whose hold ends gets its
// key-up event and a released controller button goes up.
void qa_holds_count_down();
// Pushes the key events of the holds started or ended this frame; called
// after the frame's shortcuts, they arrive with the next frame's events.
void qa_holds_deliver_key_events();
// Adds the held NES buttons, game buttons and shortcuts.
void qa_holds_apply(BindingResult& input);

// Set while a QA command aims the Zapper: the mouse leaves it alone.
extern bool qa_zapper_by_command;
