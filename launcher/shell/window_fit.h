// The launcher window's size against the desktop's usable area, and the
// desktop scale from its sources: plain arithmetic, kept apart from SDL so
// that every case can be checked without a display.
#pragma once

struct PuiSize {
    int width;
    int height;
};

struct PuiArea {
    int x, y, width, height;
};

struct PuiBorders {
    int top, left, bottom, right;
};

// The first fit: the wanted size when it fits the area less 64 on each
// axis, else scaled down to it, at least 820 x 600 where the area allows.
// An area under 64 on either axis keeps the wanted size.
PuiSize pui_fit_initial(PuiSize wanted, PuiSize area);

// The final size once the window exists: the first fit at the pointer
// ratio r, shrunk to the area less the frame borders and the same 64-unit
// margin. `shrunk` tells that it had to be (the window is then maximised).
struct PuiFinalFit {
    PuiSize size;
    PuiSize position;
    bool shrunk;
};
PuiFinalFit pui_fit_final(PuiSize first_fit, float ratio, PuiArea area, PuiBorders borders);

// "%dx%d" with both above 0.
bool pui_parse_area(const char* text, PuiSize& out);
// KTZ_FORCE_SCALE's value when it lies in (1, 4], else 0.
float pui_forced_scale(const char* text);

// The desktop scale from Xft.dpi (null when unset) and GDK_SCALE, clamped to
// 1..4; *source names where it came from.
float pui_desktop_scale_from(const char* xft_dpi, const char* gdk_scale, const char** source);
