// The runtime with a game module whose picture is a stack of layers the
// test knows by heart (picture 300 x 200): a backdrop, a scaled block read
// through a stride wider than it, a half-transparent block inside a clip,
// two blocks that change at frame 30 (one keeping its version, one with
// version 0), a layer that grows past its texture at frame 30 and a
// translucent square. get_picture offers the console's own frame.
//
// At frame 30 it leaves a file "layers_changed" in its working folder.
// LAYERS_BAD_STRIDE=1 gives the scaled block a stride below its width, so
// every draw has to fall back to the single picture.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "entry/runtime_main.h"
#include "machine/machine.h"
#include "runtime/game_adapter.h"

namespace {

constexpr int32_t picture_width = 300, picture_height = 200;
constexpr uint32_t blue = 0xFF000060, red = 0xFFFF0000, green = 0xFF00FF00, yellow = 0xFFFFFF00,
                   white = 0xFFFFFFFF, magenta = 0xFFFF00FF, cyan = 0xFF00FFFF, translucent_white = 0x80FFFFFF;
constexpr long change_frame = 30;

uint32_t native[256 * 240];
long frames;

struct Block {
    std::vector<uint32_t> pixels;
    Block(int width, int height, uint32_t colour) : pixels(size_t(width) * height, colour) {}
    void fill(uint32_t colour) {
        for (uint32_t& pixel : pixels) pixel = colour;
    }
};

Block backdrop(picture_width, picture_height, blue);
Block strided(20, 16, red);     // 16 red columns, then 4 green ones a layer never shows
Block half_clear(40, 10, 0);    // left half transparent, right half yellow
Block kept_version(20, 20, white);
Block version_zero(20, 20, white);
Block growing(picture_width, 20, cyan);
Block translucent(10, 10, translucent_white);

void prepare_blocks() {
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 20; ++x) strided.pixels[y * 20 + x] = green;
    for (int y = 0; y < 10; ++y)
        for (int x = 20; x < 40; ++x) half_clear.pixels[y * 40 + x] = yellow;
}

void frame_end(uint64_t) {
    std::memcpy(native, machine_frame_rgb(), sizeof native);
    frames += 1;
    if (frames == change_frame) {
        kept_version.fill(magenta);
        version_zero.fill(magenta);
        // The test waits for this before it reads the screen.
        if (FILE* marker = std::fopen("layers_changed", "w")) std::fclose(marker);
    }
}

const uint32_t* get_picture(uint64_t, int32_t* width, int32_t* height) {
    *width = 256;
    *height = 240;
    return native;
}

PictureLayer layer(const Block& block, int32_t width, int32_t height, int32_t stride, int32_t slot, uint64_t version,
                   float x, float y, float scale) {
    return PictureLayer{block.pixels.data(), width, height, stride, slot, version, x, y, scale, 0, 0, 0, 0};
}

int32_t get_layers(uint64_t, PictureLayer* out, int32_t capacity, int32_t* width, int32_t* height) {
    static const bool bad_stride = std::getenv("LAYERS_BAD_STRIDE") != nullptr;
    if (capacity < 7) return 0;
    out[0] = layer(backdrop, picture_width, picture_height, picture_width, 0, 1, 0, 0, 1);
    out[1] = layer(strided, 16, 16, bad_stride ? 15 : 20, 1, 1, 10, 20, 2);
    out[2] = layer(half_clear, 40, 10, 40, 2, 1, 100, 50, 0);  // scale 0 counts as 1
    out[2].clip_x = 110, out[2].clip_y = 50, out[2].clip_w = 15, out[2].clip_h = 10;
    out[3] = layer(kept_version, 20, 20, 20, 3, 7, 200, 100, 1);
    out[4] = layer(version_zero, 20, 20, 20, 4, 0, 240, 100, 1);
    out[5] = layer(growing, frames < change_frame ? 100 : picture_width, 20, picture_width, 60, 1, 0, 180, 1);
    out[6] = layer(translucent, 10, 10, 10, 5, 1, 280, 0, 1);
    *width = picture_width;
    *height = picture_height;
    return 7;
}

}  // namespace

int main(int argc, char** argv) {
    prepare_blocks();
    static GameHooks hooks = {};
    hooks.get_picture = get_picture;
    hooks.frame_end = frame_end;
    hooks.get_layers = get_layers;
    vek_use_hooks(&hooks);
    return runtime_main(argc, argv);
}
