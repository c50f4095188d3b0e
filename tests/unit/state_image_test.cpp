// Save states: an interrupted run resumes with the uninterrupted run's hash
// lines, in memory and through files; the image's header and sections; the
// version rules of the region, the Zapper and the extra scanlines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cartridge/cart_access.h"
#include "core/clock.h"
#include "core/frame_runner.h"
#include "records/cart.h"
#include "runtime/cyc_state.h"
#include "state_test_support.h"

namespace {

// These tests run a frame program, save it to an image and load that image back, then compare hash
// lines, header fields, ring events or live globals. save_image makes the bytes and load_image
// answers "loaded" or the refusal message. In between, ParsedImage splits an image into header and
// sections, so that a test can edit one part and join them again with bytes(). The machine is
// global, so SetUp powers it on anew for each test.
class StateImage : public ::testing::Test {
protected:
    // A session started by an earlier test in this process may have left
    // its host section (the disk's) in place.
    void SetUp() override {
        state_set_host_handlers(nullptr);
        ASSERT_TRUE(power_on_frame_program());
    }
    void TearDown() override {
        trace_enabled = 0;
        // An assertion that ends the region test halfway would otherwise leave PAL requested for
        // the next test.
        machine_request_region(region_ntsc);
    }
};

// The process id keeps test processes that run at the same time out of each other's files.
std::string temporary_path(const char* name) {
    return std::string(::testing::TempDir()) + "/" + name + "-" + std::to_string(getpid());
}

}  // namespace

TEST_F(StateImage, ResumedRunGivesTheUninterruptedHashLines) {
    const std::string path = temporary_path("resume.state");
    std::vector<std::string> lines;
    std::vector<uint8_t> image;
    for (int64_t f = 0; f < 200; ++f) {
        cpu_run_frame();
        lines.push_back(hash_line(f));
        if (f == 100) {
            image = save_image();
            char error[128] = "";
            ASSERT_TRUE(state_save_file(path.c_str(), error, sizeof error)) << error;
        }
    }
    ASSERT_FALSE(image.empty());
    struct Resume {
        const char* how;
        bool from_file;
    } resumes[] = {{"in memory", false}, {"from the file", true}};
    for (const Resume& r : resumes) {
        // A second run that has gone elsewhere meanwhile.
        ASSERT_TRUE(power_on_frame_program());
        // The 37 frames leave other values in the machine, so a field the load failed to replace
        // can show up in the hash lines.
        for (int i = 0; i < 37; ++i) cpu_run_frame();
        char error[128] = "";
        const bool loaded = r.from_file ? state_load_file(path.c_str(), error, sizeof error)
                                        : state_load_memory(image.data(), image.size(), error, sizeof error);
        ASSERT_TRUE(loaded) << r.how << ": " << error;
        EXPECT_EQ(machine_frame_number, 101u) << r.how;
        for (int64_t f = 101; f < 200; ++f) {
            cpu_run_frame();
            // Stops at the first frame that differs, which is the useful one, since later frames
            // build on it.
            ASSERT_EQ(hash_line(f), lines[size_t(f)]) << r.how;
        }
    }
    std::remove(path.c_str());
}

