/*
 * Sits between the runtime and an optional record of game callbacks, and keeps the input and
 * option state that goes with it. Command-line options are first only collected, then handed to
 * the game by vek_apply_options_and_start just before its start callback. During a run the
 * forwarding functions fetch the record through vek_hooks and test both it and the slot, because
 * the installed pointer may be null. The state lives in file-level variables without locking, and
 * vek_reset puts them back to their starting values.
 */
#include "runtime/game_adapter.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/cpu.h"
#include "core/frame_runner.h"
#include "machine/machine.h"
#include "records/evring.h"
#include "runtime/diagnostics_log.h"
#include "runtime/hook_sites.h"
#include "runtime/mod_calls.h"
#include "runtime/present.h"

namespace {

// One option seen on the command line. Both pointers are borrowed, from the game's option table
// and from argv, so these must outlive the entry.
struct CollectedGameOption {
    const char* name;   // the table row's own name
    const char* value;  // the argument, or null for an option without one
    bool output_file;   // the value names a file the game writes
};

// Until the program's entry installs the game's record, the runtime runs
// as the default build does: with a record whose every slot is empty.
const GameHooks no_game_hooks = {};
const GameHooks* cached_hooks = &no_game_hooks;
bool hooks_installed;
bool pictures_composed = true;
std::vector<CollectedGameOption> collected_options;
uint8_t pad_bytes[4];
uint32_t ext_words[4];
uint64_t mods_generation;

}  // namespace

const GameHooks* vek_hooks() { return cached_hooks; }

void vek_use_hooks(const GameHooks* hooks) {
    // Keeps the pointer, not a copy, so the record must stay alive. Passing null still counts as
    // installed, which keeps a game without a record apart from the state before any installation.
    cached_hooks = hooks;
    hooks_installed = true;
}

bool vek_hooks_installed() { return hooks_installed; }

void vek_set_pictures_composed(bool composed) { pictures_composed = composed; }
bool vek_pictures_composed() { return pictures_composed; }

void vek_reset() {
    cached_hooks = &no_game_hooks;
    hooks_installed = false;
    pictures_composed = true;
    collected_options.clear();
    std::memset(pad_bytes, 0, sizeof pad_bytes);
    std::memset(ext_words, 0, sizeof ext_words);
    mods_generation = 0;
}

bool vek_collect_option(int argc, char** argv, int& index, bool& needs_value) {
    needs_value = false;
    const GameHooks* hooks = vek_hooks();
    if (!hooks || !hooks->options || hooks->option_count == 0 || index < 0 || index >= argc) return false;
    const GameOption* row = nullptr;
    for (uint64_t i = 0; i < hooks->option_count && !row; ++i)
        if (hooks->options[i].name && std::strcmp(argv[index], hooks->options[i].name) == 0) row = &hooks->options[i];
    if (!row) return false;
    const char* value = nullptr;
    if (row->takes_value) {
        if (index + 1 >= argc) {
            needs_value = true;
            return true;
        }
        // Leaves index on the value itself, so a caller's loop that steps by one goes on with the
        // argument after it.
        index += 1;
        value = argv[index];
    }
    try {
        collected_options.push_back({row->name, value, row->takes_value == game_option_output_file});
    } catch (const std::bad_alloc&) {
        needs_value = true;
    }
    return true;
}

void vek_print_options_usage(FILE* stream) {
    const GameHooks* hooks = vek_hooks();
    if (!hooks || !hooks->options || hooks->option_count == 0) return;
    std::fputs("       game options:\n", stream);
    for (uint64_t i = 0; i < hooks->option_count; ++i) {
        const GameOption& row = hooks->options[i];
        std::fprintf(stream, "         %s%s  %s\n", row.name ? row.name : "", row.takes_value ? " VALUE" : "",
                     row.help ? row.help : "");
    }
}

size_t vek_format_options(char* buffer, size_t capacity) {
    if (!buffer || capacity == 0) return 0;
    buffer[0] = '\0';
    size_t length = 0;
    for (const CollectedGameOption& option : collected_options) {
        if (capacity - length <= 1) break;
        const int written = std::snprintf(buffer + length, capacity - length, "OPTION %s%s%s\n", option.name,
                                          option.value ? " " : "", option.value ? option.value : "");
        // snprintf returns the length the whole line needs, without the terminator. "OPTION
        // --wide" and its newline make 14 characters, so with 14 bytes left the line is withdrawn
        // and with 15 it stays.
        if (written < 0 || size_t(written) >= capacity - length) {
            buffer[length] = '\0';  // the line did not fit whole: take it back
            break;
        }
        length += size_t(written);
    }
    return length;
}

size_t vek_collected_option_count() { return collected_options.size(); }

