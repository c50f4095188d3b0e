// The game window's run: start-up (SDL, window, renderer, texture, audio,
// controllers, virtual pad), the frame loop (input, shortcuts, one emulated
// frame, sound, present, pacing) and shutdown with the benchmark lines of
// --uncapped.
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cartridge/fds.h"
#include "core/clock.h"
#include "core/frame_runner.h"
#include "machine/machine.h"
#include "records/evring.h"
#include "records/output_file.h"
#include "runtime/cheats.h"
#include "runtime/cyc_state.h"
#include "runtime/diagnostics_log.h"
#include "runtime/disk_control.h"
#include "runtime/game_adapter.h"
#include "runtime/input_script.h"
#include "runtime/present.h"
#include "runtime/replay.h"
#include "runtime_ui/nes_menu.h"
#include "runtime_ui/overlay_host.h"
#include "runtime_ui/runtime_menu.h"
#include "runtime_ui/states.h"
#include "session/session.h"
#include "ui_kit/ui_navigation.h"
#include "video_audio/ppu.h"
#include "window/controllers.h"
#include "window/inbetween.h"
#include "window/pacing_detail_log.h"
#include "window/qa_holds.h"
#include "window/quick_state.h"
#include "window/virtual_pad.h"
#include "window/window_audio.h"
#include "window/window_input.h"
#include "window/window_layers.h"
#include "window/window_notice.h"
#include "window/window_pacing.h"
#include "window/window_present.h"
#include "window/window_qa.h"
#include "window/window_screenshot.h"
#include "window/window_state.h"

