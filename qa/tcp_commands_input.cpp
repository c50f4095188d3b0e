// QA commands that act as input: keys, controller buttons, actions, the
// Zapper, and the drive, menu and HLE controls a player reaches from the
// menu.
#include <SDL.h>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cartridge/fds.h"
#include "cartridge/zapper.h"
#include "qa/tcp_commands.h"
#include "runtime/present.h"
#include "runtime_ui/nes_menu.h"
#include "session/session.h"
#include "window/controllers.h"
#include "window/qa_holds.h"
#include "window/virtual_pad.h"
#include "window/window_present.h"
#include "window/window_state.h"

namespace {

// The position of a name is the shortcut number handed to qa_hold_shortcut, so the order must
// match the bindings. The list must also fill the array: a missing entry would be a null pointer
// that index_of passes to strcmp.
const char* const shortcut_actions[binding_shortcut_count] = {"disk",       "menu",       "fast_forward", "screenshot",
                                                              "fullscreen", "state_menu", "rewind"};
// The position is the button number passed on, from a = 0 to right = 7.
const char* const nes_button_actions[8] = {"a", "b", "select", "start", "up", "down", "left", "right"};
const char* const game_button_actions[2] = {"l", "r"};
// The position selects the case in tcp_disk.
const char* const disk_actions[4] = {"press", "choose", "eject", "insert"};
// In the order of the menu's navigation codes.
const char* const menu_navigation[7] = {"toggle", "back", "up", "down", "left", "right", "accept"};

// Exact, case-sensitive match; -1 when the name is not in the list.
int index_of(const char* const* names, int count, const char* name) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(names[i], name) == 0) return i;
    return -1;
}

// Frames of a hold, or -1 when the argument is malformed.
int32_t hold_frames(const char* line) {
    // An absent argument keeps the default length. Callers treat a negative result as a malformed
    // request.
    int64_t frames = qa_hold_default_frames;
    bool bad = false;
    tcp_int_arg(line, "frames", frames, bad);
    return bad ? -1 : qa_hold_frames(frames);
}

// The column where the 256-pixel NES picture starts inside a wider one. When the runtime does not
// supply the picture it is centred: width 426 gives 213 - 128 = 85.
int native_origin(int width) {
    if (width <= 256) return 0;
    return window_state.runtime_picture ? present_native_offset(width) : width / 2 - 128;
}

}  // namespace

// Aims, pulls the trigger or hands the Zapper back to the mouse, and replies with the resulting
// state. With none of these arguments it only reports. The current aim and trigger are the
// starting values, so giving x alone leaves y where it was.
void tcp_zapper(int32_t id, const char* line) {
    ZapperStatus status;
    machine_zapper_status(status);
    if (status.port == 0) {
        tcp_reply_error(id, "no Zapper attached");
        return;
    }
    int64_t x = status.x, y = status.y, window_x = 0, window_y = 0;
    uint8_t trigger = status.trigger, mouse = 0;
    bool bad = false;
    // Presence is recorded apart from the value, because an x equal to the current aim must still
    // count as a command.
    const bool given_x = json_find_key(line, "x"), given_y = json_find_key(line, "y");
    tcp_int_arg(line, "x", x, bad);
    tcp_int_arg(line, "y", y, bad);
    tcp_int_arg(line, "window_x", window_x, bad);
    tcp_int_arg(line, "window_y", window_y, bad);
    const bool given_trigger = json_get_bool(line, "trigger", &trigger);
    // Window coordinates count only as a pair; one without the other is ignored. A full pair
    // overrides x and y.
    const bool given_window = json_find_key(line, "window_x") && json_find_key(line, "window_y");
    if (bad) {
        tcp_reply_error(id, "zapper: x, y, window_x and window_y are numbers");
        return;
    }
    if (given_window) {
        int nes_x = -1, nes_y = -1;
        window_to_nes_coords(int(window_x), int(window_y), &nes_x, &nes_y, nullptr, nullptr);
        x = nes_x;
        y = nes_y;
    }
    if (given_window || given_x || given_y || given_trigger) {
        // From here the command holds the Zapper and the reply shows "mouse" as false.
        qa_zapper_by_command = true;
        machine_zapper_aim(int(x), int(y), trigger != 0);
    }
    // Handled after the aim, so one request can aim and then return control with mouse true. Mouse
    // false takes control without moving the aim.
    if (json_get_bool(line, "mouse", &mouse)) qa_zapper_by_command = !mouse;
    // Read again, so the reply shows the state after the aim and not the one before it.
    machine_zapper_status(status);
    const CurrentPicture picture = window_current_picture();
    const WindowSettings& s = window_state.settings;
    char fragment[320];
    std::snprintf(fragment, sizeof fragment,
                  "\"port\":%u,\"aim\":[%d,%d],\"trigger\":%s,\"light\":%s,\"mouse\":%s,\"mouse_enabled\":%s,"
                  "\"crosshair\":%s,\"picture_width\":%d,\"native_origin\":%d",
                  unsigned(status.port), int(status.x), int(status.y), status.trigger ? "true" : "false",
                  status.light ? "true" : "false", qa_zapper_by_command ? "false" : "true",
                  s.zapper_mouse ? "true" : "false", s.zapper_crosshair ? "true" : "false", picture.width,
                  native_origin(picture.width));
    tcp_reply_ok(id, fragment);
}

