/*
 * Front-end commands are carried out here by passing them to the state, disk and frame services
 * and turning the outcome into a SessionResult, with a sentence for a refusal. State loads that
 * succeed go through session_after_state_load, which brings session_state and the rewind history
 * back in line with the machine. Front ends are reached through three installed callbacks, and an
 * absent one is skipped or replaced by a default. session_status gathers the shared flags and the
 * drive's readings into one copy.
 */
#include "session/session.h"

#include <SDL.h>
#include <cstdio>

#include "cartridge/fds.h"
#include "records/frame_signals.h"
#include "runtime/cyc_state.h"
#include "runtime/disk_control.h"
#include "runtime/game_adapter.h"
#include "session/session_states.h"

SessionState session_state = {0, 1, 0, ""};

namespace {

struct FrontEnds {
    void (*clear_audio)();
    bool (*menu_open)();
    uint64_t (*now_ms)();
};
// Static storage starts these pointers as null, so each use tests for null first.
FrontEnds front_ends;

SessionResult drive_answer(bool done) {
    return done ? SessionResult{true, ""} : session_failure("the drive refused (see the drive state)");
}

long frame_now() { return long(session_state.frame); }

uint64_t now_ms() { return front_ends.now_ms ? front_ends.now_ms() : SDL_GetTicks64(); }

}  // namespace

// Text longer than the message array is cut and still terminated, since snprintf is given the
// array's size.
SessionResult session_failure(const char* text) {
    SessionResult result = {false, ""};
    std::snprintf(result.message, sizeof result.message, "%s", text);
    return result;
}

void session_install_audio_clear(void (*clear)()) { front_ends.clear_audio = clear; }
void session_install_menu_query(bool (*menu_open)()) { front_ends.menu_open = menu_open; }
void session_install_clock(uint64_t (*clock)()) { front_ends.now_ms = clock; }

// Call it only once the machine holds the loaded state: machine_frame_number is read here, and an
// earlier call would copy the frame of the timeline being left.
void session_after_state_load(RewindAfterLoad rewind) {
    session_state.frame = machine_frame_number;
    vek_state_loaded();
    if (rewind == RewindAfterLoad::clear) states_clear_history();
    if (front_ends.clear_audio) front_ends.clear_audio();
}

SessionResult session_save_state_file(const char* path) {
    SessionResult result = {false, ""};
    // A front end's path (the quick state, a QA client's) replaces only a
    // state: never what a link or a typing slip puts there instead.
    result.ok = file_may_replace(path, save_state_file_kind, result.message, sizeof result.message) &&
                state_save_file(path, result.message, sizeof result.message);
    return result;
}

SessionResult session_load_state_file(const char* path) {
    SessionResult result = {false, ""};
    result.ok = state_load_file(path, result.message, sizeof result.message);
    // A refused load skips the follow-up, so the frame counter, the rewind history and the queued
    // sound stay.
    if (result.ok) session_after_state_load(RewindAfterLoad::clear);
    return result;
}

SessionResult session_quick_save() {
    if (!session_state.quick_state_path[0]) return session_failure(session_no_saves_folder);
    return session_save_state_file(session_state.quick_state_path);
}

SessionResult session_quick_load() {
    if (!session_state.quick_state_path[0]) return session_failure(session_no_saves_folder);
    return session_load_state_file(session_state.quick_state_path);
}

bool session_load_state_memory(const uint8_t* data, size_t size, char* error, size_t error_capacity) {
    if (!state_load_memory(data, size, error, error_capacity)) return false;
    session_after_state_load(RewindAfterLoad::keep);
    return true;
}

void session_quit() { session_state.running = 0; }

SessionResult session_disk_press() { return drive_answer(disk_action(now_ms(), frame_now()) != disk_action_none); }
SessionResult session_disk_choose(int side) {
    // A negative side is refused before the drive is asked; side 0 passes this test.
    return drive_answer(side >= 0 && disk_select_side(now_ms(), frame_now(), side) != 0);
}
SessionResult session_disk_eject() { return drive_answer(disk_eject(frame_now())); }
SessionResult session_disk_insert(int side) { return drive_answer(side >= 0 && disk_insert(frame_now(), side)); }

SessionStatus session_status() {
    SessionStatus status = {};
    status.frame = session_state.frame;
    status.running = session_state.running != 0;
    status.paused = session_state.paused != 0;
    // With no query installed the menu reads as closed.
    status.menu_open = front_ends.menu_open && front_ends.menu_open();
    // Without a disk program the drive fields read as no drive.
    status.disk_program = fds_is_loaded();
    status.side = status.disk_program ? fds_current_side() : -1;
    status.sides = status.disk_program ? fds_side_count() : 0;
    status.motor = status.disk_program && fds_motor_on();
    status.writing = status.disk_program && fds_write_in_progress();
    return status;
}