namespace {

const WindowQaServer* qa_server = nullptr;  // installed by the QA layer; null: no server

// What the loop keeps from one frame to the next.
struct FrameLoop {
    // Ticks a second of the performance counter; the deadlines and present times here are in the
    // same ticks.
    uint64_t frequency;
    // When the current frame was due to start. The end of run_frame moves it on.
    uint64_t deadline;
    uint64_t period;         // ticks
    double period_seconds;   // 0 before the first frame
    // The machine's own frame time, while period_seconds is what the loop really keeps to.
    double machine_seconds;
    double pacing_ratio;     // paced period / machine period
    uint64_t last_present_end;
    uint64_t hold;  // in-between games: when the next main picture is due, 0 none
    uint8_t previous_shortcuts[binding_shortcut_count];
    bool menu_was_open;
    bool suppress_until_released;  // after the menu: the game sees no input until all is released
    int screenshot_counter;
    int64_t loop_count;
    uint64_t produced_samples, queued_samples;
    FILE* pacing_log;
    FramePacingTimes times;  // of the frame being run, for the detailed pacing log
    uint64_t start_counter;
    int64_t start_frame;
};

// The title as given, or a path's file name without its extension.
void derive_title(const char* text) {
    const char* name = text ? text : "";
    const char* slash = std::strrchr(name, '/');
    const char* backslash = std::strrchr(name, '\\');
    // Whichever kind of separator comes last marks the file name, so paths that mix both work.
    if (backslash && (!slash || backslash > slash)) slash = backslash;
    // Text without a separator is taken as a ready title and keeps its dots: "Game.nes" stays
    // whole, while "roms/Game.v2.nes" becomes "Game.v2".
    if (!slash) {
        std::snprintf(window_state.title, sizeof window_state.title, "%s", name);
        return;
    }
    name = slash + 1;
    const char* dot = std::strrchr(name, '.');
    // A dot at the very start of the name does not count as an extension, which would leave the
    // title empty.
    const int length = int(dot && dot != name ? dot - name : int(std::strlen(name)));
    std::snprintf(window_state.title, sizeof window_state.title, "%.*s", length, name);
}

// Returns the exit code that start_window hands up to window_backend. SDL is shut down only after
// the message box, and the main loop is not entered.
int startup_failure(const char* text) {
    diag_warn("%s\n", text);
    diag_log("error title=%s text=%s", "Cannot start game", text);
    if (window_error_boxes_possible()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Cannot start game", text, nullptr);
    SDL_Quit();
    return 1;
}

int window_failure() {
    char text[700];
    // The SDL error is copied first, since the logging and shutdown that follow could replace it.
    std::snprintf(text, sizeof text, "Could not create the game window or renderer: %s", SDL_GetError());
    return startup_failure(text);
}

bool create_renderer() {
    WindowState& ws = window_state;
    ws.renderer = SDL_CreateRenderer(ws.window, -1, SDL_RENDERER_ACCELERATED);
    if (!ws.renderer) ws.renderer = SDL_CreateRenderer(ws.window, -1, SDL_RENDERER_SOFTWARE);
    return ws.renderer != nullptr;
}

void set_vsync(bool wanted) {
    WindowState& ws = window_state;
    if (wanted == bool(ws.vsync_active) || !ws.vsync_switchable) return;
    // The flag changes only when SDL accepts, so it tells how pictures are really presented and
    // not what was asked for.
    if (SDL_RenderSetVSync(ws.renderer, wanted ? 1 : 0) == 0) ws.vsync_active = wanted;
}

// Vsync must be switchable to be turned off while fast-forwarding; a
// renderer that takes it only once is made again without it.
bool probe_vsync() {
    WindowState& ws = window_state;
    if (!ws.settings.vsync) return true;
    if (SDL_RenderSetVSync(ws.renderer, 1) == 0) {
        // A renderer that takes both switches ends this test with synchronization off.
        if (SDL_RenderSetVSync(ws.renderer, 0) == 0) {
            ws.vsync_switchable = 1;
        } else {
            // This one would stay synchronized for good. Its replacement keeps vsync_switchable at
            // 0, which turns every later set_vsync call into a no-op.
            SDL_DestroyRenderer(ws.renderer);
            if (!create_renderer()) return false;
        }
    }
    // Turns synchronization on after the test above left it off, unless the run is uncapped.
    set_vsync(!window_options.uncapped);
    return true;
}

bool open_window(int width, int height) {
    WindowState& ws = window_state;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (window_options.hidden) flags |= SDL_WINDOW_HIDDEN;
    ws.window = SDL_CreateWindow(ws.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    return ws.window && create_renderer() && probe_vsync();
}

// Called at start-up and again every frame, so a change made in the menu counts from the next
// frame.
void configure_rewind() {
    const WindowSettings& s = window_state.settings;
    states_configure_rewind(s.rewind_enabled != 0, s.rewind_depth, s.rewind_interval);
}

void start_overlay() {
    WindowState& ws = window_state;
    WindowUiHost host = {};
    host.settings = &ws.settings;
    host.hooks = ws.hooks;
    host.disk_program = ws.disk_program ? 1 : 0;
    host.apply_settings = window_apply_settings;
    host.save_settings = window_save_settings;
    host.quit = window_host_quit;
    host.frame = window_host_frame;
    host.clock_ms = window_host_clock_ms;
    host.title = ws.title;
    host.save_state = window_quick_save;
    host.load_state = window_quick_load;
    host.options = &window_options;
    host.quick_state_path = session_state.quick_state_path;
    host.save_to_memory = state_save_memory;
    host.load_from_memory = session_load_state_memory;
    host.states_allowed = window_host_states_allowed;
    // The session gets the same gate as the overlay, so both follow one rule on when states may be
    // used.
    session_install_states_gate(window_host_states_allowed);
    host.seconds_per_frame = machine_frame_seconds();
    configure_rewind();
    // With 0 here the game still runs; the loop tests this flag before it uses the menu, the
    // notices or the rewind captures.
    ws.overlay_started = cyc_ui_init(ws.window, ws.renderer, host) ? 1 : 0;
}

bool overlay_captures_input() { return window_state.overlay_started && nes_menu_captures_input(); }

// With high-DPI windows the renderer's size in pixels can differ from the window's size, so the
// renderer is asked.
void note_drawable_size() {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(window_state.renderer, &width, &height);
    present_set_drawable_size(width, height);
}

void log_ready() {
    const WindowState& ws = window_state;
    SDL_RendererInfo info = {};
    SDL_GetRendererInfo(ws.renderer, &info);
    const char* driver = SDL_GetCurrentVideoDriver();
    diag_log("game window ready driver=%s renderer=%s flags=%u texture=%dx%d displays=%d", driver ? driver : "none",
             info.name ? info.name : "unknown", info.flags, ws.texture_width, ws.texture_height,
             SDL_GetNumVideoDisplays());
}

// Returns -1 when the window is up and the loop may run, otherwise the exit code of the failed
// start. The steps depend on each other: settings before the window size, the window before the
// overlay, and SDL before sound and controllers.
int start_window(const char* title, int scale) {
    WindowState& ws = window_state;
    session_state.frame = machine_frame_number;
    session_state.running = 1;
    derive_title(title);
    SDL_SetMainReady();
    // SDL drops controller input for a window without focus, and a hidden one does not get it. The
    // hint is set before the joystick part starts.
    if (window_options.hidden) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    diag_log("initializing SDL video/controllers/audio");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        char text[700];
        std::snprintf(text, sizeof text, "SDL initialization failed: %s", SDL_GetError());
        return startup_failure(text);
    }
    // With a config path the settings already in window_state are kept as they are.
    if (!window_options.config_path[0]) {
        window_settings_defaults(ws.settings);
        bindings_apply_profile(ws.settings.bindings, ws.hooks ? ws.hooks->binding_profile : nullptr);
    }
    // Zero or less keeps the configured scale; 12 becomes 8.
    if (scale > 0) ws.settings.window_scale = scale > 8 ? 8 : scale;
    ws.disk_program = fds_is_loaded();
    // For a cartridge program the disk shortcut's bit is set, which disables it.
    ws.settings.bindings.disabled_shortcuts = ws.disk_program ? 0 : 1u << shortcut_disk;

    const CurrentPicture picture = window_current_picture();
    // These sizes stand in only while the first window size is worked out; the texture itself
    // needs the renderer that open_window makes.
    ws.texture_width = picture.width;
    ws.texture_height = picture.height;
    window_fit_size(0, &ws.windowed_width, &ws.windowed_height);
    ws.texture_width = ws.texture_height = 0;  // no texture yet
    if (!open_window(ws.windowed_width, ws.windowed_height) || !window_ensure_texture(picture.width, picture.height))
        return window_failure();
    if (ws.settings.vsync)
        std::fprintf(stderr, "vsync %s\n", ws.vsync_switchable ? "available: disabled while fast-forwarding or uncapped"
                                                                 : "unavailable: presenting without synchronization");
    window_apply_settings();
    int wide_width = 0, wide_height = 0;
    // A wide view replaces the first size, but only in windowed mode, and the size limited to the
    // display is remembered as the windowed size.
    if (ws.settings.fullscreen == 0 &&
        window_fit_view_size(present_view_mode(), ws.hooks ? ws.hooks->wide_width : 0, picture.height,
                             ws.settings.window_scale, &wide_width, &wide_height)) {
        window_clamp_to_display(&wide_width, &wide_height);
        SDL_SetWindowSize(ws.window, wide_width, wide_height);
        ws.windowed_width = wide_width;
        ws.windowed_height = wide_height;
    }
    log_ready();
    // Pairs with present_apply_pending, which present calls once a picture is out.
    present_defer_changes();
    note_drawable_size();
    char* quick_path = session_state.quick_state_path;
    // A failed call can leave cut-off text behind, so the path is emptied.
    if (!window_quick_state_path(quick_path, sizeof session_state.quick_state_path)) quick_path[0] = '\0';
    start_overlay();
    window_audio_open();
    session_install_audio_clear(window_audio_clear);
    session_install_menu_query(overlay_captures_input);
    // The result is not used: after a bad script the game starts without the virtual controller.
    // It comes before the controllers are opened so that the new device is among them.
    if (window_options.virtual_pad[0]) virtual_pad_start(window_options.virtual_pad);
    window_open_controllers();
    qa_clear_game_holds();
    // Started once the window, overlay, sound and controllers exist, so commands find them in
    // place.
    if (qa_server) qa_server->start();
    replay_set_config_path(window_options.config_path);
    replay_init(ws.title);
    return -1;
}

FILE* open_pacing_log(double seconds, uint64_t frequency) {
    FILE* file = output_open_env_log("CORVANE_PACING_LOG");
    if (!file) return nullptr;
    // Static because the stream keeps using the buffer after this function returns. It must be set
    // before the first write, and its size keeps the short row of each frame from causing a disk
    // write every time.
    static char buffer[64 * 1024];
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
    std::fprintf(file, "frequency,%llu,seconds,%.12f\n", static_cast<unsigned long long>(frequency), seconds);
    return file;
}

void update_period(FrameLoop& loop) {
    const GameHooks* hooks = window_state.hooks;
    const double seconds = pacing_period_seconds(loop.machine_seconds, pacing_5994_enabled(),
                                                 hooks && hooks->set_subframe_phase, hooks ? hooks->present_rate : 0);
    // period_seconds starts at 0, so the first call always fills the three values. Later calls act
    // only on a change, so the message is not printed every frame.
    if (seconds != loop.period_seconds) {
        std::fprintf(stderr, "window: console paced at %.4f frames a second\n", 1.0 / seconds);
        loop.period_seconds = seconds;
        loop.period = uint64_t(seconds * double(loop.frequency));
        // Above 1 when the console is paced slower than its own rate: a machine period of 16 ms
        // paced at 16.2 ms gives 1.0125, by which the sound is stretched.
        loop.pacing_ratio = seconds / loop.machine_seconds;
    }
}

bool window_has_focus() { return SDL_GetWindowFlags(window_state.window) & SDL_WINDOW_INPUT_FOCUS; }

// A hidden window is exempt, since it has no focus to gain and would stay paused.
bool unfocused_pause() { return window_options.pause_unfocused && !window_options.hidden && !window_has_focus(); }

bool is_enter(SDL_Scancode code) { return code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER; }

// The player whose controller sent an axis event: 0, 1, or -1.
int32_t axis_event_player(SDL_JoystickID id) {
    // Evaluates the bindings afresh because events are handled before the frame takes its own
    // snapshot.
    InputSnapshot snapshot;
    window_input_snapshot(snapshot);
    BindingResult result;
    bindings_evaluate(window_state.settings.bindings, snapshot, result);
    for (int p = 0; p < 2; ++p) {
        const int c = result.controller[p];
        // Events carry SDL's instance id, while the bindings give a slot in the list of open
        // controllers, so the slot's id is looked up to compare.
        if (c >= 0 && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(open_controllers.handles[c])) == id) return p;
    }
    return -1;
}

// Keys and buttons that move through the menu while it captures input.
void navigate_menu(const SDL_Event& event) {
    const BindingPair& menu_binding = window_state.settings.bindings.shortcut[shortcut_menu];
    if (event.type == SDL_KEYDOWN) {
        const SDL_Scancode code = event.key.keysym.scancode;
        // The menu shortcut's own key toggles through the shortcut.
        if (code == SDL_SCANCODE_ESCAPE && menu_binding.key == SDL_SCANCODE_ESCAPE) return;
        const UiNav nav = ui_nav_for_key(code);
        if (nav != ui_nav_none) nes_menu_navigate(nav, event.key.repeat);
    } else if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        const int button = event.cbutton.button;
        // Pad bindings store the button number plus one. The menu button is left to the shortcut,
        // otherwise one press would both move through the menu and toggle it.
        if (menu_binding.pad == button + 1) return;
        const UiNav nav = ui_nav_for_button(button);
        if (nav != ui_nav_none) nes_menu_navigate(nav, 0);
    }
}