TEST_F(StateImage, HeaderAndSections) {
    for (int i = 0; i < 3; ++i) cpu_run_frame();
    const std::vector<uint8_t> image = save_image();
    ASSERT_GE(image.size(), 32u);
    ParsedImage p = ParsedImage::of(image);
    // The magic fills its eight bytes with no terminator, so the length must be given.
    EXPECT_EQ(std::string(p.header.magic, 8), "CYCSTATE");
    // Version 2 is what a plain NTSC machine writes. An attached Zapper raises it to 3 and a PAL
    // machine to 4, as the tests below show.
    EXPECT_EQ(p.header.version, 2u);
    EXPECT_EQ(p.header.prg_hash, cart_prg_hash());
    EXPECT_EQ(p.header.layout_hash, state_layout_hash());
    // Files written by earlier builds carry this value; a layout change must
    // change it on purpose, never by reordering the section table.
    EXPECT_EQ(state_layout_hash(), 0x36E67330u);
    EXPECT_EQ(p.header.frame, 3u);
    const std::vector<std::string> fixed = {"CPU ", "HW  ", "TIME", "CART", "CHRR", "PPU ", "PICI",
                                            "PICL", "PICB", "APU ", "AOUT", "TRAC"};
    const std::vector<std::string> tags = p.tags();
    // At least END must come after the twelve fixed tags. Without this check the range below could
    // run past the end of a short list.
    ASSERT_GT(tags.size(), fixed.size());
    EXPECT_EQ(std::vector<std::string>(tags.begin(), tags.begin() + long(fixed.size())), fixed);
    // The bound i + 1 stops before the last tag, which must be END. With 13 tags the loop does not
    // run.
    for (size_t i = fixed.size(); i + 1 < tags.size(); ++i) EXPECT_EQ(tags[i], "MOD ") << "only mod states follow";
    EXPECT_EQ(tags.back(), "END ");
    // Exact sizes for ten of the twelve fixed sections; APU and AOUT are not listed.
    const struct {
        const char* tag;
        size_t length;
    } lengths[] = {{"CPU ", 20},     {"HW  ", 2072},  {"TIME", 8},   {"CART", 133720}, {"CHRR", 8192},
                   {"PPU ", 4656},   {"PICI", 122880}, {"PICL", 1440}, {"PICB", 61440}, {"TRAC", 12}};
    for (const auto& l : lengths) {
        ASSERT_NE(p.find(l.tag), nullptr) << l.tag;
        EXPECT_EQ(p.find(l.tag)->data.size(), l.length) << l.tag;
    }
    // The record's two buffer pointers are not saved.
    const std::vector<uint8_t>& cart_bytes = p.find("CART")->data;
    // An address means nothing in another process, so these bytes are zero in the image: 0 to 7
    // for one pointer and 16 to 23 for the other.
    EXPECT_EQ(std::vector<uint8_t>(cart_bytes.begin(), cart_bytes.begin() + 8), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(std::vector<uint8_t>(cart_bytes.begin() + 16, cart_bytes.begin() + 24), std::vector<uint8_t>(8, 0));
}

TEST_F(StateImage, SaveLoadAndRefusalEventsAndTheLoadCount) {
    cpu_run_frame();
    const std::vector<uint8_t> image = save_image();
    RingEvent e;
    // Events are numbered from 0, so the newest one is at total minus one. For ring_state, a is 0
    // for a save, 1 for a load and 2 for a refusal, and c is the image size, or 0 when refused.
    ASSERT_TRUE(evring_get(evring_total() - 1, e));
    EXPECT_EQ(e.kind, ring_state);
    EXPECT_EQ(e.a, 0);
    EXPECT_EQ(e.b, 1u);
    EXPECT_EQ(e.c, uint32_t(image.size()));
    // Compared as a difference, so loads made by earlier tests do not matter.
    const uint32_t loads = state_load_count;
    EXPECT_EQ(load_image(image), "loaded");
    EXPECT_EQ(state_load_count, loads + 1);
    ASSERT_TRUE(evring_get(evring_total() - 1, e));
    EXPECT_EQ(e.a, 1);
    EXPECT_EQ(e.c, uint32_t(image.size()));
    // Three bytes cannot hold the 32-byte header. The refusal logs an event but leaves the load
    // count alone.
    EXPECT_NE(load_image({1, 2, 3}), "loaded");
    EXPECT_EQ(state_load_count, loads + 1);
    ASSERT_TRUE(evring_get(evring_total() - 1, e));
    EXPECT_EQ(e.a, 2);
    EXPECT_EQ(e.c, 0u);
}

TEST_F(StateImage, VersionOneWithoutTheNewerSections) {
    for (int i = 0; i < 2; ++i) cpu_run_frame();
    ParsedImage p = ParsedImage::of(save_image());
    p.header.version = 1;
    // Taken before TIME is removed. Version 1 must not carry the section, while version 2 must, so
    // the same bytes with TIME left in are refused.
    const std::vector<uint8_t> with_time = p.bytes();
    p.remove("TIME");
    EXPECT_EQ(load_image(p.bytes()), "loaded");
    EXPECT_EQ(clock_bus.extra.scanlines, 0);
    EXPECT_EQ(load_image(with_time), "invalid CPU budget enhancement state");
}

TEST_F(StateImage, ZapperImagesAndDetaching) {
    cpu_run_frame();
    const std::vector<uint8_t> without_zapper = save_image();
    // A port other than 0 is enough to make the next save write version 3 with a ZAPP section.
    clock_bus.zapper.port = 1;
    clock_bus.zapper.aim_x = 100;
    clock_bus.zapper.aim_y = 50;
    ParsedImage p = ParsedImage::of(save_image());
    EXPECT_EQ(p.header.version, 3u);
    ASSERT_NE(p.find("ZAPP"), nullptr);
    EXPECT_EQ(p.find("ZAPP")->data.size(), 24u);
    EXPECT_EQ(load_image(p.bytes()), "loaded");
    EXPECT_EQ(clock_bus.zapper.aim_x, 100);
    // This image was saved before the port was set. Loading it has to reset the live Zapper
    // fields, not leave them as they were.
    EXPECT_EQ(load_image(without_zapper), "loaded");
    EXPECT_EQ(clock_bus.zapper.port, 0) << "a version 2 image detaches the Zapper";
    EXPECT_EQ(clock_bus.zapper.aim_x, -1);
}

TEST_F(StateImage, RegionsOnlyLoadIntoTheirOwnMachine) {
    cpu_run_frame();
    const std::vector<uint8_t> ntsc_image = save_image();
    // The region is requested before the power-on, so the frames and the image that follow belong
    // to a PAL machine.
    ASSERT_TRUE(machine_request_region(region_pal));
    ASSERT_TRUE(power_on_frame_program());
    for (int i = 0; i < 2; ++i) cpu_run_frame();
    ParsedImage pal = ParsedImage::of(save_image());
    EXPECT_EQ(pal.header.version, 4u);
    ASSERT_NE(pal.find("REGN"), nullptr);
    EXPECT_EQ(pal.find("REGN")->data[0], 1);
    EXPECT_EQ(load_image(pal.bytes()), "loaded");
    EXPECT_EQ(load_image(ntsc_image), "save state has incompatible region or invalid clock phase");
    ParsedImage pal_as_v2 = pal;
    pal_as_v2.header.version = 2;
    EXPECT_EQ(load_image(pal_as_v2.bytes()), "save state has incompatible region or invalid clock phase");
    // Without REGN the image has the form of an ordinary version 2 save, but a PAL machine must
    // still refuse it.
    pal_as_v2.remove("REGN");
    EXPECT_EQ(load_image(pal_as_v2.bytes()), "save state has incompatible region or invalid clock phase");
    // Back on NTSC, the same bytes that loaded on PAL are refused.
    ASSERT_TRUE(machine_request_region(region_ntsc));
    ASSERT_TRUE(power_on_frame_program());
    EXPECT_EQ(load_image(pal.bytes()), "save state has incompatible region or invalid clock phase");
}

TEST_F(StateImage, SectionLookupRules) {
    cpu_run_frame();
    ParsedImage p = ParsedImage::of(save_image());
    const std::vector<uint8_t> good_cpu = p.find("CPU ")->data;
    // An unknown tag is skipped; a second section of a fixed tag is not read.
    p.add("ZZZZ", std::vector<uint8_t>(5, 0xEE));
    std::vector<uint8_t> other_cpu = good_cpu;
    // Flipping all eight bits guarantees a different value, so cpu.a tells which of the two CPU
    // sections was read. Here the first one counts, unlike mod sections, where the last one does.
    other_cpu[2] ^= 0xFF;  // A
    p.add("CPU ", other_cpu);
    ASSERT_EQ(load_image(p.bytes()), "loaded");
    EXPECT_EQ(cpu.a, good_cpu[2]);
}
