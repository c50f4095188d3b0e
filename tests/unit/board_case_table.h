// A table row of board cases: an image of stamped pages, the register
// writes, and the PRG pages, CHR pages and mirroring expected after them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "cart_test_image.h"
#include "core/bus.h"
#include "core/clock.h"

struct Write {
    uint16_t address;
    uint8_t value;
};

struct BoardCase {
    const char* name;
    TestImage image;
    std::vector<Write> writes;
    std::optional<std::array<int, 8>> prg = std::nullopt;  // 4 KB page stamps per CPU slot
    std::optional<std::array<int, 8>> chr = std::nullopt;  // 1 KB page stamps (CHR ROM) or map pages (CHR-RAM)
    int mirroring = -1;
};

inline TestImage board(uint16_t mapper, uint32_t prg_kb, uint32_t chr_kb, uint8_t submapper = 0) {
    TestImage t;
    t.mapper = mapper;
    t.prg_bytes = prg_kb * 1024;
    t.chr_bytes = chr_kb * 1024;
    t.submapper = submapper;
    t.nes2 = true;
    if (!chr_kb) t.chr_ram_shift = 7;
    return t;
}

inline TestImage ines_board(uint16_t mapper, uint32_t prg_kb, uint32_t chr_kb) {
    TestImage t = board(mapper, prg_kb, chr_kb);
    t.nes2 = false;
    return t;
}

inline void load_and_power_on(const TestImage& t) {
    const std::vector<uint8_t> image = build_image(t);
    char message[200] = "";
    ASSERT_TRUE(cart_load_image(image.data(), image.size(), message, sizeof message)) << message;
    machine_power_on(0);
}

// Powers on a NES 2.0 board image of the given sizes (no CHR size: CHR-RAM)
// a little way into the run, so the first register write lands on an
// ordinary cycle.
inline void power_on_board(uint16_t mapper, uint32_t prg_kb, uint32_t chr_kb, uint8_t submapper = 0,
                           uint8_t prg_ram_shift = 7) {
    TestImage t = board(mapper, prg_kb, chr_kb, submapper);
    t.prg_ram_shift = prg_ram_shift;
    load_and_power_on(t);
    clock_bus.hw.cycles = 1000;
}

inline void run_case(const BoardCase& c) {
    SCOPED_TRACE(c.name);
    load_and_power_on(c.image);
    for (const Write& w : c.writes) {
        clock_bus.hw.cycles += 2;
        bus_write(w.address, w.value);
    }
    if (c.prg) {
        EXPECT_EQ(prg_pages(), *c.prg);
    }
    if (c.chr) {
        EXPECT_EQ(cart.chr_is_ram ? chr_map_pages() : chr_pages(), *c.chr);
    }
    if (c.mirroring >= 0) {
        EXPECT_EQ(cart.mirroring, c.mirroring);
    }
}