void vek_add_output_file_uses(std::vector<FileUse>& uses) {
    // An output-file option has a value here, since its takes_value is non-zero and an option
    // whose value is missing is not collected.
    for (const CollectedGameOption& option : collected_options)
        if (option.output_file) uses.push_back({option.name, option.value, FileUseKind::stream});
}

bool vek_apply_options_and_start() {
    // Hook sites are checked before any option reaches the game, so a failure here leaves the
    // options unapplied and the game unstarted.
    if (!hook_check_registrations()) {
        std::fputs("[cyc hooks] a mod plugin is registered for a hook site this program does not declare; "
                   "fix game.toml [[mod_function_hook]] or the plugin\n",
                   stderr);
        return false;
    }
    const GameHooks* hooks = vek_hooks();
    for (const CollectedGameOption& option : collected_options) {
        // Options go in command-line order and the first refusal ends the start, with the earlier
        // ones already applied. A record without apply_option refuses every option.
        const bool applied = hooks && hooks->apply_option && hooks->apply_option(hooks->user_data, option.name,
                                                                                 option.value);
        if (!applied) {
            std::fprintf(stderr, "%s: invalid value%s%s\n", option.name, option.value ? " " : "",
                         option.value ? option.value : "");
            return false;
        }
    }
    if (hooks && hooks->start) hooks->start(hooks->user_data);
    present_invalidate();
    return true;
}

void vek_set_pad_bytes(const uint8_t* bytes, int count) {
    // Clearing first makes the ports beyond count read as zero; a null bytes pointer clears all
    // four.
    std::memset(pad_bytes, 0, sizeof pad_bytes);
    for (int i = 0; bytes && i < count && i < 4; ++i) pad_bytes[i] = bytes[i];
}

uint8_t vek_pad_byte(int port) { return port >= 1 && port <= 4 ? pad_bytes[port - 1] : 0; }

void vek_set_ext_words(const uint32_t* words, int count) {
    std::memset(ext_words, 0, sizeof ext_words);
    for (int i = 0; words && i < count && i < 4; ++i) ext_words[i] = words[i];
}

uint32_t vek_ext_word(int port) { return port >= 1 && port <= 4 ? ext_words[port - 1] : 0; }

void vek_input_hook(uint8_t pads[2]) {
    // Stored before the game's callback may change pads in place, so vek_pad_byte gives ports 1
    // and 2 as they were before that change.
    pad_bytes[0] = pads[0];
    pad_bytes[1] = pads[1];
    const GameHooks* hooks = vek_hooks();
    if (hooks && hooks->input) hooks->input(hooks->user_data, pads);
}

void vek_forward_event(const SDL_Event* event, int32_t player) {
    const GameHooks* hooks = vek_hooks();
    if (hooks && hooks->event) hooks->event(hooks->user_data, event, player);
}

void vek_pre_frame() {
    const GameHooks* hooks = vek_hooks();
    if (hooks && hooks->pre_frame) hooks->pre_frame(hooks->user_data);
}

void vek_post_frame() {
    if (diag_log_is_open()) diag_heartbeat(machine_frame_number, machine_cycles(), cpu.pc);
    present_invalidate();
    const GameHooks* hooks = vek_hooks();
    if (hooks && hooks->frame_end) hooks->frame_end(hooks->user_data);
    cyc_mod_flush_events();
}

void vek_state_loaded() {
    const GameHooks* hooks = vek_hooks();
    if (hooks && hooks->state_loaded) hooks->state_loaded(hooks->user_data);
    // Comes after the callback, so that it also covers what the game changed while taking over the
    // loaded state.
    present_invalidate();
}

uint32_t vek_audio_rate(uint32_t default_rate) {
    const GameHooks* hooks = vek_hooks();
    return hooks && hooks->audio_rate ? hooks->audio_rate : default_rate;
}

void vek_filter_audio(int16_t* samples, int32_t count) {
    const GameHooks* hooks = vek_hooks();
    if (hooks && hooks->audio_filter && samples && count > 0) hooks->audio_filter(hooks->user_data, samples, count);
}

bool vek_mods_load_root(const char* path, char*, size_t) {
    if (path) std::fprintf(stderr, "[mods] this program is built without mod support; %s is not read\n", path);
    return true;
}

bool vek_mods_start_selected(const char*, char*, size_t) {
    diag_open_if_requested();
    diag_log("starting selected mod plugins");
    return true;
}

int vek_mods_plugin_count() { return 0; }
const void* vek_mods_catalog() { return nullptr; }

void vek_mods_note_change() {
    diag_open_if_requested();
    // Moves on with each noted change, so a caller can compare two values of vek_mods_generation
    // to see whether something changed between them.
    mods_generation += 1;
}

uint64_t vek_mods_generation() { return mods_generation; }
int vek_null_entry() { return 0; }
