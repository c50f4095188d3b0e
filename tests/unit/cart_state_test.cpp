/*
 * Saves the cartridge state to a flat block, changes either the machine or the block, and loads it
 * back. The load validates the block against the running cartridge first, and its last argument
 * decides whether an accepted block is also applied. The visible PRG pages show whether anything
 * changed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cart_test_image.h"
#include "cartridge/cart_state.h"
#include "core/bus.h"

namespace {

std::vector<uint8_t> saved_block() {
    std::vector<uint8_t> block(cart_block_size);
    cart_block_save(block.data());
    return block;
}

// T sets how many bytes are overwritten, so it must match the field's width. memcpy keeps this
// valid at unaligned offsets.
template <typename T>
void poke(std::vector<uint8_t>& block, size_t offset, T value) {
    std::memcpy(block.data() + offset, &value, sizeof value);
}

}  // namespace

TEST(CartState, BlockRoundTripKeepsTheRunningBuffers) {
    ASSERT_TRUE(load(TestImage{.mapper = 2, .prg_bytes = 131072, .chr_bytes = 0}));
    machine_power_on(0);
    // Address 0x8002 avoids the page stamp in bytes 0 and 1: the ROM holds 0xFF there, so a bus
    // conflict leaves the 3 intact.
    bus_write(0x8002, 3);
    const std::vector<uint8_t> block = saved_block();
    uint8_t* const prg = cart.prg_rom;
    const uint8_t zero_pointer[8] = {};
    EXPECT_EQ(std::memcmp(block.data(), zero_pointer, 8), 0);  // the pointers are written as zero
    EXPECT_EQ(std::memcmp(block.data() + offsetof(CartDescriptor, chr), zero_pointer, 8), 0);

    bus_write(0x8002, 5);
    ASSERT_TRUE(cart_block_load(block.data(), block.size(), false));
    EXPECT_EQ(prg_pages(), pages_16k(5, 7));  // checking alone changes nothing
    ASSERT_TRUE(cart_block_load(block.data(), block.size(), true));
    EXPECT_EQ(prg_pages(), pages_16k(3, 7));
    // The block carries zeros for pointers, so loading must keep the running ones.
    EXPECT_EQ(cart.prg_rom, prg);
}

// Blocks that would send a bank map, a window or an EEPROM index outside
// the running cartridge are refused and change nothing.
TEST(CartState, BlocksOutsideTheRunningCartridgeAreRefused) {
    ASSERT_TRUE(load(TestImage{.mapper = 2, .prg_bytes = 131072, .chr_bytes = 0}));
    machine_power_on(0);
    const std::vector<uint8_t> good = saved_block();
    const struct {
        const char* name;
        size_t offset;
        uint32_t value;
    } damage[] = {
        {"PRG map past the ROM", offsetof(CartDescriptor, prg_map) + 4, 0x20000},
        {"PRG map inside a page", offsetof(CartDescriptor, prg_map), 0x10},
        {"PRG-RAM map past the RAM", offsetof(CartDescriptor, prg_map), prg_map_ram_bit | 0x20000},
        {"CHR map past the CHR-RAM", offsetof(CartDescriptor, chr_map) + 28, 0x2000},
        {"another PRG size", offsetof(CartDescriptor, prg_rom_size), 65536},
        {"another CHR-RAM place", offsetof(CartDescriptor, chr_ram_offset), 4096},
        {"PRG-RAM window", offsetof(CartDescriptor, prg_ram_window), prg_ram_capacity},
        {"EEPROM size", offsetof(CartDescriptor, eeprom_a) + offsetof(SerialEeprom, size), 257},
    };
    for (const auto& d : damage) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> block = good;
        // This field is 16 bits wide; a 32-bit write would also damage what follows it.
        if (d.offset == offsetof(CartDescriptor, eeprom_a) + offsetof(SerialEeprom, size))
            poke(block, d.offset, uint16_t(d.value));
        else
            poke(block, d.offset, d.value);
        EXPECT_FALSE(cart_block_load(block.data(), block.size(), true));
        EXPECT_EQ(prg_pages(), pages_16k(0, 7));
    }
    // An undamaged block that is one byte short.
    EXPECT_FALSE(cart_block_load(good.data(), good.size() - 1, true));
}