// Navigation values reach the menu as plain numbers, so the build stops if the compared ones no
// longer agree.
static_assert(int(ui_nav_back) == RUNTIME_MENU_NAV_BACK && int(ui_nav_accept) == RUNTIME_MENU_NAV_ACCEPT &&
              int(ui_nav_up) == RUNTIME_MENU_NAV_UP && int(ui_nav_right) == RUNTIME_MENU_NAV_RIGHT);

void handle_event(const SDL_Event& event, bool menu_mode) {
    // Key events pushed for QA holds carry no modifier flags, so a held Alt is looked up in the
    // holds as well.
    if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && is_enter(event.key.keysym.scancode) &&
        ((event.key.keysym.mod & KMOD_ALT) || qa_key_held(SDL_SCANCODE_LALT) || qa_key_held(SDL_SCANCODE_RALT) ||
         window_options.alt_enter_latch))
        return;  // the Enter of Alt+Enter belongs to the fullscreen shortcut
    window_input_note_event(event);
    cyc_ui_process_event(event);
    switch (event.type) {
    case SDL_QUIT: session_state.running = 0; break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            window_update_integer_scale();
            note_drawable_size();
        }
        break;
    case SDL_JOYDEVICEADDED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED: window_open_controllers(); break;
    default: break;
    }
    // A removal is forwarded even while the menu is open or the window is paused, so that the
    // game's side learns that the controller is gone. Other events go either to the menu or to the
    // game, not to both.
    if (event.type == SDL_CONTROLLERDEVICEREMOVED) vek_forward_event(&event, -1);
    else if (menu_mode) navigate_menu(event);
    else if (!unfocused_pause())
        vek_forward_event(&event, event.type == SDL_CONTROLLERAXISMOTION ? axis_event_player(event.caxis.which) : -1);
}

