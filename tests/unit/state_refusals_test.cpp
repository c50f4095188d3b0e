// Bad save-state images: each gets its message and changes nothing.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "records/cart.h"
#include "runtime/cyc_state.h"
#include "state_test_support.h"

namespace {

// Starts from one valid image, spoils it in one way per row, and checks both the refusal message
// and that the machine kept its fingerprint. RawBytes damages the byte string itself, by cutting,
// extending or overwriting it. CraftedImages parses the image, lets a small function edit the
// header or a section, and joins it again, so the framing stays sound and the load gets as far as
// the rule under test. The last test shows the largest section count that still loads.
class StateRefusals : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(power_on_frame_program());
        for (int i = 0; i < 5; ++i) cpu_run_frame();
        good = save_image();
        ASSERT_FALSE(good.empty());
        // The machine moves on, so a load that changed anything shows.
        for (int i = 0; i < 3; ++i) cpu_run_frame();
    }
    void TearDown() override { trace_enabled = 0; }
    std::vector<uint8_t> good;
};

using Craft = std::function<void(ParsedImage&)>;

// The function edits a freshly parsed copy of the good image in place; message is the exact text
// the load must give.
struct CraftCase {
    const char* what;
    Craft craft;
    const char* message;
};

// Many rows share these texts, which are compared in full, so a change of wording in the loader
// has to be made here too.
const char* const mismatch = "save state sections do not match this machine";
const char* const region = "save state has incompatible region or invalid clock phase";
const char* const budget = "invalid CPU budget enhancement state";
const char* const zapper = "invalid Zapper state";

// Offsets inside the records the sections carry.
constexpr size_t cart_prg_map = offsetof(CartDescriptor, prg_map);
// Map entries are written as 32-bit values, so an offset of +28 is entry 7 and +4 is entry 1.
constexpr size_t cart_chr_map = offsetof(CartDescriptor, chr_map);

// Growing a section appends zero bytes. The tag must be present, because the result of find is
// used unchecked.
void set_length_of(ParsedImage& p, const char* tag, size_t length) { p.find(tag)->data.resize(length); }

// A craft that writes one field of a section's record.
template <typename T>
Craft set_in(const char* tag, size_t offset, T value) {
    // Captures by value, because the function runs after set_in has returned. T is named by the
    // caller and sets how many bytes are written; a bare literal would be taken as an int and
    // overwrite the neighbouring fields as well.
    return [=](ParsedImage& p) { poke_field<T>(p.find(tag)->data, offset, value); };
}
template <typename T>
Craft in_cart(size_t offset, T value) {
    return set_in<T>("CART", offset, value);
}

}  // namespace

TEST_F(StateRefusals, RawBytes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        const char* message;
    };
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<uint8_t> garbage(good.size());
    // As long as the good image, so length cannot be the reason for the refusal. The first byte is
    // 7 and not the 'C' of the magic.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 131 + 7);
    std::vector<uint8_t> no_end = good;
    // A section head is a 4-byte tag and a 4-byte length. END has no data, so removing 8 bytes
    // takes away exactly that section.
    no_end.resize(good.size() - 8);
    std::vector<uint8_t> huge_length = good;  // the first section claims more bytes than there are
    // The header takes 32 bytes and the first tag 4, so the first length is at 36. Its data starts
    // at 40, and 40 + 0xFFFFFFF0 wraps to 24 in 32 bits, so a bounds check done by such an
    // addition would let it pass.
    poke_field<uint32_t>(huge_length, 36, 0xFFFFFFF0u);
    // The cuts fall at different places. 31 bytes is one short of a header, and 32 is a complete
    // header with no sections. 36 ends between the first tag and its length. At 1000 the cut is
    // inside HW: CPU's 20 bytes end at 60, and HW's data runs from 68 to 2140.
    const Case cases[] = {
        {"empty", {}, "not a save state"},
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 31), "not a save state"},
        {"garbage", garbage, "not a save state"},
        {"the header alone", std::vector<uint8_t>(good.begin(), good.begin() + 32), "truncated save state"},
        {"cut inside a section head", std::vector<uint8_t>(good.begin(), good.begin() + 36), "truncated save state"},
        {"cut inside a section", std::vector<uint8_t>(good.begin(), good.begin() + 1000), "truncated save state"},
        {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1), "truncated save state"},
        {"without END", no_end, "truncated save state"},
        {"a section longer than the image", huge_length, "truncated save state"},
        {"a byte after END", trailing, "trailing bytes after the save state"},
    };
    // Taken once for all rows. This works because no refusal may change the machine; a row that
    // did would make the rows after it fail too.
    const MachineFingerprint before = MachineFingerprint::take();
    for (const Case& c : cases) {
        EXPECT_EQ(load_image(c.image), c.message) << c.what;
        EXPECT_TRUE(MachineFingerprint::take() == before) << c.what;
    }
}