void tcp_key(int32_t id, const char* line) {
    char name[64];
    int32_t code = 0;
    const int32_t frames = hold_frames(line);
    // The order matters: the code is tested only after the name has parsed. A code of 0 is refused
    // like an unknown name.
    if (!json_get_string(line, "name", name, sizeof name) || !binding_parse_key(name, &code) ||
        !binding_key_code_valid(code) || code == 0 || frames < 0) {
        tcp_reply_error(id, "key: name must be an SDL key name (\"D\", \"Return\", \"Escape\", \"F1\")");
        return;
    }
    qa_hold_key(code, frames);
    tcp_reply_ok(id, nullptr);
}

void tcp_pad(int32_t id, const char* line) {
    char buttons[128];
    const int32_t frames = hold_frames(line);
    if (!json_get_string(line, "buttons", buttons, sizeof buttons) || frames < 0) {
        tcp_reply_error(id, "pad: buttons is SDL controller button names joined by + (\"leftshoulder\", \"a+start\")");
        return;
    }
    int32_t code = 0;
    uint32_t mask = 0;
    // A single button is coded from 1, a chord as pad_code_chord plus its button mask. Code 3
    // gives mask 4, button 2; pad_code_chord + 5 gives mask 5, buttons 0 and 2. Names that do not
    // parse leave the mask 0.
    if (binding_parse_pad(buttons, &code)) {
        if (code >= 1 && code <= binding_button_count) mask = 1u << (code - 1);
        else if (code > pad_code_chord) mask = uint32_t(code - pad_code_chord);
    }
    if (mask == 0) {
        tcp_reply_error(id, "pad: unknown button names");
        return;
    }
    // Attached only once the names are known to be good, so a mistyped request does not bring up a
    // controller.
    if (!virtual_pad_attach()) {
        tcp_reply_error(id, "pad: no virtual controller");
        return;
    }
    for (int b = 0; b < binding_button_count; ++b)
        if (mask >> b & 1) qa_hold_pad_button(b, frames);
    tcp_reply_ok(id, nullptr);
}

void tcp_action(int32_t id, const char* line) {
    char name[32];
    int64_t player = 1;
    bool bad = false;
    tcp_int_arg(line, "player", player, bad);
    const int32_t frames = hold_frames(line);
    if (!json_get_string(line, "name", name, sizeof name) || bad || frames < 0) {
        tcp_reply_error(id, "action: name");
        return;
    }
    // The three lists share no name, so at most one index is found. Shortcuts ignore the player;
    // for the other two a player besides 1 and 2 ends in the error reply.
    const int shortcut = index_of(shortcut_actions, binding_shortcut_count, name);
    const int nes = index_of(nes_button_actions, 8, name);
    const int game = index_of(game_button_actions, 2, name);
    const bool player_ok = player == 1 || player == 2;
    if (shortcut >= 0) qa_hold_shortcut(shortcut, frames);
    else if (nes >= 0 && player_ok) qa_hold_nes_button(int(player - 1), nes, frames);
    else if (game >= 0 && player_ok) qa_hold_game_button(int(player - 1), game, frames);
    else {
        tcp_reply_error(id, "action: a shortcut, NES button (a ... right), or game button (l, r)");
        return;
    }
    tcp_reply_ok(id, nullptr);
}

