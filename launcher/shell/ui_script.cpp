/*
 * Plays back a list of commands as if a person were using the launcher. ui_script_load cuts the
 * variable's text into commands, and the two step functions run them one per call, sharing the
 * position and the wait counter in `script`. Input commands push SDL events for the launcher's
 * event loop, while model commands change the LauncherModel directly. A command that needs the
 * model holds the script where it is until a step comes with one.
 */
#include "launcher/shell/ui_script.h"

#include <GL/gl.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/model/launcher_jobs.h"
#include "launcher/model/mod_provider_glue.h"
#include "launcher/model/player_input.h"
#include "launcher/netplay/netplay_records.h"
#include "records/atomic_file.h"

namespace {

// The commands are pointers into text, so text must stay as it is while the script runs. position
// is the next command to run, and wait is the number of steps still to sit out.
struct UiScript {
    char text[ui_script_text_capacity];
    const char* commands[ui_script_max_commands];
    int count;
    bool active;
    int position;
    int32_t wait;
    char text_event[256];
};

UiScript script;

// Button and axis events carry the same id, so they appear to come from one pad.
constexpr SDL_JoystickID script_pad_id = 42;

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The commands that need no model: they act on the window alone.
bool window_level(const char* command) {
    // The prefixes include the colon, so "wait-ready" does not match "wait:" and is held back
    // until there is a model.
    static const char* const prefixes[] = {"size:", "click:", "key:", "text:", "wait:", "shot:"};
    for (const char* prefix : prefixes)
        if (starts_with(command, prefix)) return true;
    return std::strcmp(command, "quit") == 0;
}

Uint32 window_id(const PuiPlatform* platform) {
    return platform && platform->window ? SDL_GetWindowID(platform->window) : 0;
}

void push_pad_button(int button) {
    // Press and release are queued back to back, so a script cannot hold a pad button down.
    for (Uint32 type : {Uint32(SDL_CONTROLLERBUTTONDOWN), Uint32(SDL_CONTROLLERBUTTONUP)}) {
        SDL_Event event{};
        event.cbutton.type = type;
        event.cbutton.which = script_pad_id;
        event.cbutton.button = Uint8(button);
        event.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&event);
    }
}

void push_pad_axis(const char* argument) {
    int axis = 0, value = 0;
    // Malformed or out-of-range arguments are dropped without a message. Nothing recentres the
    // axis afterwards: a script that sends "1,32767" has to send "1,0" itself.
    if (std::sscanf(argument, "%d,%d", &axis, &value) != 2 || axis < 0 || axis > 5 || value < -32768 || value > 32767)
        return;
    SDL_Event event{};
    event.caxis.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.which = script_pad_id;
    event.caxis.axis = Uint8(axis);
    event.caxis.value = Sint16(value);
    SDL_PushEvent(&event);
}

