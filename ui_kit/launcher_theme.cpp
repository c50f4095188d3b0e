/*
 * Fills a launcher theme from a platform id. The id's first letters are reduced to an enum value,
 * which indexes a constant table of the colours that vary by platform. Those are copied into the
 * theme with full opacity, and the status colours and sizes shared by all platforms are then set
 * to fixed values. Nothing is kept between calls.
 */
#include "ui_kit/launcher_theme.h"

#include <cctype>

namespace {

struct Rgb {
    float r, g, b;
};

// The colours that differ between platforms, in the field order of
// LauncherTheme (window_bg to text_dim).
struct PlatformColours {
    // The table rows are filled by position and these fields share one type, so reordering them
    // here would shift colours without a compile error.
    Rgb window_bg, window_bg_low, panel_bg, panel_bg_high, control_bg, control_hover, border, accent, accent_deep,
        on_accent, link, text, text_dim;
    // 1 or 0, copied unchanged into the theme.
    int32_t scanlines;
};

// Each value is an index into platform_colours, so the order here must match the rows there. A new
// platform needs its row at the same position, before fallback, whose row is last.
enum Platform { ps, gba, gbc, gb, ge, nds, n64, nes, fallback };

// One row per Platform value, in the same order. The row labels are only comments, and the
// compiler does not check them against the enum.
const PlatformColours platform_colours[] = {
    /* PS */ {{.039f, .047f, .078f}, {.063f, .078f, .122f}, {.071f, .094f, .149f}, {.110f, .153f, .251f},
              {.086f, .114f, .180f}, {.129f, .176f, .271f}, {.157f, .196f, .282f}, {.180f, .490f, 1.0f},
              {.102f, .353f, .839f}, {1.0f, 1.0f, 1.0f}, {.180f, .490f, 1.0f}, {.910f, .925f, .961f},
              {.494f, .541f, .639f}, 0},
    /* GBA */ {{.047f, .043f, .090f}, {.082f, .075f, .145f}, {.094f, .086f, .165f}, {.145f, .133f, .247f},
               {.118f, .110f, .200f}, {.161f, .149f, .271f}, {.204f, .188f, .325f}, {.463f, .427f, .945f},
               {.325f, .290f, .741f}, {1.0f, 1.0f, 1.0f}, {.463f, .427f, .945f}, {.922f, .918f, .957f},
               {.525f, .510f, .647f}, 0},
    /* GBC */ {{.055f, .039f, .063f}, {.090f, .063f, .102f}, {.102f, .071f, .114f}, {.157f, .106f, .176f},
               {.129f, .090f, .145f}, {.180f, .125f, .204f}, {.235f, .161f, .263f}, {.859f, .239f, .616f},
               {.643f, .157f, .451f}, {1.0f, 1.0f, 1.0f}, {.604f, .361f, 1.0f}, {.937f, .918f, .945f},
               {.596f, .541f, .620f}, 0},
    /* GB */ {{.043f, .055f, .031f}, {.071f, .090f, .051f}, {.082f, .102f, .059f}, {.122f, .153f, .086f},
              {.098f, .125f, .071f}, {.141f, .176f, .098f}, {.180f, .220f, .125f}, {.545f, .675f, .059f},
              {.376f, .510f, .098f}, {.043f, .055f, .031f}, {.604f, .361f, 1.0f}, {.914f, .929f, .878f},
              {.545f, .573f, .475f}, 0},
    /* GE */ {{.035f, .047f, .075f}, {.059f, .082f, .129f}, {.067f, .094f, .149f}, {.106f, .153f, .235f},
              {.082f, .114f, .176f}, {.122f, .173f, .263f}, {.149f, .204f, .298f}, {.090f, .635f, .902f},
              {.055f, .451f, .702f}, {1.0f, 1.0f, 1.0f}, {.090f, .635f, .902f}, {.914f, .929f, .961f},
              {.498f, .545f, .643f}, 1},
    /* NDS */ {{.035f, .043f, .055f}, {.059f, .071f, .086f}, {.075f, .086f, .102f}, {.114f, .133f, .157f},
               {.094f, .110f, .129f}, {.133f, .165f, .192f}, {.204f, .235f, .267f}, {.078f, .788f, .886f},
               {.047f, .553f, .667f}, {.020f, .043f, .055f}, {.329f, .573f, .929f}, {.925f, .941f, .957f},
               {.557f, .596f, .639f}, 0},
    /* N64 */ {{.075f, .078f, .086f}, {.106f, .110f, .122f}, {.098f, .102f, .114f}, {.145f, .153f, .169f},
               {.125f, .129f, .145f}, {.176f, .184f, .204f}, {.204f, .212f, .235f}, {.878f, .227f, .184f},
               {.686f, .145f, .114f}, {1.0f, 1.0f, 1.0f}, {.204f, .451f, .878f}, {.929f, .933f, .945f},
               {.541f, .557f, .596f}, 0},
    /* NES */ {{.051f, .055f, .063f}, {.086f, .094f, .106f}, {.098f, .106f, .118f}, {.149f, .161f, .180f},
               {.125f, .137f, .153f}, {.173f, .188f, .212f}, {.200f, .216f, .239f}, {.898f, .196f, .153f},
               {.659f, .118f, .090f}, {1.0f, 1.0f, 1.0f}, {.898f, .196f, .153f}, {.925f, .925f, .933f},
               {.541f, .557f, .588f}, 1},
    /* default */ {{.039f, .051f, .086f}, {.071f, .090f, .145f}, {.078f, .102f, .157f}, {.125f, .165f, .243f},
                   {.106f, .137f, .208f}, {.145f, .188f, .278f}, {.169f, .208f, .314f}, {.604f, .361f, 1.0f},
                   {.431f, .247f, .812f}, {1.0f, 1.0f, 1.0f}, {.604f, .361f, 1.0f}, {.925f, .933f, .965f},
                   {.529f, .565f, .659f}, 1},
};

// The cast matters because tolower is undefined for negative values other than EOF, which a plain
// char above 127 can be.
char lower(const char* id, int i) { return char(std::tolower(static_cast<unsigned char>(id[i]))); }

// Compares prefixes only, so what follows the matched letters is ignored: "genesis" gives ge and
// "PS2" gives ps, while "snes" starts with another letter and gives fallback.
Platform platform_of(const char* id) {
    if (!id || !id[0]) return fallback;
    // Each letter is read only if the one before it was not the terminator, so a short id is not
    // read past its end. For "gb", c is '\0'.
    const char a = lower(id, 0), b = id[1] ? lower(id, 1) : '\0', c = b ? lower(id, 2) : '\0';
    if (a == 'p' && b == 's') return ps;
    // The third letter only refines the match: "GBA" gives gba, "gbc" gives gbc, and "gb" or "gbx"
    // gives gb.
    if (a == 'g' && b == 'b') return c == 'a' ? gba : c == 'c' ? gbc : gb;
    if (a == 'g' && b == 'e') return ge;
    // The ids starting with n need all three letters, since the first alone does not tell them
    // apart. "n6" or "ne" falls through to the default.
    if (a == 'n' && b == 'd' && c == 's') return nds;
    if (a == 'n' && b == '6' && c == '4') return n64;
    if (a == 'n' && b == 'e' && c == 's') return nes;
    return fallback;
}

// The table holds no alpha, so it is added here as 1.
LauncherColour opaque(Rgb c) { return {c.r, c.g, c.b, 1.0f}; }

}  // namespace

