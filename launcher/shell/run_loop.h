// The launcher's frame loop: Dear ImGui on the platform window's OpenGL
// context, one frame after another on the caller's thread until the user
// plays, quits or closes the window.
#pragma once

#include "launcher/model/launcher_model.h"
#include "launcher/shell/platform_window.h"
#include "ui_kit/launcher_theme.h"

// The run action: 0 none, 1 play or resume, 2 closed, 3 restart; equal to
// the model's run_action when it returns.
int pui_backend_run(PuiPlatform* platform, LauncherModel* model, const LauncherTheme& theme);

// Moves SDL pointer coordinates from window units to logical units.
void pui_scale_pointer_event(SDL_Event* event, float pointer_ratio);
