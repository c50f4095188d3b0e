/*
 * Works out the launcher window's size, position and scale. pui_fit_initial picks a size before
 * the window exists; pui_fit_final takes that result, applies the pointer ratio and allows for the
 * frame borders. The remaining functions turn text into an area or a scale and fall back to false,
 * 0 or 1 when it is unusable.
 */
#include "launcher/shell/window_fit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int area_margin = 64;
constexpr int least_width = 820;
constexpr int least_height = 600;

}  // namespace

PuiSize pui_fit_initial(PuiSize wanted, PuiSize area) {
    const int free_width = area.width - area_margin;
    const int free_height = area.height - area_margin;
    if (free_width <= 0 || free_height <= 0) return wanted;
    if (wanted.width <= free_width && wanted.height <= free_height) return wanted;
    // One factor for both axes keeps the shape: 1600 x 900 in an area of 1064 x 764 has 1000 x 700
    // free, so s is 0.625 and the size 1000 x 562. The minimum then lifts the height to 600, at
    // the cost of the shape.
    const float s = std::min(float(free_width) / float(wanted.width), float(free_height) / float(wanted.height));
    const int w = int(float(wanted.width) * s);
    const int h = int(float(wanted.height) * s);
    PuiSize fit;
    fit.width = w < least_width && free_width >= least_width ? least_width : std::min(w, free_width);
    fit.height = h < least_height && free_height >= least_height ? least_height : std::min(h, free_height);
    if (fit.width == 0) fit.width = wanted.width;
    if (fit.height == 0) fit.height = wanted.height;
    return fit;
}

PuiFinalFit pui_fit_final(PuiSize first_fit, float ratio, PuiArea area, PuiBorders borders) {
    const float r = ratio > 0 ? ratio : 1.0f;
    PuiFinalFit result{{int(float(first_fit.width) * r), int(float(first_fit.height) * r)}, {0, 0}, false};
    const int free_width = area.width - borders.left - borders.right - area_margin;
    const int free_height = area.height - borders.top - borders.bottom - area_margin;
    if (free_width > 0 && free_height > 0 &&
        (result.size.width > free_width || result.size.height > free_height)) {
        // Each axis is cut by itself, so the shape may change here.
        result.size = {std::min(result.size.width, free_width), std::min(result.size.height, free_height)};
        result.shrunk = true;
    }
    const int w = result.size.width, h = result.size.height;
    // Centres the window with its frame, but gives the corner inside the frame. For 1280 x 800
    // with a top border of 30 in a 1920 x 1080 area at 0, 0 that is 320, 155. The max keeps the
    // frame's top left corner inside the area when the window is larger than it.
    result.position.width = std::max(area.x + borders.left + (area.width - (w + borders.left + borders.right)) / 2,
                                     area.x + borders.left);
    result.position.height = std::max(area.y + borders.top + (area.height - (h + borders.top + borders.bottom)) / 2,
                                      area.y + borders.top);
    return result;
}

bool pui_parse_area(const char* text, PuiSize& out) {
    int w = 0, h = 0;
    // Text after the second number is ignored, and out keeps its value on failure.
    if (!text || !*text || std::sscanf(text, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) return false;
    out = {w, h};
    return true;
}

float pui_forced_scale(const char* text) {
    if (!text || !*text) return 0;
    const double f = std::strtod(text, nullptr);
    // Exactly 1 also gives 0, the same as no forced scale.
    return f > 1.0 && f <= 4.0 ? float(f) : 0.0f;
}

float pui_desktop_scale_from(const char* xft_dpi, const char* gdk_scale, const char** source) {
    float scale = 0;
    const char* from = "default";
    if (xft_dpi) {
        const double dpi = std::strtod(xft_dpi, nullptr);
        if (dpi > 0) {
            // 144 dpi gives 1.5. A positive dpi wins over GDK_SCALE even when it is low: 48 gives
            // 0.5, which is clamped to 1 below.
            scale = float(dpi / 96.0);
            from = "Xft.dpi";
        }
    }
    if (scale <= 0 && gdk_scale) {
        const long value = std::strtol(gdk_scale, nullptr, 10);
        if (value > 0) {
            scale = float(value);
            from = "GDK_SCALE";
        }
    }
    if (scale <= 0) scale = 1.0f;
    scale = std::clamp(scale, 1.0f, 4.0f);
    if (source) *source = from;
    return scale;
}
