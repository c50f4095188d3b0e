/*
 * Gathers one bus cycle at a time in current and folds it into a running hash. trace_note_access
 * and trace_mark_dma_cycle fill current; trace_end_cycle then tells the observer, updates the
 * hash, prints a line if a file is set, and clears current for the next cycle. trace_instruction
 * feeds the same hash and file. The memory functions stand apart from this state and work only on
 * what TraceMemories points to.
 */
#include "records/trace.h"

#include <cstring>

uint8_t trace_enabled;
TraceHashState trace_state;

namespace {

struct CurrentCycle {
    uint8_t accessed;
    uint16_t address;
    uint8_t value;
    uint8_t is_write;
    uint8_t dma;
    uint8_t halt;
};

FILE* trace_out;
TraceObserver trace_observer;
CurrentCycle current;

void absorb(uint64_t value) { trace_state.hash = trace_hash_combine(trace_state.hash, value); }

}  // namespace

void trace_reset() {
    trace_state = {};
    current = {};
}

void trace_set_file(FILE* file) { trace_out = file; }
FILE* trace_file() { return trace_out; }
void trace_set_observer(TraceObserver observer) { trace_observer = observer; }

void trace_instruction(uint16_t pc, uint8_t a, uint8_t x, uint8_t y, uint8_t s, uint8_t p) {
    // Bit 48 marks an instruction; pc sits in bits 32-47, then a, x, y and s take one byte each
    // downward. p is absorbed as a second word.
    absorb(uint64_t(1) << 48 | uint64_t(pc) << 32 | uint64_t(a) << 24 | uint64_t(x) << 16 | uint64_t(y) << 8 | s);
    absorb(p);
    if (trace_out)
        std::fprintf(trace_out, "%u INSN PC=%04X A=%02X X=%02X Y=%02X S=%02X P=%02X\n", trace_state.cycle_counter,
                     pc, a, x, y, s, p);
}

void trace_note_access(uint16_t address, uint8_t value, bool is_write) {
    if (current.accessed) return;  // only the first access of a cycle counts
    current.accessed = 1;
    current.address = address;
    current.value = value;
    current.is_write = is_write;
}

// Touches other fields than trace_note_access does, so the two may come in either order within a
// cycle.
void trace_mark_dma_cycle(bool halt) {
    current.dma = 1;
    current.halt = halt;
}

void trace_end_cycle(bool last, uint8_t data_bus) {
    const uint16_t address = current.accessed ? current.address : 0;
    const uint8_t value = current.accessed ? current.value : 0;
    if (trace_observer) {
        // The observer runs before the counter moves on, so it sees the number of the cycle now
        // ending. A DMA access keeps its capital letter here and is told by the dma field.
        TraceCycleRecord record{trace_state.cycle_counter, address, value, data_bus,
                                uint8_t(!current.accessed ? '-' : current.is_write ? 'W' : 'R'),
                                current.dma, current.halt, uint8_t(last)};
        trace_observer(record, data_bus);
    }
    if (current.dma && current.halt) {
        // A halted DMA cycle is hashed as one fixed word: its address shows in the text line but
        // does not reach the hash.
        absorb(uint64_t(2) << 48);
        if (trace_out) std::fprintf(trace_out, "%u H (%04X)\n", trace_state.cycle_counter, address);
    } else {
        char access;
        const char* tail = "";
        uint64_t v;
        if (current.dma) {
            // Small letters keep DMA transfers apart from CPU accesses in the hash, which leaves
            // out last for them.
            access = !current.accessed ? 'M' : current.is_write ? 'w' : 'r';
            v = uint64_t(uint8_t(access)) << 40;
        } else {
            access = !current.accessed ? '-' : current.is_write ? 'W' : 'R';
            v = uint64_t(last) << 48 | uint64_t(uint8_t(access)) << 40;
            if (last) tail = " done";
        }
        // A read of $8000 giving A9 with A9 on the bus, not the last cycle, makes 0x52008000A9A9,
        // 0x52 being 'R'.
        v |= uint64_t(address) << 16 | uint64_t(value) << 8 | data_bus;
        absorb(v);
        if (trace_out)
            std::fprintf(trace_out, "%u %c %04X %02X db=%02X%s\n", trace_state.cycle_counter, access, address, value,
                         data_bus, tail);
    }
    trace_state.cycle_counter += 1;
    current = {};
}