// Assigns every field of the theme, so the caller may pass one that is uninitialised or was filled
// for another platform.
void launcher_theme_for_platform(LauncherTheme& theme, const char* platform_id) {
    // platform_of returns nothing but Platform values, so the index stays inside the table even
    // for a null or unknown id.
    const PlatformColours& p = platform_colours[platform_of(platform_id)];
    theme.window_bg = opaque(p.window_bg);
    theme.window_bg_low = opaque(p.window_bg_low);
    theme.panel_bg = opaque(p.panel_bg);
    theme.panel_bg_high = opaque(p.panel_bg_high);
    theme.control_bg = opaque(p.control_bg);
    theme.control_hover = opaque(p.control_hover);
    theme.border = opaque(p.border);
    theme.accent = opaque(p.accent);
    theme.accent_deep = opaque(p.accent_deep);
    theme.on_accent = opaque(p.on_accent);
    theme.link = opaque(p.link);
    theme.text = opaque(p.text);
    theme.text_dim = opaque(p.text_dim);
    // From here to the focus ring width the values are the same on every platform.
    theme.ok = {.275f, .890f, .608f, 1.0f};
    theme.warn = {.961f, .698f, .235f, 1.0f};
    theme.focus = {.220f, .882f, .902f, 1.0f};
    // The one colour here that is not opaque: black at 18% alpha, so what lies beneath shows
    // through.
    theme.shadow = {0.0f, 0.0f, 0.0f, .18f};
    theme.space[0] = 4;
    theme.space[1] = 8;
    theme.space[2] = 16;
    theme.space[3] = 24;
    theme.radius_small = 6;
    theme.radius_large = 14;
    theme.row_height = 44;
    theme.font_size = 18;
    theme.reserved_34 = 34;
    theme.reserved_13 = 13;
    theme.focus_ring_width = 2.5f;
    theme.scanlines = p.scanlines;
}
