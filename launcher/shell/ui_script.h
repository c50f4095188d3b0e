// The launcher driven without a person: KTZ_SCRIPT holds commands separated
// by ';' (page views, captures, injected keys, clicks, text and pad events,
// window sizes, waits, PNG screenshots of the rendered frame, quit). The
// run loop advances it by at most one command a frame, after rendering and
// before presenting.
#pragma once

#include <SDL.h>

#include "launcher/model/launcher_model.h"
#include "launcher/shell/platform_window.h"

constexpr int ui_script_max_commands = 64;
constexpr int ui_script_text_capacity = 2048;

// Reads KTZ_SCRIPT; prints "[dbg] script: N commands" when there are any.
// Each call starts the script over.
void ui_script_load();
bool ui_script_active();
// The per-frame step that may drive the model: ends the launcher (run
// action 2) once the script is finished or quits.
void ui_script_step_with_model(PuiPlatform* platform, LauncherModel* model);
// The step without the model (window-level commands only); true when the
// script is finished or asked to quit.
bool ui_script_step(PuiPlatform* platform);
bool ui_script_run_command(PuiPlatform* platform, LauncherModel* model);
void ui_script_press_key(PuiPlatform* platform, SDL_Keycode keycode);
// The GL read buffer as an 8-bit RGB PNG, top row first; 1 when written.
int ui_script_write_screenshot(const char* path, int width, int height);
int ui_script_screenshot(const char* path, int width, int height);