void resize(PuiPlatform* platform, const char* argument) {
    int width = 0, height = 0;
    if (std::sscanf(argument, "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) return;
    if (!platform || !platform->window) return;
    SDL_SetWindowSize(platform->window, width, height);
    pui_platform_update_scale(platform);
}

void click(PuiPlatform* platform, const char* argument) {
    float fx = 0, fy = 0;
    if (std::sscanf(argument, "%f,%f", &fx, &fy) != 2) return;
    // Fractions are accepted and cut off: "10.9,20.5" clicks at 10, 20.
    const int x = int(fx), y = int(fy);
    // The real pointer is moved as well as the motion event pushed, so that code asking SDL for
    // the mouse position agrees with code reading events. The motion is queued ahead of the
    // button, so the press comes after the pointer has arrived.
    if (platform && platform->window) SDL_WarpMouseInWindow(platform->window, x, y);
    SDL_Event motion{};
    motion.motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = window_id(platform);
    motion.motion.x = x;
    motion.motion.y = y;
    SDL_PushEvent(&motion);
    for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
        SDL_Event button{};
        button.button.type = type;
        button.button.windowID = window_id(platform);
        button.button.button = SDL_BUTTON_LEFT;
        button.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        button.button.clicks = 1;
        button.button.x = x;
        button.button.y = y;
        SDL_PushEvent(&button);
    }
}

void key(PuiPlatform* platform, const char* name) {
    const SDL_Keycode keycode = std::strcmp(name, "escape") == 0 ? SDLK_ESCAPE : SDL_GetKeyFromName(name);
    // An unknown name is reported and the script goes on with its next command.
    if (keycode == SDLK_UNKNOWN) {
        std::fprintf(stderr, "[dbg] unknown key: %s\n", name);
        return;
    }
    ui_script_press_key(platform, keycode);
}

void text_input(PuiPlatform* platform, const char* argument) {
    std::snprintf(script.text_event, sizeof script.text_event, "%s", argument);
    SDL_Event event{};
    event.text.type = SDL_TEXTINPUT;
    event.text.windowID = window_id(platform);
    // One event carries at most 31 bytes; the rest of a longer text is dropped.
    const size_t length = std::min(std::strlen(script.text_event), sizeof event.text.text - 1);
    std::memcpy(event.text.text, script.text_event, length);
    SDL_PushEvent(&event);
}

void view(LauncherModel* model, const char* name) {
    // The index in this list is the page number given to the model, so the order must match the
    // launcher_page constants. A name not listed changes nothing.
    static const char* const pages[] = {"dashboard", "settings", "controller", "netplay",      "mods",
                                        "assist_tools", "credits", "lobby",  "netplay_mode"};
    for (int page = 0; page < int(sizeof pages / sizeof pages[0]); ++page) {
        if (std::strcmp(name, pages[page]) != 0) continue;
        if (page == launcher_page_netplay) model->netplay_page.lobby_list_requested = 0;
        launcher_model_set_page(model, page);
        return;
    }
}

void resource_import(LauncherModel* model, const char* argument) {
    const char* colon = std::strchr(argument, ':');
    // The split is at the first colon, so the path may hold colons of its own: "font:C:/a.png"
    // gives "font" and "C:/a.png". 95 characters and the terminator fill the buffer below; a
    // longer name is refused, not cut.
    if (!colon || colon - argument > 95) return;
    char resource[96];
    std::snprintf(resource, sizeof resource, "%.*s", int(colon - argument), argument);
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    if (!provider || !provider->feature_get) return;
    ModFeatureRecord feature = {};
    // The import goes to the feature selected in the model, so a script has to send its mod-select
    // command first.
    if (provider->feature_get(provider->user_data, model->mod_selected_feature, &feature))
        job_queue_content_import(model, feature.package_id, feature.feature_id, resource, colon + 1);
}

// stb's writer hands the encoded PNG over in one piece.
void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// "player:9" selects 7 and "player:-1" selects 0.
int clamp_player(long number) { return number < 0 ? 0 : number > 7 ? 7 : int(number); }

// Reads the leading number and ignores what follows; text without one gives 0.
long number_of(const char* text) { return std::strtol(text, nullptr, 10); }

// The commands that act on the model; true when the command was one.
bool model_command(LauncherModel* model, const char* command) {
    // The offsets are the lengths of the prefixes. The result tells only that the prefix was
    // known: a bad argument, such as a page that does not exist, still counts as handled and
    // brings no "unknown command" message.
    if (starts_with(command, "view:")) view(model, command + 5);
    else if (starts_with(command, "mod-select:")) model->mod_selected_feature = int32_t(number_of(command + 11));
    else if (starts_with(command, "resource-import:")) resource_import(model, command + 16);
    else if (starts_with(command, "player:")) model->selected_player = clamp_player(number_of(command + 7));
    else if (starts_with(command, "capbtn:")) launcher_model_begin_key_capture(model, int(number_of(command + 7)));
    else if (starts_with(command, "cappad:")) launcher_model_begin_pad_capture(model, int(number_of(command + 7)));
    else if (starts_with(command, "caphk:")) launcher_model_begin_hotkey_capture(model, int(number_of(command + 6)));
    else if (starts_with(command, "capassist:")) {
        int index = 0, kind = 0;
        if (std::sscanf(command + 10, "%d,%d", &index, &kind) == 2)
            launcher_model_begin_assist_capture(model, index, kind != 0);
    } else return false;
    return true;
}

}  // namespace

void ui_script_load() {
    // Reset before the variable is read, so that a call without a script leaves none active
    // instead of the previous one.
    script.count = 0;
    script.active = false;
    script.position = 0;
    script.wait = 0;
    const char* source = SDL_getenv("KTZ_SCRIPT");
    if (!source || !*source) return;
    // Copied because the loop below writes terminators over the separators. Text beyond the
    // buffer's 2047 characters is cut off.
    std::snprintf(script.text, sizeof script.text, "%s", source);
    char* rest = script.text;
    // "view:mods; wait:30;;quit" gives three commands, since leading spaces and empty pieces are
    // dropped. Trailing spaces stay part of a command. Once the command array is full, the
    // remaining text is ignored.
    while (rest && script.count < ui_script_max_commands) {
        char* piece = rest;
        char* separator = std::strchr(piece, ';');
        if (separator) *separator = '\0';
        rest = separator ? separator + 1 : nullptr;
        while (*piece == ' ') ++piece;
        if (*piece) script.commands[script.count++] = piece;
    }
    script.active = script.count > 0;
    if (script.active) std::fprintf(stderr, "[dbg] script: %d commands\n", script.count);
}

// Stays true after the last command has run; the end shows in the result of ui_script_run_command.
bool ui_script_active() { return script.active; }

