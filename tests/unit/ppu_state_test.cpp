// The PPU's save blocks, text dump and hash.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "ppu_fixture.h"
#include "records/state_fields.h"

namespace {

using PpuStateBlocks = PpuMachine;

// Captures the dump in memory by handing the writer a stream from open_memstream, which allocates
// the buffer and leaves the caller to free it.
std::string state_text() {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    ppu_state_text(out);
    // The buffer pointer and size are only settled once the stream is flushed or closed, so this
    // must come before the copy.
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// Returns the whole line for a key without its newline, or an empty string if the key is absent.
// The key must follow a newline, which is why callers put one in front of the dump, and the space
// after it keeps ppu.oam from matching ppu.oam2.
std::string text_line(const std::string& text, const std::string& key) {
    const size_t at = text.find("\n" + key + " ");
    if (at == std::string::npos) return "";
    const size_t end = text.find('\n', at + 1);
    return text.substr(at + 1, end - at - 1);
}

TEST_F(PpuStateBlocks, FreshDumpShowsOddFrameAndClearedSecondaryOam) {
    const std::string text = "\n" + state_text();
    EXPECT_EQ(text_line(text, "ppu.odd_frame"), "ppu.odd_frame 01");
    EXPECT_EQ(text_line(text, "ppu.oam2"), "ppu.oam2 " + std::string(64, 'F'));
    // The extra one is the newline put in front of the dump.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 109 + 1);
    ppu.scanline = 240;
    // Fields are dumped in memory order, low byte first, so 240 (0x00F0) reads F000.
    EXPECT_EQ(text_line("\n" + state_text(), "ppu.scanline"), "ppu.scanline F000");
    // Eight 8-byte deadlines: a blank before byte 32 as well.
    const std::string deadlines = text_line("\n" + state_text(), "ppu.io_decay_deadline");
    // 64 bytes make 128 hex digits, split by a blank after the first 32 bytes.
    EXPECT_EQ(deadlines.size(), std::string("ppu.io_decay_deadline").size() + 1 + 64 + 1 + 64);
    EXPECT_EQ(deadlines[std::string("ppu.io_decay_deadline").size() + 1 + 64], ' ');
}

TEST_F(PpuStateBlocks, HashCoversTheNamedFieldsOnly) {
    const uint64_t h = ppu_state_hash(7);
    ppu.oam[10] ^= 0xFF;  // OAM, palette and CIRAM are the memory hash's
    ppu.palette[3] ^= 0x3F;
    ppu.ciram[100] ^= 0xFF;
    EXPECT_EQ(ppu_state_hash(7), h);
    ppu.color[3] ^= 1;
    EXPECT_NE(ppu_state_hash(7), h);
    // The argument feeds the hash as well, so equal states hash differently under 7 and 8.
    EXPECT_NE(ppu_state_hash(8), ppu_state_hash(7));
}

TEST_F(PpuStateBlocks, RoundTripRestoresTheRecordAndTheMachineRunsOnIdentically) {
    write_reg(0x2001, 0x1E);
    run_frames(2);
    // Stops in the middle of a visible line, so the blocks are taken with rendering work in
    // progress and not at a frame boundary.
    run_until(120, 200);
    std::vector<uint8_t> block(ppu_state_block_size);
    ppu_state_block_save(block.data());
    std::vector<uint8_t> picture(ppu_picture_block_size), lines(ppu_lines_block_size), mask(ppu_mask_block_size);
    ppu_picture_block_save(picture.data());
    ppu_lines_block_save(lines.data());
    ppu_mask_block_save(mask.data());
    const PpuState saved = ppu;

    run_frames(1);
    // Shows that the extra frame really changed the record; otherwise the match after loading
    // would prove nothing.
    EXPECT_NE(std::memcmp(&ppu, &saved, sizeof ppu), 0);
    ASSERT_TRUE(ppu_state_block_load(block.data(), block.size(), true));
    ASSERT_TRUE(ppu_picture_block_load(picture.data(), picture.size(), true));
    ASSERT_TRUE(ppu_lines_block_load(lines.data(), lines.size(), true));
    ASSERT_TRUE(ppu_mask_block_load(mask.data(), mask.size(), true));
    EXPECT_EQ(std::memcmp(&ppu, &saved, sizeof ppu), 0);
    // The fast class lives outside PpuState and is not restored with it. Loading resets it, since
    // a class worked out for the replaced state may not suit the loaded one.
    EXPECT_EQ(ppu_fast_class, ppu_class_unclassified);
}

// One corruption of a good block. The offset comes from offsetof, so this relies on the block
// having the same layout as PpuState.
struct BadField {
    const char* name;
    size_t offset;
    uint8_t value;  // low byte written at the offset (16-bit fields get a high byte of 0x01 when wide)
    bool wide;
};

// Fields that later index buffers or tables: a block holding one out of
// range is refused whole and the live state stays as it was.
TEST_F(PpuStateBlocks, RefusesIndexFieldsOutOfRange) {
    // Each value is the first one past its field's range. The wide ones combine with the 0x01 high
    // byte: 0x0138 is 312 and 0x0155 is 341, where the last valid values are 311 and 340.
    const BadField cases[] = {
        {"scanline", offsetof(PpuState, scanline), 0x38, true},  // 312
        {"dot", offsetof(PpuState, dot), 0x55, true},            // 341
        {"oam2_addr", offsetof(PpuState, oam2_addr), 32, false},
        {"oamc_index", offsetof(PpuState, oamc_index), 33, false},
        {"eval_tick", offsetof(PpuState, eval_tick), 4, false},
        {"fine_x", offsetof(PpuState, fine_x), 8, false},
        {"emphasis", offsetof(PpuState, emphasis), 8, false},
        {"render_count", offsetof(PpuState, render_count), 6, false},
        {"color", offsetof(PpuState, color) + 2, 0x40, false},
        {"palette", offsetof(PpuState, palette) + 31, 0x40, false},
    };
    run_frames(1);
    std::vector<uint8_t> good(ppu_state_block_size);
    ppu_state_block_save(good.data());
    const PpuState live = ppu;
    for (const BadField& c : cases) {
        // Starts from the good block each time, so a refusal can only come from the one field
        // changed.
        std::vector<uint8_t> bad = good;
        bad[c.offset] = c.value;
        if (c.wide) bad[c.offset + 1] = 0x01;
        EXPECT_FALSE(ppu_state_block_load(bad.data(), bad.size(), true)) << c.name;
        // The load must check everything before it copies anything; a partial copy would show up
        // here.
        EXPECT_EQ(std::memcmp(&ppu, &live, sizeof ppu), 0) << c.name;
    }
    EXPECT_FALSE(ppu_state_block_load(good.data(), good.size() - 1, true));
    EXPECT_FALSE(ppu_state_block_load(nullptr, good.size(), true));
    // The unmodified block passes, so the refusals above come from the changed field, the short
    // size or the null pointer.
    EXPECT_TRUE(ppu_state_block_load(good.data(), good.size(), false));

    std::vector<uint8_t> picture(ppu_picture_block_size, 0);
    // Pixels are 16 bits wide, low byte first, so this odd offset is the high byte of pixel 1000.
    // The largest pixel accepted is 511.
    picture[2 * 1000 + 1] = 0x02;  // pixel 1000 = 512
    EXPECT_FALSE(ppu_picture_block_load(picture.data(), picture.size(), true));
    picture[2 * 1000 + 1] = 0x01;  // 256 | 0 is fine
    EXPECT_TRUE(ppu_picture_block_load(picture.data(), picture.size(), false));
}

TEST_F(PpuStateBlocks, ApplyFalseOnlyChecks) {
    std::vector<uint8_t> block(ppu_state_block_size);
    ppu_state_block_save(block.data());
    // Makes the block differ from the live state while staying valid, so an accidental copy could
    // not go unnoticed.
    block[offsetof(PpuState, v)] ^= 0x55;
    const PpuState live = ppu;
    EXPECT_TRUE(ppu_state_block_load(block.data(), block.size(), false));
    EXPECT_EQ(std::memcmp(&ppu, &live, sizeof ppu), 0);
}

// Whatever an accepted block holds, the machine runs on without reading or
// writing outside its buffers (the sanitizer build checks the accesses).
TEST_F(PpuStateBlocks, AcceptedRandomBlocksRunSafely) {
    // The fixed seed repeats the same blocks on every run, so a failing round can be reproduced.
    std::mt19937 rng(99);
    for (int round = 0; round < 8; ++round) {
        std::vector<uint8_t> block(ppu_state_block_size);
        for (uint8_t& byte : block) byte = uint8_t(rng());
        PpuState s;
        std::memcpy(&s, block.data(), sizeof s);
        // Brings the checked fields into range, by modulo where the count is not a power of two
        // and by mask elsewhere; all other fields stay random.
        s.scanline = uint16_t(s.scanline % 312);
        s.dot = uint16_t(s.dot % 341);
        s.oam2_addr &= 31;
        s.oamc_index = uint8_t(s.oamc_index % 33);
        s.eval_tick &= 3;
        s.fine_x &= 7;
        s.emphasis &= 7;
        s.render_count = uint8_t(s.render_count % 6);
        for (uint8_t& c : s.color) c &= 0x3F;
        for (uint8_t& p : s.palette) p &= 0x3F;
        std::memcpy(block.data(), &s, sizeof s);
        ASSERT_TRUE(ppu_state_block_load(block.data(), block.size(), true)) << round;
        // A little more than one NTSC frame, which is 341 * 262 / 3, or about 29781 CPU cycles.
        for (int cycle = 0; cycle < 30000; ++cycle) idle_cycle();
        for (uint16_t pixel : ppu_picture.pixels) ASSERT_LE(pixel, 511);
    }
}

}  // namespace