void act_on_shortcuts(FrameLoop& loop, const BindingResult& input, bool menu_mode) {
    WindowState& ws = window_state;
    // True only on the frame where a shortcut goes down: held for ten frames, it acts once.
    auto pressed = [&](int s) { return input.shortcuts[s] && !loop.previous_shortcuts[s]; };
    // menu_mode is from before this frame's events. If one of them has just closed the menu, the
    // toggle is skipped; otherwise the same press would open it again.
    if (pressed(shortcut_menu) && ws.overlay_started && (!menu_mode || nes_menu_captures_input())) {
        nes_menu_toggle();
        std::printf("[cyc ui] f=%ld menu %s\n", long(session_state.frame), runtime_menu_is_open(nes_menu_get()) ? "open" : "closed");
        std::fflush(stdout);
    }
    if (pressed(shortcut_disk) && ws.disk_program) session_disk_press();
    if (pressed(shortcut_fullscreen)) {
        // Every fullscreen mode other than 0 goes back to windowed; from windowed it goes to mode
        // 1.
        ws.settings.fullscreen = ws.settings.fullscreen == 0 ? 1 : 0;
        window_apply_settings();
        window_save_settings();
    }
    if (ws.overlay_started && (pressed(shortcut_state_menu) || pressed(shortcut_rewind))) {
        const CurrentPicture picture = window_current_picture();
        // Taken before the menu opens, while the current picture is still that of the moment the
        // player chose.
        states_capture_thumbnail(picture.pixels, picture.width, picture.height);
        nes_menu_open_states(pressed(shortcut_rewind));
    }
    if (pressed(shortcut_screenshot)) window_screenshot_shortcut(&loop.screenshot_counter);
}