// True means the script is over, by quit or for lack of commands. False covers the rest, including
// commands that failed or are still waiting.
bool ui_script_run_command(PuiPlatform* platform, LauncherModel* model) {
    if (script.position >= script.count) return true;
    const char* command = script.commands[script.position];
    // The position is left alone, so the same command is tried again at the next call. This also
    // ensures that the wait-ready branch has a model to look at.
    if (!model && !window_level(command)) return false;
    if (std::strcmp(command, "wait-ready") == 0) {
        // While a job runs the script stays on this command and looks again at each step.
        if (!model->job_running) ++script.position;
        return false;
    }
    // Advanced before the command runs, so that a failing or unknown one is not repeated.
    ++script.position;
    if (model && model_command(model, command)) return false;
    if (starts_with(command, "padbutton:")) {
        const long button = number_of(command + 10);
        if (button >= 0 && button <= 31) push_pad_button(int(button));
    } else if (starts_with(command, "padaxis:")) {
        push_pad_axis(command + 8);
    } else if (starts_with(command, "size:")) {
        resize(platform, command + 5);
    } else if (starts_with(command, "click:")) {
        click(platform, command + 6);
    } else if (starts_with(command, "key:")) {
        key(platform, command + 4);
    } else if (starts_with(command, "text:")) {
        text_input(platform, command + 5);
    } else if (starts_with(command, "wait:")) {
        // "wait:3" makes the next three steps pass idle, and the fourth runs the next command.
        // Zero or less does not wait.
        script.wait = int32_t(number_of(command + 5));
    } else if (starts_with(command, "shot:")) {
        // glReadPixels counts in pixels, so the drawable size is used; the window's own size can
        // be smaller on a high-density display.
        if (platform && platform->drawable_width > 0 && platform->drawable_height > 0)
            ui_script_write_screenshot(command + 5, platform->drawable_width, platform->drawable_height);
    } else if (std::strcmp(command, "quit") == 0) {
        return true;
    } else {
        std::fprintf(stderr, "[dbg] unknown command: %s\n", command);
    }
    return false;
}

void ui_script_step_with_model(PuiPlatform* platform, LauncherModel* model) {
    // A run_action that is already set is left as it is, and the script stands still.
    if (!script.active || !model || model->run_action != 0) return;
    if (script.wait > 0) {
        --script.wait;
        return;
    }
    if (ui_script_run_command(platform, model)) model->run_action = 2;
}

bool ui_script_step(PuiPlatform* platform) {
    if (!script.active) return false;
    // This is the same counter the other step uses, so calling both in one frame would count a
    // wait down twice.
    if (script.wait > 0) {
        --script.wait;
        return false;
    }
    return ui_script_run_command(platform, nullptr);
}

void ui_script_press_key(PuiPlatform* platform, SDL_Keycode keycode) {
    SDL_Event event{};
    event.key.type = SDL_KEYDOWN;
    event.key.windowID = window_id(platform);
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(keycode);
    event.key.keysym.sym = keycode;
    SDL_PushEvent(&event);
    // SDL_PushEvent copies the event, so the same variable can be turned into the release.
    event.key.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    SDL_PushEvent(&event);
}

// Both sizes must be above 0. This function does not test them; its two callers here do.
int ui_script_write_screenshot(const char* path, int width, int height) {
    std::vector<unsigned char> pixels;
    std::vector<unsigned char> png;
    bool encoded = false;
    try {
        pixels.resize(size_t(width) * size_t(height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const size_t count = size_t(width) * size_t(height);
        // Drops alpha in place. Pixel 1 moves from bytes 4..6 to 3..5, which overlap, hence
        // memmove. Going upwards, a write never reaches a pixel that is still to be read.
        for (size_t i = 0; i < count; ++i) std::memmove(&pixels[i * 3], &pixels[i * 4], 3);
        const size_t row = size_t(width) * 3;
        std::vector<unsigned char> spare(row);
        // The GL delivers the bottom row first, so rows are swapped in pairs. With height 5, rows
        // 0 and 4 and rows 1 and 3 change places, and row 2 stays.
        for (int y = 0; y < height / 2; ++y) {
            unsigned char* top = &pixels[size_t(y) * row];
            unsigned char* bottom = &pixels[size_t(height - 1 - y) * row];
            std::memcpy(spare.data(), top, row);
            std::memcpy(top, bottom, row);
            std::memcpy(bottom, spare.data(), row);
        }
        // stb takes the level from this global, so it has to be set before the encoder is called.
        stbi_write_png_compression_level = 8;
        encoded = stbi_write_png_to_func(append_bytes, &png, width, height, 3, pixels.data(), int(row)) != 0;
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes an ordinary failed shot and does not end the launcher.
        encoded = false;
    }
    // If encoding failed, the output file is not touched.
    const bool written = encoded && write_whole_output(path, png.data(), png.size());
    if (!written) {
        std::fprintf(stderr, "[dbg] shot FAILED -> %s\n", path);
        return 0;
    }
    std::fprintf(stderr, "[dbg] shot -> %s (%dx%d)\n", path, width, height);
    return 1;
}

int ui_script_screenshot(const char* path, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    return ui_script_write_screenshot(path, width, height);
}