void trace_block_save(uint8_t out[trace_block_size]) {
    // Copying the two fields singly keeps the struct's padding out of the block.
    std::memcpy(out, &trace_state.hash, 8);
    std::memcpy(out + 8, &trace_state.cycle_counter, 4);
}

bool trace_block_load(const uint8_t* data, size_t size, bool apply) {
    // With apply false only the block's presence and size are checked, and the trace state stays
    // as it was.
    if (!data || size != trace_block_size) return false;
    if (apply) {
        std::memcpy(&trace_state.hash, data, 8);
        std::memcpy(&trace_state.cycle_counter, data + 8, 4);
        // Drops a half-gathered cycle, which would otherwise leak into the first one after the
        // load.
        current = {};
    }
    return true;
}

uint64_t trace_byte_sum(const uint8_t* bytes, size_t size) {
    uint64_t sum = 0;
    for (size_t i = 0; i < size; ++i) sum = sum * 131 + bytes[i];
    return sum;
}

uint64_t trace_hash_memories(uint64_t seed, const TraceMemories& m) {
    uint64_t h = seed;
    h = trace_hash_combine(h, trace_byte_sum(m.ram, 2048));
    h = trace_hash_combine(h, trace_byte_sum(m.ciram, m.ciram_size));
    uint64_t sprite_sum = trace_byte_sum(m.oam, 256);
    // The palette continues the OAM sum, so both enter the hash as one value.
    for (int i = 0; i < 32; ++i) sprite_sum = sprite_sum * 131 + (m.palette[i] & 0x3F);
    h = trace_hash_combine(h, sprite_sum);
    if (m.chr_ram) h = trace_hash_combine(h, trace_byte_sum(m.chr_ram, m.chr_ram_size));
    if (m.wram) h = trace_hash_combine(h, trace_byte_sum(m.wram, m.wram_size));
    uint64_t picture_sum = 0;
    for (int i = 0; i < 256 * 240; ++i) picture_sum = picture_sum * 131 + m.pixels[i];
    return trace_hash_combine(h, picture_sum);
}

static void dump_rows(FILE* file, const char* name, const uint8_t* bytes, size_t size) {
    for (size_t row = 0; row < size; row += 32) {
        std::fprintf(file, "%s %04X:", name, unsigned(row));
        for (size_t i = row; i < row + 32 && i < size; ++i) std::fprintf(file, " %02X", bytes[i]);
        std::fputc('\n', file);
    }
}

void trace_dump_memories(FILE* file, uint64_t cycles, const TraceMemories& m) {
    std::fprintf(file, "cycles %llu\n", static_cast<unsigned long long>(cycles));
    dump_rows(file, "ram", m.ram, 2048);
    dump_rows(file, "ciram", m.ciram, m.ciram_size);
    dump_rows(file, "oam", m.oam, 256);
    // Masked as in trace_hash_memories, so the dump shows no palette bits that the hash ignores.
    uint8_t masked_palette[32];
    for (int i = 0; i < 32; ++i) masked_palette[i] = m.palette[i] & 0x3F;
    dump_rows(file, "palette", masked_palette, 32);
    if (m.chr_ram && m.chr_ram_size) dump_rows(file, "chr_ram", m.chr_ram, m.chr_ram_size);
    if (m.wram && m.wram_size) dump_rows(file, "wram", m.wram, m.wram_size);
    for (int y = 0; y < 240; ++y) {
        std::fprintf(file, "frame %3d:", y);
        for (int x = 0; x < 256; ++x) std::fprintf(file, " %03X", m.pixels[y * 256 + x]);
        std::fputc('\n', file);
    }
}
