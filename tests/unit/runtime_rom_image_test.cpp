// The runtime's own look at an image: the header parse, the disk-image
// probe, and the identity check against the build.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/rom_image.h"

namespace {

std::vector<uint8_t> ines(uint8_t prg_16k, uint8_t chr_8k, uint8_t flags6 = 0, uint8_t flags7 = 0) {
    std::vector<uint8_t> image(16 + prg_16k * 16384 + chr_8k * 8192, 0);
    std::memcpy(image.data(), "NES\x1A", 4);
    image[4] = prg_16k;
    image[5] = chr_8k;
    image[6] = flags6;
    image[7] = flags7;
    return image;
}

std::vector<uint8_t> disk_info_side(size_t size, bool valid_crc) {
    std::vector<uint8_t> side(size, 0);
    side[0] = 0x01;
    std::memcpy(&side[1], "*NINTENDO-HVC*", 14);
    if (size > 58) {
        const uint16_t crc = disk_block_crc(side.data(), 56);
        side[56] = uint8_t(valid_crc ? crc : crc ^ 1);
        side[57] = uint8_t(crc >> 8);
        side[58] = 2;
    }
    return side;
}

TEST(RomImage, HeaderParseRefusals) {
    NesHeaderInfo header;
    std::vector<uint8_t> image = ines(2, 1, 0x01);
    ASSERT_TRUE(nes_header_parse(image.data(), image.size(), header));
    EXPECT_EQ(header.prg_rom_size, 32768u);
    EXPECT_EQ(header.vertical_mirroring, 1);
    EXPECT_FALSE(nes_header_parse(image.data(), 15, header));
    EXPECT_FALSE(nes_header_parse(image.data(), image.size() - 1, header));  // CHR cut short
    std::vector<uint8_t> wrong = image;
    wrong[3] = 0;
    EXPECT_FALSE(nes_header_parse(wrong.data(), wrong.size(), header));
    std::vector<uint8_t> no_prg = ines(0, 1);
    EXPECT_FALSE(nes_header_parse(no_prg.data(), no_prg.size(), header));
}

TEST(RomImage, DiskProbe) {
    FdsImageInfo info;
    // fwNES: a 16-byte header, then 65500-byte sides.
    std::vector<uint8_t> fwnes(16 + 2 * 65500, 0);
    std::memcpy(fwnes.data(), "FDS\x1A", 4);
    fwnes[4] = 2;
    ASSERT_TRUE(disk_image_probe(fwnes.data(), fwnes.size(), 0, info));
    EXPECT_EQ(info.kind, 1u);
    EXPECT_EQ(info.side_count, 2u);
    EXPECT_EQ(info.size_mismatch, 0u);
    fwnes.push_back(0);
    ASSERT_TRUE(disk_image_probe(fwnes.data(), fwnes.size(), 0, info));
    EXPECT_EQ(info.size_mismatch, 2u);

    // Raw: the disk-info block at the start.
    std::vector<uint8_t> raw = disk_info_side(65500, false);
    ASSERT_TRUE(disk_image_probe(raw.data(), raw.size(), 0, info));
    EXPECT_EQ(info.kind, 2u);
    EXPECT_EQ(info.side_size, 65500u);
    // A stored CRC that matches marks the QD layout even without the name.
    std::vector<uint8_t> qd = disk_info_side(65536, true);
    ASSERT_TRUE(disk_image_probe(qd.data(), qd.size(), 0, info));
    EXPECT_EQ(info.kind, 3u);
    EXPECT_EQ(info.side_size, 65536u);

    // 58 bytes of disk-info are not a side.
    std::vector<uint8_t> tiny = disk_info_side(58, false);
    EXPECT_FALSE(disk_image_probe(tiny.data(), tiny.size(), 0, info));
    EXPECT_EQ(info.status, 2u);
    // Any non-empty file named .qd is a QD image; shorter than a side it has none.
    std::vector<uint8_t> other(70000, 0x42);
    ASSERT_TRUE(disk_image_probe(other.data(), other.size(), disk_probe_qd, info));
    EXPECT_EQ(info.kind, 3u);
    EXPECT_EQ(info.side_count, 1u);
    EXPECT_FALSE(disk_image_probe(other.data(), 1000, disk_probe_qd, info));
    EXPECT_FALSE(disk_image_probe(other.data(), other.size(), 0, info));
    // The fwNES magic is not taken from a file named .qd.
    EXPECT_TRUE(disk_image_probe(fwnes.data(), fwnes.size(), disk_probe_qd, info));
    EXPECT_EQ(info.kind, 3u);
}

TEST(RomImage, QdNames) {
    EXPECT_TRUE(rom_name_is_qd("games/side.qd"));
    EXPECT_TRUE(rom_name_is_qd("SIDE.QD"));
    EXPECT_FALSE(rom_name_is_qd("side.Qd"));
    EXPECT_FALSE(rom_name_is_qd("side.fds"));
    EXPECT_FALSE(rom_name_is_qd("a.qd/side"));
}

// The identity of a build made from `built`, checked against `header`.
IdentityVerdict check(const NesHeaderInfo& built, uint32_t built_v, uint32_t built_t, const NesHeaderInfo& header,
                      bool pal, uint32_t prg_hash = 0x1234) {
    BuildIdentity identity = {};
    identity.expected_header_hash = header_metadata_hash(built, built_v, built_t);
    identity.expected_prg_hash = 0x1234;
    identity.program_name = "game";
    return identity_check(header, pal, prg_hash, identity);
}

TEST(RomImage, IdentityVariants) {
    NesHeaderInfo built = {};
    built.prg_rom_size = 131072;
    built.chr_rom_size = 131072;
    built.mapper = 4;
    built.vertical_mirroring = 1;
    // The NES 2.0 flag and NTSC / multi-region timing do not matter.
    NesHeaderInfo header = built;
    EXPECT_EQ(check(built, 0, 0, header, false), IdentityVerdict::match);
    header.is_nes2 = 1;
    header.timing = 2;
    EXPECT_EQ(check(built, 0, 0, header, false), IdentityVerdict::match);
    EXPECT_EQ(check(built, 1, 2, header, false), IdentityVerdict::match);
    // PAL timing is refused under NTSC before any hash is computed, and an
    // NES 2.0 header declaring NTSC is refused under --region pal.
    header.timing = 1;
    EXPECT_EQ(check(built, 1, 1, header, false), IdentityVerdict::metadata_differs);
    EXPECT_EQ(check(built, 1, 1, header, true), IdentityVerdict::match);
    header.timing = 0;
    EXPECT_EQ(check(built, 1, 0, header, true), IdentityVerdict::metadata_differs);
    // Any field of the fifteen changes the verdict; the PRG hash comes last.
    header = built;
    header.battery = 1;
    EXPECT_EQ(check(built, 0, 0, header, false), IdentityVerdict::metadata_differs);
    EXPECT_EQ(check(built, 0, 0, built, false, 0x9999), IdentityVerdict::prg_differs);
}

TEST(RomImage, Mapper71KeepsItsNes2Flag) {
    NesHeaderInfo built = {};
    built.prg_rom_size = 262144;
    built.mapper = 71;
    built.chr_ram_size = 8192;
    NesHeaderInfo header = built;
    header.is_nes2 = 1;
    EXPECT_EQ(check(built, 0, 0, header, false), IdentityVerdict::metadata_differs);
    EXPECT_EQ(check(built, 1, 0, header, false), IdentityVerdict::match);
    header.is_nes2 = 0;
    EXPECT_EQ(check(built, 0, 0, header, false), IdentityVerdict::match);
    EXPECT_EQ(check(built, 1, 0, header, false), IdentityVerdict::metadata_differs);
}

TEST(RomImage, HeaderHashWordOrder) {
    // FNV-1a 32 over fifteen little-endian words: changing the value of one
    // word by the amount of another must not collide.
    NesHeaderInfo a = {};
    a.prg_rom_size = 32768;
    NesHeaderInfo b = a;
    b.mapper = 1;
    NesHeaderInfo c = a;
    c.submapper = 1;
    EXPECT_NE(header_metadata_hash(a, 0, 0), header_metadata_hash(b, 0, 0));
    EXPECT_NE(header_metadata_hash(b, 0, 0), header_metadata_hash(c, 0, 0));
    EXPECT_NE(header_metadata_hash(a, 0, 0), header_metadata_hash(a, 1, 0));
    // The fifteen words 32768, 0, ... 0 hashed by hand.
    uint32_t h = 0x811C9DC5u;
    for (int word = 0; word < 15; ++word)
        for (int shift = 0; shift < 32; shift += 8) {
            h ^= ((word == 0 ? 32768u : 0u) >> shift) & 0xFF;
            h *= 16777619u;
        }
    EXPECT_EQ(header_metadata_hash(a, 0, 0), h);
}

TEST(RomImage, DiskAdapterRecord) {
    const NesHeaderInfo h = disk_adapter_header();
    EXPECT_EQ(h.prg_rom_size, 8192u);
    EXPECT_EQ(h.prg_ram_size, 32768u);
    EXPECT_EQ(h.chr_ram_size, 8192u);
    EXPECT_EQ(h.mapper, 20);
    EXPECT_EQ(h.vertical_mirroring, 1);
}

}  // namespace
