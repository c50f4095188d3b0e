// What the launcher's run loop publishes for the frame, the footer and the
// pages while it runs: the theme, the mod commit job, the pictures it
// loaded, the gamepad count and the dashboard's layout hints.
#pragma once

#include "launcher/model/mod_provider_glue.h"
#include "launcher/pages/pages_shell.h"
#include "launcher/shell/gamepads.h"

struct LauncherShellTextures {
    PuiPageTextures pages;
    PuiTexture pad, pad_second, pad_third;
    PuiTexture brand, wordmark;
};

struct LauncherShellState {
    LauncherModCommitJob* commit = nullptr;  // null outside a run
    LauncherShellTextures textures{};
    int gamepad_count = 0;  // in the last poll (gamepads.h keeps the list)
    bool gamepad_used = false;
    // Dashboard layout hints for the sections.
    float dashboard_height = 720;
    bool game_in_side_column = false;
    bool large_card = false;
};

LauncherShellState& launcher_shell();
// Frees every loaded picture and zeroes the slots.
void launcher_shell_free_textures();
