// The running game as every front end drives it: the window's shortcuts and
// menu, the save-state browser, the QA server and the headless run call
// these commands instead of the services below. Each does its follow-up
// once and answers with success and a sentence.
#pragma once

#include <cstddef>
#include <cstdint>

struct WindowSettings;
struct GameConfigAdapter;

constexpr size_t session_message_capacity = 1088;  // a path of up to 1023 characters and a sentence
constexpr size_t session_path_capacity = 1200;

struct SessionResult {
    bool ok;
    char message[session_message_capacity];  // why not, when not ok; what a listing found
};

// What the front ends share, on the main thread.
struct SessionState {
    int64_t frame;       // the frame counter they show; a state load sets it to the machine's
    uint8_t running;     // cleared by quit; the window's loop ends after its frame
    uint8_t paused;      // the last frame ran no emulation
    char quick_state_path[session_path_capacity];  // empty: no folder for saves
};
extern SessionState session_state;

// A refusal and its sentence.
SessionResult session_failure(const char* text);
constexpr const char* session_no_saves_folder = "no folder for saves";

// What front ends above the session keep that a loaded state makes stale,
// and what only they can tell. Each is installed at start-up by the layer
// that owns it; null: none.
void session_install_audio_clear(void (*clear)());   // the window's queued sound
void session_install_menu_query(bool (*menu_open)());  // the overlay takes the input
// The milliseconds the drive's timed steps count in; null: SDL's.
void session_install_clock(uint64_t (*now_ms)());

enum class RewindAfterLoad : uint8_t { clear, keep };
// The follow-up of every state load, whoever asked for it: the frame
// counter takes the machine's frame, the game module is told, the rewind
// history (session_states.h) is emptied unless the load came from it, and
// the queued sound is dropped. Rewind resumes keep the history they came
// from.
void session_after_state_load(RewindAfterLoad rewind);

SessionResult session_save_state_file(const char* path);
// The history belongs to the timeline left behind, so it is cleared.
SessionResult session_load_state_file(const char* path);
SessionResult session_quick_save();
SessionResult session_quick_load();
// An in-memory image (rewind, slots); the rewind history is kept.
bool session_load_state_memory(const uint8_t* data, size_t size, char* error, size_t error_capacity);

void session_quit();

// The disk drive as the disk shortcut, the QA server and the menu work it;
// each refusal says so (see the drive state for why).
SessionResult session_disk_press();            // the one-button action
SessionResult session_disk_choose(int side);   // swap to that side
SessionResult session_disk_eject();
SessionResult session_disk_insert(int side);

// One look at the running game for the QA "state" reply, the menu and the
// launcher.
struct SessionStatus {
    int64_t frame;
    bool running;
    bool paused;
    bool menu_open;
    bool disk_program;  // a disk image is loaded
    int32_t side;       // the side in the drive; -1 none or no disk
    uint32_t sides;
    bool motor;
    bool writing;
};
SessionStatus session_status();

// The settings record the front ends change, and where it is kept. The
// window installs it at start-up; a session without one (headless) refuses
// the settings commands.
struct SessionSettingsHost {
    WindowSettings* settings;
    const char* config_path;  // empty: changes are not kept
    const GameConfigAdapter* game;
    void (*apply)();  // the window's part: sound synthesis, size, full screen
};
void session_install_settings(const SessionSettingsHost* host);
SessionResult session_settings_apply();
// Writes config.ini when the session has a path for it.
SessionResult session_settings_save();

// The disk system's high-level helpers as the menu and the QA server set
// them: the setting is stored, a loaded disk program's HLE is told, and the
// settings are kept.
enum SessionHleFeature : int { session_hle_auto_swap = 0, session_hle_fast_load = 1, session_hle_feature_count = 2 };
// value: 1 on, 0 off, below 0 the game's default.
SessionResult session_disk_hle(int feature, int value);

// Cheats: a POKE/HOLD line applied at once, and a single byte poked where
// RAM or PRG-RAM answers.
SessionResult session_cheat(const char* text);
SessionResult session_poke(uint16_t address, uint8_t value);
struct SessionHolds {
    unsigned count;
    char list[1024];
};
SessionHolds session_cheat_holds();

// The picture of the running game: the game module's own when it draws
// one, else the runtime's presented frame. Valid until the next frame.
struct SessionPicture {
    const uint32_t* pixels;  // null: none yet
    int width;
    int height;
    bool from_runtime;
};
SessionPicture session_snapshot();
// That picture as a PNG file; an existing file is replaced only when it is
// a PNG picture.
SessionResult session_screenshot(const char* path);