// The menu pauses the game; once it closes, whatever is still held (the
// button that closed it, the mouse) stays away from the game until released.
bool menu_pause(FrameLoop& loop) {
    if (window_state.overlay_started && nes_menu_captures_input()) {
        // Repeated on each frame of the pause, so sound queued earlier does not play on behind the
        // menu.
        window_audio_clear();
        loop.menu_was_open = true;
        return true;
    }
    if (loop.menu_was_open) {
        window_zapper_wait_release();
        loop.suppress_until_released = true;
        loop.menu_was_open = false;
    }
    return false;
}

// The drive panel and the timed state messages are shown as the menu's notice.
void pass_notice() {
    if (!window_state.overlay_started) return;
    char title[window_notice_title_capacity], body[window_notice_body_capacity];
    if (window_notice_text(SDL_GetTicks64(), title, sizeof title, body, sizeof body)) nes_menu_set_notice(title, body);
    else nes_menu_set_notice(nullptr, nullptr);
}

void capture_rewind() {
    WindowState& ws = window_state;
    if (!ws.overlay_started) return;
    // The picture work is done only when a rewind state is due, and before the capture call, so
    // the state has its picture ready.
    if (states_rewind_due(session_state.frame)) {
        const CurrentPicture picture = window_current_picture();
        states_capture_thumbnail(picture.pixels, picture.width, picture.height);
        states_capture_rewind_picture(picture.pixels, picture.width, picture.height);
    }
    states_capture_rewind(session_state.frame);
}

