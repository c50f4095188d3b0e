// Presentation: the picture a frame shows, at the width the view mode asks
// for. The console draws 256 x 240; wider modes either let a registered
// compose callback paint around the native picture or centre it between
// opaque black bars. Width changes can wait for a safe point of the window's
// loop, and every applied change is recorded in the event ring ("video").
#pragma once

#include <cstdint>

constexpr int present_native_width = 256;
constexpr int present_height = 240;
constexpr int present_max_width = 864;

enum PresentViewMode : int {
    present_mode_stock = 0,
    present_mode_16_9 = 1,
    present_mode_21_9 = 2,
    present_mode_32_9 = 3,
    present_mode_fit = 4,
};

// The picture of the current frame: 0xFFRRGGBB pixels, row stride = width
// (even, 256-864), 240 rows. Valid until the next present_frame; the
// native 256-wide picture until the machine's next RGB conversion.
struct PresentedFrame {
    const uint32_t* pixels;
    int width;
    int height;
    int stride;
};

struct PresentStats {
    uint64_t composed;     // pictures a compose callback painted
    uint64_t pillarboxed;  // wide pictures with black bars
    uint64_t native;       // plain 256 x 240 pictures
};

// Paints destination (width x 240, arriving opaque black) around the native
// 256 x 240 picture, whose x offset it is told (width / 2 - 128). Returns
// non-zero when it composed the destination; 0 falls back to the pillarbox
// (wide) or the native picture (stock).
using PresentComposeCallback = int (*)(uint32_t* destination, int width, int height, int native_offset,
                                       const uint32_t* native, void* user);

// Width of a view mode for a drawable size; the fit mode follows the
// drawable's aspect between 16/15 and 32/9.
int present_mode_width(int mode, int drawable_width, int drawable_height);

void present_set_view_mode(int mode);  // modes outside 0-4 are ignored
int present_view_mode();
int present_width();
int present_side_margin();  // (width - 256) / 2

// From now on width changes wait for present_apply_pending.
void present_defer_changes();
bool present_apply_pending();  // true when a waiting change took effect

void present_set_drawable_size(int width, int height);
void present_drawable_size(int* width, int* height);  // either may be null

// Replay geometry: applied at once (deferral and override not consulted),
// or refused without any change when it is not a geometry the presentation
// can produce.
bool present_apply_replay_video(int mode, int width, int drawable_width, int drawable_height);

void present_register_compositor(PresentComposeCallback callback, void* user);
bool present_has_compositor();
void present_invalidate();  // the next present_frame composes again
uint64_t present_generation();

// Where the native picture sits in a picture of that width.
int present_native_offset(int width);
void present_stats(PresentStats* out);

// Composes (at most once per generation and width) and returns the picture.
PresentedFrame present_frame(int* out_width = nullptr, int* out_height = nullptr);

// Fixed width (clamped to 256-864, made even); clears the override and the
// view mode.
void present_set_width(int width);
// A width that wins over the view mode; 0 clears it, negative is ignored.
void present_set_width_override(int width);
// Also run the compose callback at the stock width.
void present_set_stock_compose(uint8_t enabled);
uint8_t present_stock_compose();
// Columns of the wide picture left and right of the native picture that stay
// visible after composing; negative = all.
void present_set_window_margins(int left, int right);
// Called by a compose callback to say where it put the native picture.
void present_report_offset(int offset);

// Drawing for compose callbacks: tiles and sprites of the current frame
// painted into a wide picture with the frame's palette RAM and line 239's
// emphasis, CHR read through the cartridge's current map.

// Tile flags.
constexpr int present_tile_flip_x = 1;
constexpr int present_tile_flip_y = 2;
constexpr int present_tile_masked = 4;  // skip pixels whose mask_source byte is non-zero

// Draws the 8 x 8 tile at CHR address chr_address with palette 0-7 (4-7 are
// the sprite palettes) at (x, y), clipped to the destination. Colour 0 is
// transparent. mask_source and mask_destination (either may be null) have
// the destination's layout; every drawn pixel sets its mask_destination
// byte to 1.
void present_draw_tile(uint32_t* destination, int width, int height, int x, int y, uint16_t chr_address,
                       int palette, int flags, const uint8_t* mask_source, uint8_t* mask_destination);

// Decides whether an OAM entry is drawn (non-zero) and may move it by
// changing *screen_x.
using PresentSpriteFilter = int (*)(int entry, int oam_x, int line, int* screen_x, void* user);

// Draws the 64 OAM sprites as the console showed them (entry 0 on top),
// the console's x 0 at x_offset of the destination. Sprites behind the
// background are hidden where background_mask (destination layout) is
// non-zero.
void present_draw_sprites(uint32_t* destination, int width, int height, int x_offset,
                          const uint8_t* background_mask, PresentSpriteFilter filter, void* user);

// Back to the state at process start. Nothing in the runtime calls it (the
// presentation outlives power-ons); tests start from a known state with it.
void present_reset();
