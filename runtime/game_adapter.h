// The runtime's side of the game module: fetches the hooks record once,
// collects the game's command-line options while the driver parses the
// command line, applies them after power-on, keeps the pad bytes and the
// extended input words of the frame, and forwards the per-frame calls. It
// also holds the entry points of the mod system, which this program has none
// of. Every call does nothing (or answers its default) when the record or
// the slot it needs is empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "records/output_file.h"
#include "runtime/game_hooks.h"

// The game's record as installed at start-up (null included); an empty
// record until then.
const GameHooks* vek_hooks();
// Installs the record: the program's entry installs the game's own
// (vek_game_hooks) unless a test program installed one of its own first.
void vek_use_hooks(const GameHooks* hooks);
bool vek_hooks_installed();
// Whether this run composes the game's pictures (or keeps what they are
// composed from in the states it saves): true unless the program's entry,
// knowing every output of the run, says none will be. The game records
// what only its pictures read in such runs alone.
void vek_set_pictures_composed(bool composed);
bool vek_pictures_composed();
// Back to the state at process start: nothing installed, nothing collected
// (tests).
void vek_reset();

// True when argv[index] names one of the game's options. An option that
// takes a value consumes the next argument (index advanced); with none left,
// needs_value is set and the answer is still true.
bool vek_collect_option(int argc, char** argv, int& index, bool& needs_value);
void vek_print_options_usage(FILE* stream);
// "OPTION name[ value]\n" per collected option; stops before a line that
// does not fit whole. Returns the length written (the buffer stays terminated).
size_t vek_format_options(char* buffer, size_t capacity);
size_t vek_collected_option_count();
// The files the collected game options write (their logs), for the run's
// file check.
void vek_add_output_file_uses(std::vector<FileUse>& uses);

bool vek_apply_options_and_start();

void vek_set_pad_bytes(const uint8_t* bytes, int count);
uint8_t vek_pad_byte(int port);  // ports 1..4
void vek_set_ext_words(const uint32_t* words, int count);
uint32_t vek_ext_word(int port);  // ports 1..4
void vek_input_hook(uint8_t pads[2]);
void vek_forward_event(const SDL_Event* event, int32_t player);
void vek_pre_frame();
void vek_post_frame();
void vek_state_loaded();
uint32_t vek_audio_rate(uint32_t default_rate);
void vek_filter_audio(int16_t* samples, int32_t count);

// Mod entry points: this program is built without mod support.
bool vek_mods_load_root(const char* path, char* message, size_t message_size);
bool vek_mods_start_selected(const char* rom_path, char* message, size_t message_size);
int vek_mods_plugin_count();
const void* vek_mods_catalog();
void vek_mods_note_change();
uint64_t vek_mods_generation();
int vek_null_entry();