void tcp_disk(int32_t id, const char* line) {
    // The action when "do" is absent.
    char action[16] = "press";
    json_get_string(line, "do", action, sizeof action);
    int64_t side = -1;
    bool bad = false;
    tcp_int_arg(line, "side", side, bad);
    const int which = index_of(disk_actions, 4, action);
    if (!window_state.disk_program) {
        tcp_reply_error(id, "disk: not a disk program");
        return;
    }
    if (which < 0) {
        tcp_reply_error(id, "disk: do is press, choose, eject or insert");
        return;
    }
    // A missing, malformed, negative or too large side becomes -1 without an error of its own. It
    // is passed to choose and insert; press and eject do not use it.
    const int chosen = !bad && side >= 0 && side <= INT32_MAX ? int(side) : -1;
    bool done = false;
    switch (which) {
    case 0: done = session_disk_press().ok; break;
    case 1: done = session_disk_choose(chosen).ok; break;
    case 2: done = session_disk_eject().ok; break;
    default: done = session_disk_insert(chosen).ok; break;
    }
    if (done) tcp_reply_ok(id, nullptr);
    else tcp_reply_error(id, "disk: refused (see the drive state)");
}

// Can open or close the menu and send one navigation step in the same request. The step's name is
// checked before anything changes, so a bad one leaves the menu alone.
void tcp_menu(int32_t id, const char* line) {
    if (!window_state.overlay_started) {
        tcp_reply_error(id, "menu: this window has no runtime menu");
        return;
    }
    uint8_t open = 0;
    char nav[16];
    const bool has_nav = json_get_string(line, "nav", nav, sizeof nav);
    const int code = has_nav ? index_of(menu_navigation, 7, nav) : -1;
    if (has_nav && code < 0) {
        tcp_reply_error(id, "menu: nav is toggle, back, up, down, left, right or accept");
        return;
    }
    // The menu offers a toggle, so it is called only when the wanted state differs; sending open
    // true twice leaves it open.
    if (json_get_bool(line, "open", &open) && bool(open) != nes_menu_captures_input()) nes_menu_toggle();
    // Comes after the toggle, so the step reaches a menu this request has just opened.
    if (code >= 0) nes_menu_navigate(code, 0);
    // Asked again, since navigation may have closed the menu.
    tcp_reply_ok(id, nes_menu_captures_input() ? "\"open\":true" : "\"open\":false");
}

void tcp_hle(int32_t id, const char* line) {
    char axis[32], value[16] = "default";
    if (!json_get_string(line, "axis", axis, sizeof axis)) {
        tcp_reply_error(id, "hle: axis (auto-swap, fast-load, ...) and value (on, off, default)");
        return;
    }
    json_get_string(line, "value", value, sizeof value);
    const bool auto_swap = std::strcmp(axis, "auto-swap") == 0;
    if (!auto_swap && std::strcmp(axis, "fast-load") != 0) {
        tcp_reply_error(id, "hle: unknown axis");
        return;
    }
    // On is 1, off is 0, and other words count as default, -1, without an error.
    const int setting = std::strcmp(value, "on") == 0 ? 1 : std::strcmp(value, "off") == 0 ? 0 : -1;
    // Applied before the disk program test, so the setting can be changed while a cartridge is
    // running.
    const SessionResult set = session_disk_hle(auto_swap ? session_hle_auto_swap : session_hle_fast_load, setting);
    if (!set.ok) std::fprintf(stderr, "%s\n", set.message);  // the setting holds; only keeping it failed
    if (!window_state.disk_program) {
        tcp_reply_ok(id, "\"hle\":\"\"");  // no disk program: no HLE status
        return;
    }
    char quoted[128], fragment[140];
    json_quote(fds_hle_status_text(), quoted, sizeof quoted);
    std::snprintf(fragment, sizeof fragment, "\"hle\":%s", quoted);
    tcp_reply_ok(id, fragment);
}
