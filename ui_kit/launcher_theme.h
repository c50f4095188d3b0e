// The launcher's colours and sizes, chosen from the platform id. The
// launcher's draw functions take it by const reference, and the in-game
// overlay draws with the same theme as the launcher of its console.
#pragma once

#include <cstdint>

struct LauncherColour {
    float r, g, b, a;
};

struct LauncherTheme {
    LauncherColour window_bg;      // window background; top and bottom of the backdrop
    LauncherColour window_bg_low;  // middle of the backdrop gradient
    LauncherColour panel_bg;       // child windows, popups, scrollbar track
    LauncherColour panel_bg_high;
    LauncherColour control_bg;     // frames and buttons at rest
    LauncherColour control_hover;  // hovered and active frames, headers
    LauncherColour border;         // borders, separators, scrollbar grab
    LauncherColour accent;         // the platform's accent
    LauncherColour accent_deep;    // lower half of action buttons
    LauncherColour on_accent;      // text on accent surfaces
    LauncherColour link;           // links, secondary accent
    LauncherColour text;
    LauncherColour text_dim;       // disabled and secondary text
    LauncherColour ok;
    LauncherColour warn;
    LauncherColour focus;          // navigation cursor and focus ring
    LauncherColour shadow;
    float space[4];       // 4, 8, 16, 24
    float radius_small;   // 6: frames and grabs
    float radius_large;   // 14: windows and children
    float row_height;     // 44: the in-game overlay's setting rows
    float font_size;      // 18
    float reserved_34;    // 34, read by no part of this program
    float reserved_13;    // 13, read by no part of this program
    float focus_ring_width;
    int32_t scanlines;    // the backdrop draws scanlines
};

// Matches the id's first letters ignoring ASCII case: PS, GBA, GBC, GB, GE,
// NDS, N64, NES, anything else the default theme. A null id is the default.
void launcher_theme_for_platform(LauncherTheme& theme, const char* platform_id);
