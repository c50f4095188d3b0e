// Draws the launcher's flag sheet (assets/img/flags.png beside the
// program): 26 x 26 cells, the row the first letter of a country code and
// the column the second. Only flags made of plain bands, a disc or a cross
// are drawn, from the table below; every other cell stays transparent and
// its flag falls back to the colour emoji font.
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "records/atomic_file.h"

namespace {

// Three horizontal bands divide the 24 rows evenly into 8 each; three vertical bands cannot divide
// 40 columns evenly, so the first is one column wider than the other two.
constexpr int cell_width = 40;
constexpr int cell_height = 24;

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb white{255, 255, 255}, red{206, 17, 38}, blue{0, 57, 166}, green{0, 122, 61}, black{0, 0, 0},
    gold{255, 206, 0}, orange{255, 130, 0}, light_blue{0, 114, 206}, navy{0, 38, 84};

enum class Layout { vertical_bands, horizontal_bands, disc, nordic_cross, centred_cross };

struct Flag {
    // Two capital letters and the terminating zero. The letters also give the cell's place in the
    // sheet, so anything outside A to Z would index outside it.
    char code[3];
    Layout layout;
    std::vector<Rgb> colours;  // bands in order; field then figure for the others
};

const Flag flags[] = {
    {"FR", Layout::vertical_bands, {blue, white, red}},
    {"IT", Layout::vertical_bands, {green, white, red}},
    {"IE", Layout::vertical_bands, {green, white, orange}},
    {"BE", Layout::vertical_bands, {black, gold, red}},
    {"RO", Layout::vertical_bands, {blue, gold, red}},
    {"DE", Layout::horizontal_bands, {black, red, gold}},
    {"NL", Layout::horizontal_bands, {red, white, blue}},
    {"AT", Layout::horizontal_bands, {red, white, red}},
    {"HU", Layout::horizontal_bands, {red, white, green}},
    {"RU", Layout::horizontal_bands, {white, blue, red}},
    {"EE", Layout::horizontal_bands, {light_blue, black, white}},
    {"LT", Layout::horizontal_bands, {gold, green, red}},
    {"BG", Layout::horizontal_bands, {white, green, red}},
    {"UA", Layout::horizontal_bands, {light_blue, gold}},
    {"PL", Layout::horizontal_bands, {white, red}},
    {"ID", Layout::horizontal_bands, {red, white}},
    {"JP", Layout::disc, {white, red}},
    {"BD", Layout::disc, {green, red}},
    {"SE", Layout::nordic_cross, {light_blue, gold}},
    {"DK", Layout::nordic_cross, {red, white}},
    {"FI", Layout::nordic_cross, {white, navy}},
    {"CH", Layout::centred_cross, {red, white}},
};

// x and y are relative to the cell, 0..39 and 0..23. The figure layouts read colours 0 and 1, so
// their table entries need at least two colours.
Rgb flag_pixel(const Flag& flag, int x, int y) {
    const std::vector<Rgb>& c = flag.colours;
    switch (flag.layout) {
    // Multiplying before dividing keeps the index below the band count: with three bands, x = 13
    // gives 39 / 40 = 0, x = 14 gives 42 / 40 = 1 and x = 39 gives 117 / 40 = 2.
    case Layout::vertical_bands: return c[size_t(x * int(c.size()) / cell_width)];
    case Layout::horizontal_bands: return c[size_t(y * int(c.size()) / cell_height)];
    case Layout::disc: {
        // Distances are doubled so that the centre, which lies between two pixels, stays a whole
        // number: x = 19 and x = 20 give dx = -1 and 1.
        const int dx = 2 * x + 1 - cell_width, dy = 2 * y + 1 - cell_height;
        // 24 * 3 / 5 = 14 in doubled units, a disc 14 pixels across: in row 12 it covers x = 13 to
        // 26.
        const int radius = cell_height * 3 / 5;
        return dx * dx + dy * dy <= radius * radius ? c[1] : c[0];
    }
    case Layout::nordic_cross: {
        // Both bars are 6 pixels thick. The upright sits left of the middle; the level one has 9
        // rows above and below it.
        const bool bar = (x >= 11 && x < 17) || (y >= 9 && y < 15);
        return bar ? c[1] : c[0];
    }
    case Layout::centred_cross: {
        // Both arms are 16 pixels long and 6 thick, centred in the cell, so the cross keeps clear
        // of the edges.
        const bool upright = x >= 17 && x < 23 && y >= 4 && y < 20;
        const bool beam = y >= 9 && y < 15 && x >= 12 && x < 28;
        return upright || beam ? c[1] : c[0];
    }
    }
    return c[0];
}

// The PNG writer's output callback: context is the vector passed to it, and appending keeps the
// bytes in order however many calls deliver them.
void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_flag_sheet OUT.png\n");
        return 2;
    }
    const int width = 26 * cell_width, height = 26 * cell_height;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
    for (const Flag& flag : flags) {
        // FR lands at left = 17 * 40 = 680 and top = 5 * 24 = 120.
        const int left = (flag.code[1] - 'A') * cell_width, top = (flag.code[0] - 'A') * cell_height;
        for (int y = 0; y < cell_height; ++y)
            for (int x = 0; x < cell_width; ++x) {
                const Rgb colour = flag_pixel(flag, x, y);
                uint8_t* p = &pixels[(size_t(top + y) * size_t(width) + size_t(left + x)) * 4];
                p[0] = colour.r;
                p[1] = colour.g;
                p[2] = colour.b;
                p[3] = 255;
            }
    }
    std::vector<uint8_t> png;
    // The whole image is encoded in memory first, so a failed encoding never reaches the output
    // path.
    if (!stbi_write_png_to_func(append_bytes, &png, width, height, 4, pixels.data(), width * 4) ||
        !atomic_write_file(argv[1], png.data(), png.size())) {
        std::fprintf(stderr, "make_flag_sheet: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