// Passes input through a fixed chain: bindings, script, release wait, QA filter, input hook,
// machine. Each stage works on the result of the one before, while input itself stays unchanged
// for the replay record.
void emulate_frame(FrameLoop& loop, const BindingResult& input, bool fast_forward) {
    WindowState& ws = window_state;
    FramePacingTimes& times = loop.times;
    uint8_t pads[2] = {input.pads[0], input.pads[1]};
    uint32_t words[2] = {input.game[0], input.game[1]};
    // The script works on the local copies, so it is also subject to the release wait below.
    const bool scripted = cli_input_script_step(session_state.frame, pads, 2);
    cli_input_script_ext_words(words, 2);
    // Copied before the wait and the filter, so vek_set_pad_bytes gets the buttons as evaluated
    // while the machine gets the final ones.
    const uint8_t evaluated[2] = {pads[0], pads[1]};
    if (loop.suppress_until_released) {
        // Tests both pads and both game words: one button still held by either player keeps the
        // whole input silent. The flag falls on the first frame with nothing held.
        if (pads[0] || pads[1] || words[0] || words[1]) words[0] = words[1] = 0;
        else loop.suppress_until_released = false;
        pads[0] = pads[1] = 0;
    }
    // Comes after the wait, so the filter has the last word on player 1's buttons even while the
    // rest is held back.
    if (qa_server) pads[0] = qa_server->filter_pad(pads[0]);
    disk_steps_before_frame(session_state.frame, SDL_GetTicks64(), true);
    vek_set_pad_bytes(evaluated, 2);
    vek_set_ext_words(words, 2);
    // Carries the final bytes on scripted frames and zeros otherwise, which keeps scripted input
    // apart from live input in the replay record.
    const uint8_t aux[4] = {scripted ? pads[0] : uint8_t(0), scripted ? pads[1] : uint8_t(0), 0, 0};
    vek_input_hook(pads);
    machine_set_buttons(0, pads[0]);
    machine_set_buttons(1, pads[1]);
    window_zapper_by_mouse();
    cheat_run_frame(session_state.frame);
    const GameHooks* hooks = ws.hooks;
    replay_set_policy(hooks && hooks->get_view_mode ? uint32_t(hooks->get_view_mode(hooks->user_data)) : 0);
    replay_record_input(input.pads, aux, pads);
    // The timed span starts after the input work, so that counts as time before the emulation.
    times.emulation_start = pacing_now();
    vek_pre_frame();
    inbetween_run_frame(fast_forward);
    times.emulation_end = pacing_now();
    times.thread_ran = inbetween_thread_ran(&times.thread_start, &times.thread_end);
    vek_post_frame();
    times.post_frame_end = pacing_now();
    replay_record_hash();
    // The hash above still belongs to the frame just run; the disk steps and the rewind capture
    // below see the new number.
    session_state.frame += 1;
    disk_steps_after_frame(session_state.frame);
    capture_rewind();
}

void present(FrameLoop& loop, bool fast, bool paused, bool fast_load) {
    WindowState& ws = window_state;
    bool show;
    if (!fast) {
        set_vsync(ws.settings.vsync);
        // Without vsync, or while paused, each picture is shown. With vsync one may be skipped,
        // depending on how the clock stands against the deadline and the last present.
        show = !ws.vsync_active || paused ||
               !pacing_skip_present(pacing_now(), loop.deadline, loop.period, loop.last_present_end);
    } else {
        if (ws.vsync_active) set_vsync(false);
        // If vsync could not be turned off, presenting would hold the fast run to the display's
        // rate, so nothing is shown.
        show = !ws.vsync_active;
        // A fast disk load still shows a picture a period, not one a frame.
        if (fast_load && pacing_now() - loop.last_present_end < loop.period) show = false;
    }
    if (!show) return;
    window_draw_frame();
    if (ws.overlay_started) cyc_ui_render();
    if (qa_server) qa_server->after_draw();
    window_present_out_step(loop.loop_count);
    const GameHooks* hooks = ws.hooks;
    if (inbetween_offered() && hooks->inbetween_pictures && !fast && !ws.vsync_active && !paused) {
        // Main pictures keep an even rhythm with the in-between ones: each
        // waits for one period after the last, when that is near.
        const uint64_t cap = loop.deadline + 4 * loop.period / 5;
        if (loop.hold > cap) loop.hold = cap;
        const uint64_t now = pacing_now();
        // Waits only for a moment less than half a period ahead. With 16 ms, a hold 5 ms away is
        // waited for, and with one 9 ms away the picture goes out at once. The tests before the
        // subtraction keep the unsigned value from wrapping.
        if (loop.hold && loop.hold < loop.deadline + loop.period && loop.hold > now && loop.hold - now < loop.period / 2)
            pacing_delay_until(loop.hold);
        loop.times.present_start = pacing_now();
        SDL_RenderPresent(ws.renderer);
        // One period after this present less 0.2 ms, which is a five-thousandth of a second in
        // ticks.
        loop.hold = loop.times.present_start + loop.period - loop.frequency / 5000;
    } else {
        loop.times.present_start = pacing_now();
        SDL_RenderPresent(ws.renderer);
        // Clears the rhythm, so a later return to in-between pictures does not wait for an old
        // moment.
        loop.hold = 0;
    }
    loop.last_present_end = loop.times.present_end = pacing_now();
    loop.times.deadline = loop.deadline;
    loop.times.vsync = ws.vsync_active;
    pacing_detail_frame(long(session_state.frame), loop.times);
    // Changes held back during the frame take effect here, between two pictures.
    present_apply_pending();
}