TEST_F(StateRefusals, CraftedImages) {
    // Where a rule has a limit, the rows tend to sit right next to it: versions 0 and 5 lie on
    // either side of 1 to 4, while 2071 and 133721 are one byte off the sizes of HW and CART. An
    // XOR with 1 always gives a different value, whatever the field holds. Map rows name an offset
    // at or past the end of the memory, such as 0x20000 for 128 KB of PRG-RAM.
    const CraftCase cases[] = {
        // Header
        {"version 0", [](ParsedImage& p) { p.header.version = 0; }, "save state of another version"},
        {"version 5", [](ParsedImage& p) { p.header.version = 5; }, "save state of another version"},
        {"another PRG ROM", [](ParsedImage& p) { p.header.prg_hash ^= 1; }, "save state of another program"},
        {"another build word", [](ParsedImage& p) { p.header.build_word ^= 1; }, "save state of another program"},
        {"another program name", [](ParsedImage& p) { p.header.program_crc ^= 1; }, "save state of another program"},
        {"another layout", [](ParsedImage& p) { p.header.layout_hash ^= 1; }, "save state of another build"},
        // Section walk
        {"256 sections before END",
         [](ParsedImage& p) {
             while (p.sections.size() < 257) p.add("ZZZZ", {});
         },
         "truncated save state"},
        // Sections every machine carries
        {"no CPU", [](ParsedImage& p) { p.remove("CPU "); }, mismatch},
        {"only END", [](ParsedImage& p) { p.sections.erase(p.sections.begin(), p.sections.end() - 1); }, mismatch},
        {"short HW", [](ParsedImage& p) { set_length_of(p, "HW  ", 2071); }, mismatch},
        {"long CART", [](ParsedImage& p) { set_length_of(p, "CART", 133721); }, mismatch},
        {"no AOUT", [](ParsedImage& p) { p.remove("AOUT"); }, mismatch},
        {"short AOUT", [](ParsedImage& p) { set_length_of(p, "AOUT", 100); }, mismatch},
        {"short APU", [](ParsedImage& p) { set_length_of(p, "APU ", 131); }, mismatch},
        {"no PICB", [](ParsedImage& p) { p.remove("PICB"); }, mismatch},
        {"short TRAC", [](ParsedImage& p) { set_length_of(p, "TRAC", 8); }, mismatch},
        {"no CHRR on a CHR-RAM cartridge", [](ParsedImage& p) { p.remove("CHRR"); }, mismatch},
        {"short CHRR", [](ParsedImage& p) { set_length_of(p, "CHRR", 4096); }, mismatch},
        {"a flag byte of 2", [](ParsedImage& p) { p.find("CPU ")->data[6] = 2; }, mismatch},
        {"an APU half-cycle flag of 255", [](ParsedImage& p) { p.find("APU ")->data[0] = 255; }, mismatch},
        // The cartridge record against the cartridge that runs
        {"another PRG ROM size", in_cart<uint32_t>(offsetof(CartDescriptor, prg_rom_size), 0x10000), mismatch},
        {"another CHR-RAM offset", in_cart<uint32_t>(offsetof(CartDescriptor, chr_ram_offset), 0x2000), mismatch},
        {"another PRG-RAM size", in_cart<uint32_t>(offsetof(CartDescriptor, prg_ram_size), 131072), mismatch},
        {"another board", in_cart<uint16_t>(offsetof(CartDescriptor, board), 4), mismatch},
        {"a PRG map entry past the ROM", in_cart<uint32_t>(cart_prg_map + 4, 0x8000), mismatch},
        {"a PRG-RAM map entry past 128 KB", in_cart<uint32_t>(cart_prg_map, prg_map_ram_bit | 0x20000), mismatch},
        {"a CHR map entry past the CHR-RAM", in_cart<uint32_t>(cart_chr_map + 28, 0x2000), mismatch},
        {"a PRG-RAM window past 128 KB", in_cart<uint32_t>(offsetof(CartDescriptor, prg_ram_window), 0x20000),
         mismatch},
        {"a mirroring mode above 3", in_cart<uint8_t>(offsetof(CartDescriptor, mirroring), 4), mismatch},
        // Clock and PPU position, for every version
        {"master-clock tick 17", [](ParsedImage& p) { p.find("HW  ")->data[0] = 17; }, region},
        {"clock alignment 4", [](ParsedImage& p) { p.find("HW  ")->data[1] = 4; }, region},
        {"PPU scanline 312", set_in<uint16_t>("PPU ", 0, 312), region},
        {"PPU dot 341", set_in<uint16_t>("PPU ", 2, 341), region},
        {"REGN in a version 2 image", [](ParsedImage& p) { p.add("REGN", std::vector<uint8_t>(8, 0)); }, region},
        // Extra scanlines
        {"no TIME in version 2", [](ParsedImage& p) { p.remove("TIME"); }, budget},
        {"263 extra scanlines", set_in<uint16_t>("TIME", 0, 263), budget},
        {"extra scanlines on NROM", set_in<uint16_t>("TIME", 0, 20), budget},
        {"active without a line", [](ParsedImage& p) { p.find("TIME")->data[4] = 1; }, budget},
        {"a line while not active", set_in<uint16_t>("TIME", 2, 3), budget},
        {"a non-zero padding byte", [](ParsedImage& p) { p.find("TIME")->data[6] = 1; }, budget},
        // Zapper
        {"ZAPP in a version 2 image", [](ParsedImage& p) { p.add("ZAPP", std::vector<uint8_t>(24, 0)); }, zapper},
        {"version 3 without ZAPP", [](ParsedImage& p) { p.header.version = 3; }, zapper},
        {"Zapper on port 3",
         [](ParsedImage& p) {
             // Version 3 is what permits a ZAPP section. Under version 2 the section alone is
             // refused, with the same message, and the port would not be tested.
             p.header.version = 3;
             std::vector<uint8_t> z(24, 0);
             // An aim of -1, -1 is what a detached Zapper has and is valid here, which leaves the
             // port in byte 20 as the only bad field.
             poke_field<int16_t>(z, 16, -1);
             poke_field<int16_t>(z, 18, -1);
             z[20] = 3;
             p.add("ZAPP", z);
         },
         zapper},
        {"Zapper aimed below the picture",
         [](ParsedImage& p) {
             p.header.version = 3;
             std::vector<uint8_t> z(24, 0);
             poke_field<int16_t>(z, 16, 10);
             poke_field<int16_t>(z, 18, 240);
             z[20] = 1;
             p.add("ZAPP", z);
         },
         zapper},
        {"Zapper light for too long",
         [](ParsedImage& p) {
             p.header.version = 3;
             std::vector<uint8_t> z(24, 0);
             // The port and the aim below hold accepted values, so the refusal rests on this
             // 64-bit field alone.
             poke_field<uint64_t>(z, 8, 6821);
             poke_field<int16_t>(z, 16, -1);
             poke_field<int16_t>(z, 18, -1);
             z[20] = 2;
             p.add("ZAPP", z);
         },
         zapper},
        // Outside the machine
        {"a disk program's sections", [](ParsedImage& p) { p.add("FDSH", std::vector<uint8_t>(80, 0)); },
         "save state of a disk program"},
        {"a host section without a host", [](ParsedImage& p) { p.add("HOST", std::vector<uint8_t>(40, 0)); },
         "save state's host section does not match this host"},
    };
    const MachineFingerprint before = MachineFingerprint::take();
    for (const CraftCase& c : cases) {
        // Parsed again for each row, so the edits do not add up.
        ParsedImage p = ParsedImage::of(good);
        c.craft(p);
        EXPECT_EQ(load_image(p.bytes()), c.message) << c.what;
        // Checked apart from the message, since a load could give the right text after already
        // changing something.
        EXPECT_TRUE(MachineFingerprint::take() == before) << c.what;
    }
}

// The accepted side of the limit: 256 sections with END counted, where the crafted row with 257 is
// refused. The empty ZZZZ sections are skipped when read but still count.
TEST_F(StateRefusals, AtMost255SectionsBeforeEnd) {
    ParsedImage p = ParsedImage::of(good);
    while (p.sections.size() < 256) p.add("ZZZZ", {});
    EXPECT_EQ(load_image(p.bytes()), "loaded") << "255 sections and END";
}
