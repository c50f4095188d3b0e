// The visual test cartridges, checked on their pictures: each checked frame
// is written as a PNG file through the runtime's writer (kept in the build tree
// to be looked at), decoded by tests/png_decode.py (Python's zlib, nothing
// shared with the writer), and the decoded pixels must show the features the
// cartridge's own text or the shared set's README describes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "picture_cartridge.h"
#include "png_decoder_client.h"
#include "records/cart.h"
#include "tests/test_cartridges.h"
#include "video_audio/png_writer.h"
#include "video_audio/ppu.h"

namespace {

constexpr int width = 256;
constexpr int height = 240;

// The decoded picture, 0xRRGGBB per pixel, row after row.
struct Picture {
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + size_t(x)]; }
};

// The cartridge's star: the '*' of its font in the pattern table that draws
// the text ($1000; tile $2A of $0000 is blank, which is what the second area
// switches to). Returns 8 rows of 8 flags, true where the glyph is drawn.
std::vector<std::vector<bool>> scanline_star_glyph() {
    std::vector<std::vector<bool>> glyph(8, std::vector<bool>(8, false));
    const uint32_t tile = 0x1000 + '*' * 16;
    if (!cart.chr || cart.chr_size < tile + 16) return glyph;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            glyph[row][column] = ((cart.chr[tile + row] | cart.chr[tile + 8 + row]) >> (7 - column)) & 1;
    return glyph;
}

uint32_t most_common_colour(const Picture& picture) {
    std::map<uint32_t, int> counts;
    for (uint32_t pixel : picture.pixels) counts[pixel] += 1;
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })->first;
}

// scanline.nes: "Stars Below Denote Errors". Each of its three areas has a
// column of stars right of the '|' bar that correctly timed mid-line writes
// hide ($2001 background off, $2000 pattern table, $2005/$2006 scroll).
// Below the header (from line 40) the column x 192-255 must show the
// backdrop alone. One frame in four the program's NMI arrives one pass of
// its JMP main loop later and its OAM DMA takes the odd cycle, so the first
// area's $2001 writes land 11 dots late (dots 200-202 instead of 189-191)
// and the left edge of the first star, x 200-203 on lines 48-95, shows on
// some lines; the timing comes from the CPU alone and would do the same on
// the console (verify on hardware). Anything else there is an error: a star
// (found by its glyph, counted for the message) or any other stray pixel.
struct ScanlineFrame {
    int text_pixels = 0;  // left of the column: the areas' explanations
    int stars = 0;
    int edge_pixels = 0;  // the first area's late-write edge
    int stray_pixels = 0;
};

ScanlineFrame scanline_frame(const Picture& picture) {
    const uint32_t backdrop = most_common_colour(picture);
    const auto glyph = scanline_star_glyph();
    ScanlineFrame frame;
    for (int y = 40; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (picture.at(x, y) == backdrop) continue;
            if (x < 192) frame.text_pixels += 1;
            else if (x >= 200 && x <= 203 && y >= 48 && y < 96) frame.edge_pixels += 1;
            else frame.stray_pixels += 1;
        }
    for (int y = 40; y + 8 <= height; ++y)
        for (int x = 192; x + 8 <= width; ++x) {
            bool match = true;
            for (int row = 0; row < 8 && match; ++row)
                for (int column = 0; column < 8 && match; ++column)
                    match = (picture.at(x + column, y + row) != backdrop) == glyph[row][column];
            frame.stars += match;
        }
    return frame;
}

std::string scanline_fault(const std::vector<Picture>& pictures) {
    size_t clean_frames = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const ScanlineFrame frame = scanline_frame(pictures[i]);
        const std::string where = "frame " + std::to_string(i) + " of the last " + std::to_string(pictures.size());
        // The explanations must be on screen, or an empty picture passes.
        if (frame.text_pixels < 2000)
            return where + ": only " + std::to_string(frame.text_pixels) + " text pixels left of the bar";
        if (frame.stars || frame.stray_pixels)
            return where + ": " + std::to_string(frame.stars) + " stars and " +
                   std::to_string(frame.stray_pixels + frame.edge_pixels) +
                   " non-backdrop pixels in the right-hand column";
        clean_frames += frame.edge_pixels == 0;
    }
    if (clean_frames * 4 < pictures.size() * 3)
        return "the first star's edge shows in " + std::to_string(pictures.size() - clean_frames) + " of " +
               std::to_string(pictures.size()) + " frames";
    return "";
}