// The order matters: scripted and commanded input first, then events, bindings and shortcuts, then
// the pause decision, and only then the emulation, sound, picture and wait.
void run_frame(FrameLoop& loop) {
    WindowState& ws = window_state;
    configure_rewind();
    // Set before the event loop, whose pumping makes SDL take over the virtual controller's new
    // state for this frame.
    virtual_pad_step(session_state.frame);
    if (qa_server) qa_server->poll();
    qa_holds_count_down();
    // Read once before the events, so all events of a frame go the same way even if one of them
    // opens or closes the menu.
    const bool menu_mode = ws.overlay_started && nes_menu_captures_input();
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle_event(event, menu_mode);
    InputSnapshot snapshot;
    window_input_snapshot(snapshot);
    BindingResult input;
    bindings_evaluate(ws.settings.bindings, snapshot, input);
    window_input_frame_read();
    // Before the shortcuts are acted on, so a shortcut held by a command works like a pressed one.
    qa_holds_apply(input);
    act_on_shortcuts(loop, input, menu_mode);
    qa_holds_deliver_key_events();
    // menu_pause stands first because it must run every frame; behind the focus test it could be
    // skipped and miss the moment the menu closes.
    const bool paused = menu_pause(loop) || unfocused_pause();
    session_state.paused = paused;
    pass_notice();
    update_period(loop);
    const bool fast_forward = !paused && input.shortcuts[shortcut_fast_forward];
    if (!paused) {
        emulate_frame(loop, input, fast_forward);
    } else {
        // Equal moments make the emulation and post-frame spans of a paused frame zero in the log.
        loop.times.emulation_start = loop.times.emulation_end = loop.times.post_frame_end = pacing_now();
        loop.times.thread_ran = false;
    }
    // While the disk is read the frames run at full speed and silent.
    const bool fast_load = !paused && ws.disk_program && fds_fast_load_active();
    const bool fast = fast_forward || fast_load || window_options.uncapped;
    // An uncapped run is not muted for being uncapped, so its samples can still be queued and
    // counted. Muted samples are read and dropped.
    window_audio_frame(paused || fast_forward || fast_load, loop.pacing_ratio, loop.produced_samples,
                       loop.queued_samples);
    present(loop, fast, paused, fast_load);
    loop.loop_count += 1;
    // Compared with the session's frame number, which stands still during a pause; a negative
    // limit means none.
    if (window_options.exit_after >= 0 && session_state.frame >= window_options.exit_after) session_state.running = 0;
    const uint64_t now = pacing_now();
    if (loop.pacing_log)
        std::fprintf(loop.pacing_log, "%ld,%llu,%llu\n", long(session_state.frame), static_cast<unsigned long long>(now),
                     static_cast<unsigned long long>(loop.last_present_end));
    if (fast) {
        // Follows the clock, so that a return to normal speed starts with no backlog of missed
        // deadlines.
        loop.deadline = now;
    } else {
        const uint64_t next = loop.deadline + loop.period;
        // In-between pictures need time left before the next deadline. Without vsync they also
        // need a main picture presented since this one, because its end is the base they are timed
        // from.
        if (inbetween_offered() && !paused && next > now &&
            (ws.vsync_active || loop.deadline <= loop.last_present_end)) {
            const uint64_t base = ws.vsync_active ? loop.deadline : loop.last_present_end;
            inbetween_schedule(base, loop.period, next);
        }
        // Reads the clock again, as the in-between pictures may have used up time since now was
        // taken.
        const uint64_t due = pacing_next_deadline(loop.deadline, loop.period, pacing_now(), loop.frequency);
        pacing_wait_until(due);
        loop.deadline = due;
    }
    // Saved last and with the QA holds included, as the next frame compares against it to find new
    // presses.
    std::memcpy(loop.previous_shortcuts, input.shortcuts, sizeof loop.previous_shortcuts);
}

