// A powered-on NROM machine with 8 KB of CHR-RAM for PPU tests, and small
// drivers: whole CPU bus cycles (so the master clock steps the PPU as it
// would under a program) or bare PPU dots.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "machine/machine.h"
#include "records/cart.h"
#include "test_machine.h"
#include "video_audio/palette.h"
#include "video_audio/ppu.h"

class PpuMachine : public ::testing::Test {
protected:
    void SetUp() override { power_on(0, region_ntsc); }
    void TearDown() override {
        machine_request_region(region_ntsc);
        ppu_force_general_path = false;
    }

    void power_on(unsigned alignment, MachineRegion region) {
        machine_request_region(region);
        test_machine_load(test_program({}));
        chr_ram.assign(8192, 0);
        cart.chr = chr_ram.data();
        cart.chr_size = 8192;
        cart.chr_pages_1k = 8;
        cart.chr_is_ram = 1;
        cart.header.chr_ram_size = 8192;
        cart.mirroring = mirroring_vertical;
        for (uint8_t& writable : cart.chr_slot_writable) writable = 1;
        ppu_build_palette();
        machine_power_on(alignment);
        for (uint32_t slot = 0; slot < 8; ++slot) cart.chr_map[slot] = slot << 10;
    }

    // One CPU bus cycle that touches nothing but RAM.
    static void idle_cycle() { cpu_read_cycle(0x0000); }
    static void idle_cycles(int n) {
        for (int i = 0; i < n; ++i) idle_cycle();
    }
    static uint8_t read_reg(uint16_t address) { return cpu_read_cycle(address); }
    static void write_reg(uint16_t address, uint8_t value) { cpu_write_cycle(address, value); }

    // Runs CPU cycles until the PPU has entered the given line and dot.
    static void run_until(unsigned line, unsigned dot) {
        for (int guard = 0; guard < 400000; ++guard) {
            if (ppu.scanline == line && ppu.dot >= dot && ppu.dot < dot + 4) return;
            idle_cycle();
        }
        FAIL() << "the PPU never reached line " << line << " dot " << dot;
    }
    static void run_frames(int frames) {
        for (int f = 0; f < frames; ++f) {
            frame_done = 0;
            while (!frame_done) idle_cycle();
        }
    }

    // Bare PPU dots, without the CPU.
    static void step_dot() {
        ppu_first_half_dot();
        ppu_second_half_dot();
    }

    std::vector<uint8_t> chr_ram;
};