// full_palette.nes and full_palette_smooth.nes: the 64 colours with each of
// the eight emphasis settings, drawn by rewriting the backdrop entry along
// each line. Lines 24-215 are 32 stripes of six lines, one per emphasis and
// luma pair; a stripe's first line is where the writes for it begin, and its
// other five lines run hues 0-13 from left to right, each 18 pixels (six CPU
// cycles of writes) wide between the first and the last, after a black
// border of a few pixels. Hues 14 and 15 are black, which the border shows.
constexpr int stripe_first_line = 24;
constexpr int stripe_lines = 6;
constexpr int stripe_count = 32;
constexpr int hues = 14;

struct Run {
    uint32_t colour;
    int length;
};

std::vector<Run> runs_of_line(const Picture& picture, int y) {
    std::vector<Run> runs;
    for (int x = 0; x < width; ++x) {
        const uint32_t pixel = picture.at(x, y);
        if (!runs.empty() && runs.back().colour == pixel) runs.back().length += 1;
        else runs.push_back({pixel, 1});
    }
    return runs;
}

uint32_t table_colour(unsigned emphasis, unsigned value) {
    return ppu_rgb_table()[(emphasis << 6 | value) & 0x1FF] & 0xFFFFFF;
}

// The emphasis and luma whose hues 0-13 the line shows, or -1.
int stripe_of_line(const Picture& picture, int y, std::string& fault) {
    const std::vector<Run> runs = runs_of_line(picture, y);
    const std::string where = "line " + std::to_string(y);
    if (runs.size() != hues + 1) {
        fault = where + " has " + std::to_string(runs.size()) + " runs of colour, expected a border and 14 hues";
        return -1;
    }
    for (size_t hue = 2; hue < hues; ++hue)
        if (runs[hue].length != 18) {
            fault = where + ": hue " + std::to_string(hue - 1) + " is " + std::to_string(runs[hue].length) +
                    " pixels wide";
            return -1;
        }
    int found = -1;
    for (int stripe = 0; stripe < stripe_count; ++stripe) {
        const unsigned emphasis = unsigned(stripe) / 4, luma = unsigned(stripe) % 4;
        bool same = true;
        for (unsigned hue = 0; hue < hues && same; ++hue)
            same = runs[hue + 1].colour == table_colour(emphasis, luma << 4 | hue);
        if (!same) continue;
        if (found >= 0) {
            fault = where + " matches more than one emphasis and luma";
            return -1;
        }
        found = stripe;
    }
    if (found < 0) fault = where + " shows no emphasis and luma of the palette in hue order";
    return found;
}

// Every pair once, each in five whole lines; with in_order the stripes run
// emphasis 0-7, luma 0-3 within each (full_palette.nes). The picture holds
// exactly the colours of the stripes and the borders.
std::string palette_fault(const Picture& picture, bool in_order) {
    std::string fault;
    std::set<int> seen;
    std::set<uint32_t> expected_colours;
    for (int stripe = 0; stripe < stripe_count; ++stripe) {
        const int top = stripe_first_line + stripe * stripe_lines;
        int pair = -1;
        for (int y = top + 1; y < top + stripe_lines; ++y) {
            const int line_pair = stripe_of_line(picture, y, fault);
            if (line_pair < 0) return fault;
            if (pair >= 0 && line_pair != pair) return "line " + std::to_string(y) + " leaves its stripe";
            pair = line_pair;
        }
        if (in_order && pair != stripe)
            return "stripe " + std::to_string(stripe) + " shows emphasis " + std::to_string(pair / 4) + " luma " +
                   std::to_string(pair % 4);
        if (!seen.insert(pair).second) return "emphasis and luma " + std::to_string(pair) + " show twice";
    }
    for (unsigned emphasis = 0; emphasis < 8; ++emphasis) {
        expected_colours.insert(table_colour(emphasis, 0x0F));
        for (unsigned value = 0; value < 64; ++value)
            if ((value & 0x0F) < hues) expected_colours.insert(table_colour(emphasis, value));
    }
    const std::set<uint32_t> colours(picture.pixels.begin(), picture.pixels.end());
    if (colours != expected_colours)
        return std::to_string(colours.size()) + " distinct colours, expected the " +
               std::to_string(expected_colours.size()) + " of the palette's stripes and borders";
    return "";
}

enum class Feature { scanline_no_stars, palette_stripes_in_order, palette_stripes };

struct VisualCase {
    const char* rom;
    unsigned alignment;  // clock alignment at power-on
    Feature feature;
};

// The pictures are settled well before frame 56; the eight frames after it
// cover the scanline program's four-frame rhythm twice.
constexpr int settle_frames = 56;
constexpr int checked_frames = 8;

const VisualCase visual_cases[] = {
    {"scanline/scanline.nes", 0, Feature::scanline_no_stars},
    {"scanline/scanline.nes", 1, Feature::scanline_no_stars},
    {"scanline/scanline.nes", 2, Feature::scanline_no_stars},
    {"scanline/scanline.nes", 3, Feature::scanline_no_stars},
    {"full_palette/full_palette.nes", 0, Feature::palette_stripes_in_order},
    {"full_palette/full_palette_smooth.nes", 0, Feature::palette_stripes},
};