void print_benchmark(const FrameLoop& loop) {
    const WindowState& ws = window_state;
    int window_w = 0, window_h = 0, drawable_w = 0, drawable_h = 0;
    SDL_GetWindowSize(ws.window, &window_w, &window_h);
    SDL_GetRendererOutputSize(ws.renderer, &drawable_w, &drawable_h);
    SDL_RendererInfo info = {};
    SDL_GetRendererInfo(ws.renderer, &info);
    const char* video = SDL_GetCurrentVideoDriver();
    const char* audio = SDL_GetCurrentAudioDriver();
    std::printf("window_backend: video_driver=%s renderer=%s flags=%u window_w=%d window_h=%d drawable_w=%d "
                "drawable_h=%d audio_driver=%s\n",
                video ? video : "none", info.name ? info.name : "unknown", info.flags, window_w, window_h, drawable_w,
                drawable_h, audio ? audio : "none");
    const long frames = long(session_state.frame - loop.start_frame);
    // Covers the loop from its first frame, leaving out start-up.
    const double seconds = double(pacing_now() - loop.start_counter) / double(loop.frequency);
    std::printf("window benchmark: ppu=%s frames=%ld seconds=%.6f fps=%.3f cycles=%llu native_cycles=%llu "
                "audio_device=%u audio_enabled=%u produced_samples=%llu queued_samples=%llu\n",
                ppu_implementation_name(), frames, seconds, seconds > 0 ? double(frames) / seconds : 0.0,
                static_cast<unsigned long long>(machine_cycles()), static_cast<unsigned long long>(native_cycles),
                ws.audio_device ? 1u : 0u, ws.settings.audio_enabled ? 1u : 0u,
                static_cast<unsigned long long>(loop.produced_samples),
                static_cast<unsigned long long>(loop.queued_samples));
    std::printf("native_intervals: cycles=%llu spans=%llu\n",
                static_cast<unsigned long long>(native_interval.total_cycles),
                static_cast<unsigned long long>(native_interval.total_spans));
}

void shut_down(FrameLoop& loop) {
    WindowState& ws = window_state;
    if (loop.pacing_log) std::fclose(loop.pacing_log);
    // Needs the live window and renderer, so it comes before they are destroyed.
    if (window_options.uncapped) print_benchmark(loop);
    // Ends the in-between work while the renderer and window still exist.
    inbetween_shutdown();
    diag_log("game loop ended; releasing SDL resources");
    window_save_settings();
    if (qa_server) qa_server->close();
    replay_shutdown();
    cyc_ui_shutdown();  // also frees a menu whose overlay failed to start
    ws.overlay_started = 0;
    window_audio_close();
    window_close_controllers();
    virtual_pad_close();
    window_layers_shutdown();
    // Children before parents: destroying the renderer would free its textures too, so the texture
    // goes first and the window last.
    if (ws.texture) SDL_DestroyTexture(ws.texture);
    SDL_DestroyRenderer(ws.renderer);
    SDL_DestroyWindow(ws.window);
    ws.texture = nullptr;
    ws.renderer = nullptr;
    ws.window = nullptr;
    SDL_Quit();
}

}  // namespace

// Keeps only the pointer, so the server's table must outlive the run. It has to be installed
// before window_backend for its start to be called.
void window_install_qa_server(const WindowQaServer* server) { qa_server = server; }

void window_draw_qa_overlay() {
    if (qa_server) qa_server->draw_overlay(window_state.renderer);
}

int window_backend(const char* title, int scale) {
    // Refused before SDL starts, since an uncapped run prints its figures only at the end and is
    // given a frame limit to reach it.
    if (window_options.uncapped && window_options.exit_after < 1) {
        std::fputs("--uncapped requires a positive --exit-after frame limit\n", stderr);
        return 2;
    }
    const int started = start_window(title, scale);
    // The failed start has already reported its error and shut SDL down.
    if (started >= 0) return started;
    FrameLoop loop = {};
    loop.machine_seconds = disk_frame_seconds();
    loop.frequency = SDL_GetPerformanceFrequency();
    loop.pacing_ratio = 1.0;
    loop.pacing_log = open_pacing_log(loop.machine_seconds, loop.frequency);
    loop.start_counter = pacing_now();
    loop.start_frame = session_state.frame;
    // The first frame is due at once, so the time spent on start-up does not count as lateness.
    loop.deadline = loop.start_counter;
    SDL_SetWindowTitle(window_state.window, window_state.title);
    while (session_state.running) run_frame(loop);
    shut_down(loop);
    return 0;
}
