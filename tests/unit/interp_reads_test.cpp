// The interpreter reads CPU RAM and plain PRG ROM itself and takes an
// instruction's operands straight from its ROM page; a trace sends every
// read through the bus decode instead. Tracing must change nothing but the
// trace, so each run here goes once traced and once untraced and must leave
// the same machine.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "cartridge/fds_hle.h"
#include "core/cpu.h"
#include "fds_test_disk.h"
#include "records/clock_bus_state.h"
#include "records/evring.h"
#include "state_test_support.h"
#include "test_machine.h"

namespace {

uint64_t fnv1a(const void* data, size_t size, uint64_t hash) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    return hash;
}

// The CPU's registers and the bus record (data buses, cycle count, RAM).
uint64_t cpu_and_bus_hash() {
    const uint64_t hash = fnv1a(&cpu, sizeof cpu, 0xCBF29CE484222325ull);
    return fnv1a(&clock_bus.hw, sizeof clock_bus.hw, hash);
}

// Every pattern whose operands can come from the ROM page, the fallbacks at
// the end of a 4 KB page and for an instruction that runs on into the next,
// with the frame IRQ landing on whatever cycle it meets.
std::vector<uint8_t> pattern_program() {
    std::vector<uint8_t> prg(0x8000, 0xEA);
    auto place = [&prg](uint16_t address, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) prg[address++ - 0x8000] = b;
    };
    place(0x8000, {0x58, 0xA9, 0x00, 0x8D, 0x17, 0x40});  // CLI; LDA #0; STA $4017: frame IRQ on
    place(0x8006, {0xA2, 0x05,                            // loop: LDX #5
                   0xB5, 0x10,                            // LDA $10,X
                   0x9D, 0xFE, 0x02,                      // STA $02FE,X (page cross)
                   0xBD, 0xFE, 0x02,                      // LDA $02FE,X (page cross)
                   0x20, 0xFC, 0x8F,                      // JSR $8FFC
                   0x6C, 0x30, 0x80});                    // JMP ($8030)
    place(0x8020, {0x08, 0x48, 0x68, 0x28,                // PHP; PHA; PLA; PLP
                   0xCA, 0xD0, 0xE1,                      // DEX; BNE $8008
                   0xB1, 0x10, 0xA1, 0x10,                // LDA ($10),Y; LDA ($10,X)
                   0xE6, 0x21, 0x18, 0x90, 0xD6});        // INC $21; CLC; BCC $8006
    place(0x8030, {0x20, 0x80});                          // the JMP's pointer: $8020
    place(0x8FFC, {0xEA, 0xE6, 0x20,                      // NOP; INC $20 ending the page
                   0xAD, 0x00, 0x02,                      // LDA $0200 from $8FFF into $9000
                   0x60});                                // RTS
    place(0xA000, {0xAD, 0x15, 0x40, 0x40});              // IRQ: LDA $4015; RTI
    place(0xFFFA, {0x00, 0x90, 0x00, 0x80, 0x00, 0xA0});
    return prg;
}

std::vector<uint64_t> states_after_each_instruction(const std::vector<uint8_t>& prg, bool traced, int count) {
    test_machine_load(prg);
    cpu_reset_sequence();
    trace_enabled = traced;
    std::vector<uint64_t> states;
    for (int i = 0; i < count; ++i) {
        cpu_interpret_one();
        states.push_back(cpu_and_bus_hash());
    }
    trace_enabled = 0;
    return states;
}

// A frame's hash line without its trace hash.
std::string untraced_hash_line(int64_t frame) {
    std::string line = hash_line(frame);
    const size_t start = line.find(" trace=");
    return line.erase(start, line.find(' ', start + 1) - start);
}

// The frames' hash lines of the machine as it stands, powered on.
std::vector<std::string> run_frame_lines(bool traced, int frames) {
    trace_enabled = traced;
    std::vector<std::string> lines;
    for (int frame = 0; frame < frames; ++frame) {
        cpu_run_frame();
        lines.push_back(untraced_hash_line(frame));
    }
    trace_enabled = 0;
    return lines;
}

std::vector<std::string> frame_lines(const std::vector<uint8_t>& image, bool traced, int frames) {
    if (image.empty() || !cart_load_image(image.data(), image.size())) return {};
    machine_power_on(0);
    return run_frame_lines(traced, frames);
}

// One side: the disk-info block, then varied bytes for the drive to hand over.
std::vector<uint8_t> disk_image() {
    std::vector<uint8_t> side = fds_test::disk_info_block(0);
    const size_t info = side.size();
    side.resize(fds_side_size);
    for (size_t i = info; i < side.size(); ++i) side[i] = uint8_t(i * 7 + (i >> 8) + 1);
    return fds_test::fwnes({side});
}

// A disk program's frames and the event ring's entries, its BIOS's disk-ID
// check watching the first instruction of its NMI handler.
std::vector<std::string> disk_frame_lines(const std::vector<uint8_t>& bios, bool traced, int frames) {
    const std::vector<uint8_t> image = disk_image();
    if (bios.size() < 6 || !cart_load_disk_system(bios.data(), bios.size(), image.data(), image.size(), nullptr))
        return {};
    machine_power_on(0);
    fds_hle.check_address = uint16_t(bios[bios.size() - 6] | bios[bios.size() - 5] << 8);
    std::vector<std::string> lines = run_frame_lines(traced, frames);
    const std::vector<std::string> events = fds_test::ring_entries();
    lines.insert(lines.end(), events.begin(), events.end());
    return lines;
}

}  // namespace

TEST(InterpreterReads, EveryInstructionLeavesTheMachineAsTheDecodedReadsDo) {
    const std::vector<uint8_t> prg = pattern_program();
    const int count = 12000;  // past the first frame IRQ
    const std::vector<uint64_t> traced = states_after_each_instruction(prg, true, count);
    const std::vector<uint64_t> untraced = states_after_each_instruction(prg, false, count);
    ASSERT_EQ(untraced.size(), traced.size());
    for (int i = 0; i < count; ++i) ASSERT_EQ(untraced[size_t(i)], traced[size_t(i)]) << "instruction " << i;
    EXPECT_GT(clock_bus.hw.cycles, 29830u);
}

// Whole programs, on a plain board and on boards that watch PRG reads or
// the PPU bus.
TEST(InterpreterReads, ProgramsRunTheSameFramesTracedAndUntraced) {
    for (const char* name : {"state_frames.nes", "state_mmc2.nes", "state_mmc5.nes"}) {
        const std::vector<uint8_t> image = read_test_program(name);
        const std::vector<std::string> traced = frame_lines(image, true, 40);
        ASSERT_EQ(traced.size(), 40u) << name;
        EXPECT_EQ(frame_lines(image, false, 40), traced) << name;
    }
}

// The disk system's programs run from its RAM ($6000-$7FFF read through the
// adapter, $8000-$DFFF through the PRG map) and its BIOS ROM, which the
// interpreter reads itself but where the disk-ID check watches.
TEST(InterpreterReads, DiskProgramsRunTheSameFramesTracedAndUntraced) {
    for (const char* name : {"lag_disk_quiet.bin", "lag_disk_poll.bin"}) {
        const std::vector<uint8_t> bios = read_test_program(name);
        const std::vector<std::string> traced = disk_frame_lines(bios, true, 30);
        ASSERT_GT(traced.size(), 30u) << name;
        EXPECT_EQ(disk_frame_lines(bios, false, 30), traced) << name;
        EXPECT_GT(evring_kind_total(ring_fds_idreq), 20u) << name;
    }
}