std::string case_name(const VisualCase& c) {
    std::string name;
    for (const char* p = std::strrchr(c.rom, '/') + 1; *p && *p != '.'; ++p) name += *p;
    return name + "_alignment" + std::to_string(c.alignment);
}

// Decodes the files independently: the decoder's report of each file, and
// its pixels.
std::vector<std::string> decode_independently(const std::vector<std::string>& pngs, std::vector<Picture>& out) {
    const std::vector<std::string> reports = png_decode_independently(pngs);
    out.clear();
    for (const std::string& png : pngs) {
        const std::vector<uint8_t> bytes = png_decoded_rgb(png);
        Picture& picture = out.emplace_back();
        for (size_t i = 0; i + 2 < bytes.size(); i += 3)
            picture.pixels.push_back(uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2]);
    }
    return reports;
}

std::vector<uint32_t> frame_colours() {
    const uint32_t* frame = machine_frame_rgb();
    std::vector<uint32_t> colours(frame, frame + width * height);
    for (uint32_t& colour : colours) colour &= 0xFFFFFF;
    return colours;
}

// Names the row in gtest's messages instead of dumping its bytes.
void PrintTo(const VisualCase& c, std::ostream* out) { *out << c.rom << " at alignment " << c.alignment; }

class VisualCartridge : public testing::TestWithParam<VisualCase> {};

TEST_P(VisualCartridge, ShowsTheDescribedPicture) {
    SKIP_WITHOUT_TEST_CARTRIDGES();
    const VisualCase& c = GetParam();
    PictureCartridge cartridge;
    std::string error;
    ASSERT_TRUE(picture_cartridge_start(c.rom, c.alignment, cartridge, error)) << error;
    for (int frame = 0; frame < settle_frames; ++frame) picture_cartridge_run_frame(cartridge);

    std::vector<std::string> pngs;
    std::vector<std::vector<uint32_t>> frames;
    for (int frame = 0; frame < checked_frames; ++frame) {
        picture_cartridge_run_frame(cartridge);
        pngs.push_back(std::string(PICTURE_OUTPUT_DIR) + "/" + case_name(c) + "_frame" + std::to_string(frame) +
                       ".png");
        ASSERT_TRUE(png_write_file(pngs.back().c_str(), machine_frame_rgb(), width, height));
        frames.push_back(frame_colours());
    }
    std::vector<Picture> pictures;
    const std::vector<std::string> reports = decode_independently(pngs, pictures);
    ASSERT_EQ(reports.size(), pngs.size()) << (reports.empty() ? "" : reports.front());
    for (size_t i = 0; i < pngs.size(); ++i) {
        ASSERT_EQ(reports[i], "size 256 240\nfile 184638\nidat 184581\nblocks 65535:0 65535:0 53490:1\n");
        ASSERT_TRUE(pictures[i].pixels == frames[i]) << pngs[i] << " decodes to other pixels than the frame's";
    }

    if (c.feature == Feature::scanline_no_stars) {
        EXPECT_EQ(scanline_fault(pictures), "") << pngs.front();
        return;
    }
    for (size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(palette_fault(pictures[i], c.feature == Feature::palette_stripes_in_order), "") << pngs[i];
}

INSTANTIATE_TEST_SUITE_P(Shared, VisualCartridge, testing::ValuesIn(visual_cases),
                         [](const testing::TestParamInfo<VisualCase>& info) { return case_name(info.param); });

// The picture's own palette indices: eight emphasis settings, each with the
// 56 values of hues 0-13 and the black of the border.
TEST(FullPalette, ShowsEveryValueWithEveryEmphasis) {
    SKIP_WITHOUT_TEST_CARTRIDGES();
    PictureCartridge cartridge;
    std::string error;
    ASSERT_TRUE(picture_cartridge_start("full_palette/full_palette.nes", 0, cartridge, error)) << error;
    for (int frame = 0; frame < 60; ++frame) picture_cartridge_run_frame(cartridge);
    const uint16_t* indices = machine_frame_indices();
    const std::set<uint16_t> values(indices, indices + width * height);
    std::set<uint16_t> expected;
    for (uint16_t emphasis = 0; emphasis < 8; ++emphasis) {
        expected.insert(uint16_t(emphasis << 6 | 0x0F));
        for (uint16_t value = 0; value < 64; ++value)
            if ((value & 0x0F) < hues) expected.insert(uint16_t(emphasis << 6 | value));
    }
    EXPECT_EQ(expected.size(), 456u);
    EXPECT_TRUE(values == expected) << values.size() << " distinct values";
}

}  // namespace
