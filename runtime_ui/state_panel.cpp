// The save-state panel's life, mode, keys, status line and QA fragment.
#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "runtime_ui/states_module.h"
#include "session/session.h"
#include "ui_kit/system_fonts.h"
#include "ui_kit/texture_cache.h"
#include "ui_kit/ui_navigation.h"

StatesModule states_module;

namespace {

// Lato, as the launcher's text, from the system's fonts-lato package; ImGui's
// own font when it is not installed.
void add_panel_font() {
    const std::string path = system_font_path("Lato-Regular.ttf");
    // Without an ImGui context there is no font atlas to add to, so the font stays null and the
    // panel draws with the current one.
    if (path.empty() || !ImGui::GetCurrentContext()) return;
    // The first font added becomes everyone's: the menu keeps ImGui's own.
    ImFontAtlas* fonts = ImGui::GetIO().Fonts;
    if (fonts->Fonts.empty()) fonts->AddFontDefault();
    states_module.font = fonts->AddFontFromFileTTF(path.c_str(), 20.0f);
}

// Whatever is not the browser is treated as rewind here; states_handle_event has already turned
// away events for a closed panel.
void accept_selection() {
    if (states_module.mode == STATE_PANEL_BROWSER) states_load_slot();
    else states_resume_rewind();
}

// Does nothing on the rewind timeline, which has no slot to write.
void save_selection() {
    if (states_module.mode == STATE_PANEL_BROWSER) states_request_save();
}

// One grid row in the browser, using the column count draw_browser stored when it last laid out
// the cells; one entry on the timeline.
int vertical_step() { return states_module.mode == STATE_PANEL_BROWSER ? states_module.grid_columns : 1; }

void navigate(UiNav nav) {
    switch (nav) {
    case ui_nav_back: states_close_panel(); break;
    case ui_nav_accept: accept_selection(); break;
    case ui_nav_right: states_move_selection(1); break;
    case ui_nav_left: states_move_selection(-1); break;
    case ui_nav_down: states_move_selection(vertical_step()); break;
    case ui_nav_up: states_move_selection(-vertical_step()); break;
    default: break;
    }
}

// A held arrow repeats; every other key acts once per press.
void handle_key(const SDL_KeyboardEvent& key) {
    const UiNav nav = ui_nav_for_key(key.keysym.scancode);
    // Dropped before the save check: otherwise holding S on an occupied slot would ask about the
    // overwrite and then confirm it by itself.
    if (key.repeat && !ui_nav_is_direction(nav)) return;
    if (key.keysym.scancode == SDL_SCANCODE_S) save_selection();
    else navigate(nav);
}

void handle_button(uint8_t button) {
    if (button == SDL_CONTROLLER_BUTTON_X) save_selection();
    else navigate(ui_nav_for_button(button));
}

}  // namespace

void states_set_status(const char* text) {
    // Null becomes an empty line, since a std::string cannot be assigned from a null pointer.
    states_module.status_text = text ? text : "";
    std::printf("[cyc states] f=%ld %s\n", long(states_host_frame()), states_module.status_text.c_str());
    std::fflush(stdout);
}

// Both memory callbacks must be present, because saving and loading each rely on one; the host's
// own veto is asked only when it supplies one.
bool states_available() {
    const WindowUiHost& host = states_module.host;
    return host.save_to_memory && host.load_from_memory && (!host.states_allowed || host.states_allowed());
}

int64_t states_host_frame() { return states_module.host.frame ? states_module.host.frame() : 0; }

void states_init(SDL_Renderer* renderer, const WindowUiHost& host) {
    StatesModule& m = states_module;
    // Every start begins with empty slots (the browser reads them when it
    // opens) and the first slot selected.
    session_states_reset();
    m.selected_slot = 0;
    m.overwrite_slot = -1;
    m.mode = STATE_PANEL_CLOSED;
    texture_cache_use_renderer(renderer);
    m.host = host;
    m.rewind_cursor = 0;
    m.font = nullptr;
    // Runs last because it may return early, and then the null font set just above stands.
    add_panel_font();
}

