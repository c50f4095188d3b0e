// A smoke run of every board-table row: an image of the board whose every
// 4 KB PRG page ends in the same small program (so whatever bank a board
// maps at $F000 on power-on runs it), rendering on and NMIs counted. It runs
// 300 frames (fewer under the sanitizers); a state saved half-way and loaded into a machine that has run
// elsewhere meanwhile gives the same hash lines to the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board_case_table.h"
#include "cart_test_image.h"
#include "fds_test_disk.h"
#include "cartridge/board.h"
#include "cartridge/cart_loader.h"
#include "cartridge/cart_state.h"
#include "cartridge/fds.h"
#include "core/bus.h"
#include "machine/machine.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "core/perf_counters.h"
#include "core/ppu_lag.h"
#include "video_audio/ppu.h"
#include "records/trace.h"
#include "runtime/cyc_state.h"

namespace {

#ifdef ICEBRAND_SMOKE_FRAMES
constexpr int run_frames = ICEBRAND_SMOKE_FRAMES;
#else
constexpr int run_frames = 300;
#endif
constexpr int save_frame = run_frames / 2;
constexpr int lag_frames = run_frames / 5;

// At $FF00: NMI on, rendering on, count in $00 forever; the NMI counts in $01.
constexpr uint8_t program[] = {
    0x78, 0xD8, 0xA2, 0xFF, 0x9A,        // sei, cld, ldx #$FF, txs
    0xA9, 0x80, 0x8D, 0x00, 0x20,        // lda #$80, sta $2000
    0xA9, 0x1E, 0x8D, 0x01, 0x20,        // lda #$1E, sta $2001
    0xE6, 0x00, 0x4C, 0x0F, 0xFF,        // loop: inc $00, jmp loop
    0xE6, 0x01, 0x40,                    // nmi: inc $01, rti
    0x40,                                // irq: rti
};
constexpr uint16_t program_at = 0x0F00;  // inside each 4 KB page
constexpr uint8_t vectors[] = {0x14, 0xFF, 0x00, 0xFF, 0x17, 0xFF};

// The poking program: the start above with the frame counter's IRQ off,
// the sprites' patterns from $1000 and interrupts on, then forever a wait of a pseudo-random length (up to
// eleven lines), a pseudo-random byte written to a pseudo-random address of
// $4020-$FFFF (the board's registers and memories, whatever it maps) and a
// status read. Each IRQ the board raises is counted in $03 and writes once
// more (which may acknowledge it). The stream comes from an 8-bit shift
// register in $02; the address goes through $04-$05.
#define SHIFT_STEP 0xA5, 0x02, 0x0A, 0x90, 0x02, 0x49, 0x1D, 0x85, 0x02  // lda $02, asl, bcc +2, eor #$1D, sta $02
// A pseudo-random address's high byte of $40-$FF (cmp #$40, bcs +2,
// ora #$40, sta $05) and low byte that keeps off $4000-$401F (ora #$20,
// sta $04), then a pseudo-random byte written there (ldy #0, sta ($04),y).
#define POKE                                                                                        \
    SHIFT_STEP, 0xC9, 0x40, 0xB0, 0x02, 0x09, 0x40, 0x85, 0x05, SHIFT_STEP, 0x09, 0x20, 0x85, 0x04, \
        SHIFT_STEP, 0xA0, 0x00, 0x91, 0x04
constexpr uint8_t poking_program[] = {
    0x78, 0xD8, 0xA2, 0xFF, 0x9A,  // sei, cld, ldx #$FF, txs
    0xA9, 0x40, 0x8D, 0x17, 0x40,  // lda #$40, sta $4017
    0xA9, 0x88, 0x8D, 0x00, 0x20,  // lda #$88, sta $2000: sprites from $1000, so A12 rises every line
    0xA9, 0x1E, 0x8D, 0x01, 0x20,  // lda #$1E, sta $2001
    0xA9, 0x01, 0x85, 0x02, 0x58,  // lda #$01, sta $02, cli
    SHIFT_STEP,                    // loop ($FF19):
    0xAA, 0xCA, 0xD0, 0xFD,        // tax, wait: dex, bne wait
    POKE,
    0x2C, 0x02, 0x20,  // bit $2002
    0x4C, 0x19, 0xFF,  // jmp loop
    0xE6, 0x01, 0x40,  // nmi ($FF57): inc $01, rti
    0xE6, 0x03,        // irq ($FF5A): inc $03
    POKE,
    0x40,  // rti
};
#undef POKE
#undef SHIFT_STEP
constexpr uint8_t poking_vectors[] = {0x57, 0xFF, 0x00, 0xFF, 0x5A, 0xFF};
static_assert(sizeof poking_program == 0x88);

enum class Program { counting, poking };

void put_program(uint8_t* page, Program which = Program::counting) {
    if (which == Program::poking) {
        std::copy(std::begin(poking_program), std::end(poking_program), page + program_at);
        std::copy(std::begin(poking_vectors), std::end(poking_vectors), page + 0xFFA);
        return;
    }
    std::copy(std::begin(program), std::end(program), page + program_at);
    std::copy(std::begin(vectors), std::end(vectors), page + 0xFFA);
}

// The image of a board: 256 KB of PRG, 128 KB of CHR ROM and 8 KB of
// PRG-RAM, except where the board's header rules ask for other memories.
struct ImageShape {
    uint16_t board;
    uint32_t prg_kb = 256, chr_kb = 128;
    uint8_t submapper = 0, prg_ram_shift = 7, prg_nvram_shift = 0, chr_ram_shift = 0;
    bool four_screen = false;
};

const ImageShape shapes[] = {
    {.board = board_namco175, .submapper = 1},
    {.board = board_cnrom_protected, .prg_kb = 32, .chr_kb = 8, .prg_ram_shift = 0},
    {.board = board_bandai_fcg, .prg_ram_shift = 0, .prg_nvram_shift = 2},     // a 24C02
    {.board = board_lz93d50_24c01, .prg_ram_shift = 0, .prg_nvram_shift = 1},  // a 24C01
    {.board = board_datach, .chr_kb = 0, .prg_ram_shift = 0, .prg_nvram_shift = 1, .chr_ram_shift = 7},
    {.board = board_ba_jump2, .chr_kb = 0, .prg_ram_shift = 0, .prg_nvram_shift = 7, .chr_ram_shift = 7},
    {.board = board_ntdec_2722, .prg_kb = 64, .chr_kb = 8, .prg_ram_shift = 0},
    {.board = board_lrog017, .chr_kb = 32, .chr_ram_shift = 7, .four_screen = true},
    {.board = board_oeka_kids, .prg_kb = 128, .chr_kb = 0, .chr_ram_shift = 9},
    {.board = board_tqrom, .chr_kb = 64, .chr_ram_shift = 7},
};

std::vector<uint8_t> cartridge_image(uint16_t number, Program which) {
    ImageShape shape{.board = number};
    for (const ImageShape& s : shapes)
        if (s.board == number) shape = s;
    TestImage t = board(number, shape.prg_kb, shape.chr_kb, shape.submapper);
    t.prg_ram_shift = shape.prg_ram_shift;
    t.prg_nvram_shift = shape.prg_nvram_shift;
    t.chr_ram_shift = shape.chr_ram_shift;
    t.four_screen = shape.four_screen;
    std::vector<uint8_t> image = build_image(t);
    for (uint32_t page = 0; page < t.prg_bytes / 4096; ++page) put_program(image.data() + 16 + page * 4096, which);
    // Patterns of their own in every CHR page, so that the picture shows
    // which page each fetch read.
    if (which == Program::poking)
        for (uint32_t at = 0; at < t.chr_bytes; ++at) image[16 + t.prg_bytes + at] = uint8_t(at * 29 + (at >> 10) * 71);
    return image;
}

bool power_on(uint16_t number, std::string& error, Program which = Program::counting) {
    char message[256] = "";
    bool loaded;
    if (number == board_fds) {
        std::vector<uint8_t> bios(fds_bios_size, 0xEA);
        put_program(bios.data() + fds_bios_size - 4096, which);
        const std::vector<uint8_t> disk = fds_test::two_sided_image();
        loaded = cart_load_disk_system(bios.data(), bios.size(), disk.data(), disk.size(), nullptr);
    } else {
        const std::vector<uint8_t> image = cartridge_image(number, which);
        loaded = cart_load_image(image.data(), image.size(), message, sizeof message);
    }
    if (!loaded) {
        error = message;
        return false;
    }
    machine_power_on(0);
    trace_enabled = 1;
    return true;
}

std::string hash_line(int frame) {
    CpuSnapshot c;
    cpu_snapshot(c);
    char line[256];
    std::snprintf(line, sizeof line, "%d trace=%016llX mem=%016llX PC=%04X cycles=%llu hw=%016llX", frame,
                  static_cast<unsigned long long>(trace_state.hash),
                  static_cast<unsigned long long>(machine_memory_hash()), c.pc,
                  static_cast<unsigned long long>(machine_cycles()),
                  static_cast<unsigned long long>(machine_state_hash()));
    return line;
}

class BoardSmoke : public testing::TestWithParam<BoardInfo> {};

TEST_P(BoardSmoke, RunsAndResumesFromAState) {
    const BoardInfo& row = GetParam();
    std::string error;
    ASSERT_TRUE(power_on(uint16_t(row.number), error)) << error;
    std::vector<std::string> lines;
    std::vector<uint8_t> saved;
    for (int f = 0; f < run_frames; ++f) {
        cpu_run_frame();
        lines.push_back(hash_line(f));
        if (f != save_frame) continue;
        uint8_t* data = nullptr;
        size_t size = 0;
        char message[128] = "";
        ASSERT_TRUE(state_save_memory(&data, &size, message, sizeof message)) << message;
        saved.assign(data, data + size);
        std::free(data);
    }
    uint8_t nmis = 0;
    ASSERT_TRUE(bus_peek(0x0001, nmis));
    EXPECT_NE(nmis, 0) << "the program never saw an NMI";

    ASSERT_TRUE(power_on(uint16_t(row.number), error)) << error;
    for (int f = 0; f < 9; ++f) cpu_run_frame();
    char message[128] = "";
    ASSERT_TRUE(state_load_memory(saved.data(), saved.size(), message, sizeof message)) << message;
    for (int f = save_frame + 1; f < run_frames; ++f) {
        cpu_run_frame();
        ASSERT_EQ(hash_line(f), lines[size_t(f)]);
    }
    trace_enabled = 0;
}

// Boards that let the PPU lag must leave every frame as stepping it at its
// ticks does, whatever their registers are set to and wherever in the frame
// the writes land: the poking program writes pseudo-random bytes all over
// the board while rendering, and every frame's hash line, picture and
// report counters must agree between a run that may lag and one that may
// not.
class BoardLag : public testing::TestWithParam<BoardInfo> {
protected:
    void TearDown() override { ppu_lag_forbidden = false; }
};

uint64_t bytes_sum(const void* record, size_t size) {
    return trace_byte_sum(static_cast<const uint8_t*>(record), size);
}

// The frames' hash lines with the picture and the performance report's
// counters, which the lag must count as stepping does.
std::vector<std::string> poking_frames(uint16_t number, bool lagging, std::string& error) {
    ppu_lag_forbidden = !lagging;
    hr = {};
    ppu_counters = {};
    std::vector<std::string> lines;
    if (!power_on(number, error, Program::poking)) return lines;
    for (int f = 0; f < lag_frames; ++f) {
        cpu_run_frame();
        char extra[96];
        std::snprintf(extra, sizeof extra, " picture=%016llX hr=%016llX ppuctr=%016llX",
                      static_cast<unsigned long long>(bytes_sum(&ppu_picture, sizeof ppu_picture)),
                      static_cast<unsigned long long>(bytes_sum(&hr, sizeof hr)),
                      static_cast<unsigned long long>(bytes_sum(&ppu_counters, sizeof ppu_counters)));
        lines.push_back(hash_line(f) + extra);
    }
    trace_enabled = 0;
    return lines;
}

TEST_P(BoardLag, LaggingLeavesWhatSteppingLeaves) {
    const BoardInfo& row = GetParam();
    std::string error;
    const std::vector<std::string> stepped = poking_frames(uint16_t(row.number), false, error);
    ASSERT_EQ(stepped.size(), size_t(lag_frames)) << error;
    const uint64_t owed_before = ppu_lag.owed_halves;
    const std::vector<std::string> lagging = poking_frames(uint16_t(row.number), true, error);
    ASSERT_EQ(lagging.size(), size_t(lag_frames)) << error;
    uint8_t nmis = 0;
    ASSERT_TRUE(bus_peek(0x0001, nmis));
    EXPECT_NE(nmis, 0) << "the program never saw an NMI";
    std::printf("%s: %.0f half-dots owed a frame\n", row.name, double(ppu_lag.owed_halves - owed_before) / lag_frames);
    for (int f = 0; f < lag_frames; ++f) ASSERT_EQ(lagging[size_t(f)], stepped[size_t(f)]) << "frame " << f;
}

// A state file is outside input. Every byte of the board's fields in the
// cartridge block of a saved state is set in turn to values beyond any
// register's range; each damaged state is either refused (the machine
// running on as it was) or, where the value is one the board can hold,
// loaded and driven through every way in to the board. Under the sanitizers
// no value may read or write outside a buffer or shift past a width.
struct FieldBytes {
    size_t offset;  // in the cartridge record
    size_t size;
};

constexpr size_t regs_at = offsetof(CartDescriptor, regs);

// The cartridge record's board fields outside the bank maps, which the
// block check already holds to the buffers.
constexpr FieldBytes common_fields[] = {
    {offsetof(CartDescriptor, chr_slot_writable), 9},  // and n163_ciram_slots
    {offsetof(CartDescriptor, eeprom_a) + offsetof(SerialEeprom, size), 32},
    {offsetof(CartDescriptor, eeprom_b) + offsetof(SerialEeprom, size), 32},
    {offsetof(CartDescriptor, barcode) + offsetof(BarcodeState, module_count), 16},
    {offsetof(CartDescriptor, watches_ppu_bus), 2},
    {regs_at, offsetof(BoardRegs, mmc5)},
};

struct FamilyBlock {
    BoardFamily family;
    FieldBytes bytes;
};

constexpr FamilyBlock family_blocks[] = {
    {BoardFamily::mmc5, {regs_at + offsetof(BoardRegs, mmc5), sizeof BoardRegs::mmc5}},
    {BoardFamily::disk_system, {regs_at + offsetof(BoardRegs, fds), sizeof BoardRegs::fds}},
    {BoardFamily::vrc, {regs_at + offsetof(BoardRegs, vrc6), sizeof BoardRegs::vrc6}},
    {BoardFamily::vrc, {regs_at + offsetof(BoardRegs, vrc7), sizeof BoardRegs::vrc7}},
    {BoardFamily::namco, {regs_at + offsetof(BoardRegs, namco), sizeof BoardRegs::namco}},
    {BoardFamily::register_file, {regs_at + offsetof(BoardRegs, ss88006), sizeof BoardRegs::ss88006}},
    {BoardFamily::rambo1, {regs_at + offsetof(BoardRegs, rambo1), sizeof BoardRegs::rambo1}},
    {BoardFamily::sunsoft, {regs_at + offsetof(BoardRegs, fme7), sizeof BoardRegs::fme7}},
    {BoardFamily::sunsoft, {regs_at + offsetof(BoardRegs, sunsoft5b), sizeof BoardRegs::sunsoft5b}},
};

// The cartridge block's bytes inside a state image.
uint8_t* cart_block_in(std::vector<uint8_t>& image) {
    const uint32_t tag = state_tag("CART");
    for (size_t at = 0; at + sizeof(CycStateSection) <= image.size(); ++at) {
        CycStateSection head;
        std::memcpy(&head, image.data() + at, sizeof head);
        if (head.tag == tag && head.length == cart_block_size) return image.data() + at + sizeof head;
    }
    return nullptr;
}

// Every way in to the board the console has, as the CPU and the PPU reach
// it in a frame (reads, fetches, bus changes and strobes, clocks, sound,
// the IRQ line, the state hash and dump), then a write to every register
// window so the maps are derived again from what was loaded, and the reads
// once more.
void exercise_board(FILE* dump) {
    const auto reads = [] {
        uint8_t value = 0;
        for (uint32_t address = 0x4020; address < 0x10000; address += 0x1F) {
            board_cpu_read(uint16_t(address), value);
            if (address >= 0x8000) board_cpu_read_snoop(uint16_t(address), value);
        }
        for (uint16_t address = 0; address < 0x3000; address += 0x07) {
            if (cart.watches_ppu_bus) board_ppu_addr_watch(address);
            board_ppu_read_strobe(address & 1);
            if (address < 0x2000) {
                board_chr_read(address);
                if (const uint8_t* page = board_plain_chr_page(address >> 10)) value ^= page[address & 0x3FF];
            } else {
                board_nametable_page(address);
                board_nametable_read(address, address & 1, value);
            }
        }
        board_note_ppudata_read();
        for (int cycle = 0; cycle < 400; ++cycle) {
            if (cart.clocked) board_cpu_cycle();
            if (cart.is_disk_system) board_drive_tick();
            board_mix_expansion_audio();
        }
        board_irq_line();
    };
    reads();
    machine_state_hash();
    board_state_text(dump);
    for (uint16_t address = 0x4020; address < 0x40A0; ++address) bus_write(address, 0x00);
    for (uint16_t address = 0x5100; address < 0x5208; ++address) bus_write(address, 0x00);
    for (uint32_t address = 0x6000; address < 0x10000; address += 0x0FFF) bus_write(uint16_t(address), 0x00);
    reads();
}

class BoardDamage : public testing::TestWithParam<BoardInfo> {};

// Every row; under the sanitizers, whose runs cost many times more, the
// first row of each family and the VRC6 with its own sound block.
std::vector<BoardInfo> damage_rows() {
    std::vector<BoardInfo> rows;
    for (const BoardInfo& row : board_table) {
#ifdef ICEBRAND_DAMAGE_FAMILY_ROWS
        bool first = true;
        for (const BoardInfo& kept : rows) first = first && kept.family != row.family;
        if (!first && row.number != board_vrc6a) continue;
#endif
        rows.push_back(row);
    }
    return rows;
}

TEST_P(BoardDamage, FieldsAreRefusedOrHarmless) {
    const BoardInfo& row = GetParam();
    std::string error;
    ASSERT_TRUE(power_on(uint16_t(row.number), error)) << error;
    for (int f = 0; f < 20; ++f) cpu_run_frame();
    uint8_t* data = nullptr;
    size_t size = 0;
    char message[128] = "";
    ASSERT_TRUE(state_save_memory(&data, &size, message, sizeof message)) << message;
    const std::vector<uint8_t> good(data, data + size);
    std::free(data);
    const uint64_t before = machine_state_hash();

    std::vector<FieldBytes> fields(std::begin(common_fields), std::end(common_fields));
    for (const FamilyBlock& block : family_blocks)
        if (block.family == row.family) fields.push_back(block.bytes);
    std::vector<uint8_t> image = good;
    uint8_t* const block = cart_block_in(image);
    ASSERT_NE(block, nullptr);
    int refused = 0, loaded = 0;
    FILE* const dump = std::fopen("/dev/null", "w");
    ASSERT_NE(dump, nullptr);
    for (const FieldBytes& field : fields)
        for (size_t at = field.offset; at < field.offset + field.size; ++at)
            for (uint8_t value : {uint8_t(0xFF), uint8_t(0x80)}) {
                const uint8_t kept = block[at];
                if (kept == value) continue;
                block[at] = value;
                if (state_load_memory(image.data(), image.size(), message, sizeof message)) {
                    ++loaded;
                    exercise_board(dump);
                    ASSERT_TRUE(state_load_memory(good.data(), good.size(), message, sizeof message)) << message;
                } else {
                    ++refused;
                    ASSERT_EQ(machine_state_hash(), before) << "a refused state changed the machine (byte " << at
                                                            << ")";
                }
                block[at] = kept;
            }
    std::fclose(dump);
    std::printf("%s: %d damaged states refused, %d loaded\n", row.name, refused, loaded);
}

const auto board_row_name = [](const testing::TestParamInfo<BoardInfo>& info) {
    return "board_" + std::to_string(info.param.number);
};
INSTANTIATE_TEST_SUITE_P(Rows, BoardSmoke, testing::ValuesIn(board_table), board_row_name);
INSTANTIATE_TEST_SUITE_P(Rows, BoardLag, testing::ValuesIn(board_table), board_row_name);
INSTANTIATE_TEST_SUITE_P(Rows, BoardDamage, testing::ValuesIn(damage_rows()), board_row_name);

}  // namespace