void states_shutdown() {
    StatesModule& m = states_module;
    session_states_reset();
    m.preview = {};
    m.preview_version = 0;
    // The textures are dropped while the cache still has its renderer, which is taken away only
    // below.
    texture_cache_clear();
    m.mode = STATE_PANEL_CLOSED;
    m.overwrite_slot = -1;
    texture_cache_use_renderer(nullptr);
    m.font = nullptr;
    m.host = {};
}

// Works as a toggle: asking for the mode already shown closes the panel, and asking for the other
// one switches straight to it. False is returned only when states are unavailable.
bool states_open_panel(bool rewind) {
    StatesModule& m = states_module;
    if (!states_available()) {
        states_set_status("Save states and rewind are unavailable during online play");
        return false;
    }
    if (rewind && m.mode != STATE_PANEL_REWIND) {
        m.mode = STATE_PANEL_REWIND;
        m.scroll_to_selection = true;
        // The count is one past the last index and is clamped back: with 8 entries the cursor
        // lands on 7.
        states_set_rewind_cursor(states_rewind_count());  // the newest
        states_set_status("Rewind opened");
        return true;
    }
    if (!rewind && m.mode != STATE_PANEL_BROWSER) {
        m.mode = STATE_PANEL_BROWSER;
        m.scroll_to_selection = true;
        m.overwrite_slot = -1;
        // Called for its effect, not its result: this is where the browser has the slots read.
        session_slot_list();
        states_set_status("Save-state browser opened");
        return true;
    }
    states_close_panel();
    return true;
}

void states_close_panel() {
    states_module.mode = STATE_PANEL_CLOSED;
    // Closing withdraws the overwrite question, so a save after reopening has to ask again.
    states_module.overwrite_slot = -1;
    states_set_status("Closed without loading a state");
}

bool states_panel_open() { return states_module.mode != STATE_PANEL_CLOSED; }
StatePanelMode states_panel_mode() { return states_module.mode; }
const char* states_status_text() { return states_module.status_text.c_str(); }

void states_move_selection(int delta) {
    StatesModule& m = states_module;
    if (m.mode == STATE_PANEL_BROWSER) {
        // Stops at the ends instead of wrapping. With twelve slots in four columns, down from
        // index 9 gives 13 and lands on 11.
        states_select_slot(std::clamp(m.selected_slot + delta, 0, state_slot_count - 1));
        m.scroll_to_selection = true;
    } else if (m.mode == STATE_PANEL_REWIND && states_rewind_count() > 0) {
        // Signed arithmetic, because the cursor is a size_t: a step left from 0 must become -1 and
        // clamp to 0, not wrap to a huge index.
        const int64_t last = int64_t(states_rewind_count()) - 1;
        states_set_rewind_cursor(size_t(std::clamp(int64_t(m.rewind_cursor) + delta, int64_t(0), last)));
    }
}

void states_handle_event(const SDL_Event& event) {
    if (states_module.mode == STATE_PANEL_CLOSED) return;
    if (event.type == SDL_KEYDOWN) handle_key(event.key);
    else if (event.type == SDL_CONTROLLERBUTTONDOWN) handle_button(event.cbutton.button);
}

// Writes members without enclosing braces, for the caller to place inside an object. The slot is
// reported counting from 1, and the frame is -1 outside rewind mode or with an empty history. A
// buffer that is too small cuts the text short.
void states_status_json(char* buffer, size_t size) {
    const StatesModule& m = states_module;
    const char* mode = m.mode == STATE_PANEL_BROWSER ? "states" : m.mode == STATE_PANEL_REWIND ? "rewind" : "closed";
    const RewindEntry* shown = m.mode == STATE_PANEL_REWIND ? states_cursor_entry() : nullptr;
    const long frame = shown ? long(shown->frame) : -1;
    std::snprintf(buffer, size,
                  "\"state_panel\":\"%s\",\"state_slot\":%d,\"rewind_count\":%zu,\"rewind_frame\":%ld,"
                  "\"rewind_enabled\":%s",
                  mode, m.selected_slot + 1, states_rewind_count(), frame, session_rewind_enabled() ? "true" : "false");
}
