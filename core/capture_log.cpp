/*
 * Collects code that was run from RAM and keeps it as a text log that grows over runs.
 * capture_note peeks at the instruction at a pc and files it twice: as a byte variant in the
 * per-address table, and as an entry point into a snapshot of its 1 KB chunk. A third table counts
 * volatile stores by address, value and image hash. Merging a log file goes through the same add
 * functions as live capture, so duplicates add up their counts. The instruction table's pointer
 * doubles as the on switch: while it is null, nothing is added.
 */
#include "core/capture_log.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "cartridge/board.h"
#include "core/bus.h"
#include "core/cpu_execute.h"
#include "core/ramview.h"
#include "records/atomic_file.h"
#include "records/byte_hash.h"
#include "records/cart.h"
#include "records/evring.h"
#include "records/input_file.h"

namespace {

constexpr uint32_t saturated = 0xFFFFFFFFu;

// Tests against the room left before adding, since the sum itself could wrap: 0xFFFFFFFE + 2 gives
// 0xFFFFFFFF, not 0.
uint32_t saturating_add(uint32_t a, uint32_t b) { return a > saturated - b ? saturated : a + b; }

struct CaptureVariant {
    uint8_t length;  // 1..3
    uint8_t bytes[3];
    uint32_t count;
};
static_assert(sizeof(CaptureVariant) == 8);

struct VariantList {
    uint16_t count;
    uint16_t capacity;
    uint32_t unused;
    CaptureVariant* variants;
};
static_assert(sizeof(VariantList) == 16);

struct CaptureImage {
    // Runs two bytes past the 1024 of the chunk, so a three-byte instruction at offset 1023 is
    // still whole (1023 + 3 = 1026).
    uint8_t bytes[capture_image_bytes];
    uint8_t entries[128];  // bit i: the pc chunk base + i was entered
    uint32_t count;
};

struct ImageList {
    uint32_t count;
    uint32_t capacity;
    CaptureImage* images;
};

struct VolatileStore {
    uint32_t image_hash;
    uint32_t count;
    uint16_t address;
    uint8_t value;
    // Marks a filled slot; it is needed because zero is a valid address, value and count.
    uint8_t used;
};

struct VolatileTable {
    VolatileStore* slots;
    uint32_t capacity;  // a power of two
    uint32_t count;
};

VariantList* instructions;  // capture_index_count lists; null while the log is off
ImageList images[capture_chunk_count];
VolatileTable volatiles;
uint32_t dropped;

uint16_t chunk_base_address(uint32_t chunk) { return capture_address_of(chunk * 1024); }

// Instruction length by the opcode's addressing mode: 1 for the one-byte and
// jam opcodes, 2 for BRK and the immediate forms, 3 for the absolute forms.
int opcode_length(uint8_t opcode) {
    if (opcode == 0x00) return 2;  // BRK
    return cpu_exec::length_of(cpu_decode::grid::modes[opcode]);
}

// Where capture notes are kept on this cartridge (the stack page never).
bool capturable(uint16_t pc) {
    if (pc < 0x0800) return pc < 0x0100 || pc > 0x01FF;
    // Work RAM counts only while it is open at this moment; mappable leaves that test out, as it
    // judges addresses from a file.
    if (pc >= 0x6000 && pc < 0x8000 && board_mmc1_plain_wram() && board_mmc1_wram_open()) return true;
    return pc >= 0x6000 && pc < 0xE000 && cart.is_disk_system;
}

// A capture address the merge may use: one of the capture space, as this
// cartridge maps it.
bool mappable(uint32_t address) {
    if (address < 0x0800) return true;
    if (address >= 0x6000 && address < 0x8000) return board_mmc1_plain_wram() || cart.is_disk_system;
    return address >= 0x8000 && address < 0xE000 && cart.is_disk_system;
}

uint32_t volatile_slot(uint16_t address, uint8_t value, uint32_t image_hash, uint32_t mask) {
    return (address * 0x9E3779B1u ^ value * 0x9E37u ^ image_hash) & mask;
}

// Doubles the table, starting at 1024 slots; the capacity must stay a power of two because the
// slot is cut out with a mask. Each stored entry is placed again, since its slot depends on that
// mask, and the old table is left as it was if the allocation fails.
bool grow_volatiles() {
    const uint32_t capacity = volatiles.capacity ? volatiles.capacity * 2 : 1024;
    VolatileStore* slots = static_cast<VolatileStore*>(std::calloc(capacity, sizeof(VolatileStore)));
    if (!slots) return false;
    for (uint32_t i = 0; i < volatiles.capacity; ++i) {
        const VolatileStore& old = volatiles.slots[i];
        if (!old.used) continue;
        uint32_t slot = volatile_slot(old.address, old.value, old.image_hash, capacity - 1);
        while (slots[slot].used) slot = (slot + 1) & (capacity - 1);
        slots[slot] = old;
    }
    std::free(volatiles.slots);
    volatiles.slots = slots;
    volatiles.capacity = capacity;
    return true;
}

// The instruction table holds at this index two different variants that
// begin with this opcode byte: the code rewrites its operands.
bool operands_rewritten(uint32_t index, uint8_t opcode) {
    const VariantList& list = instructions[index];
    int same_opcode = 0;
    for (uint32_t i = 0; i < list.count; ++i) same_opcode += list.variants[i].bytes[0] == opcode;
    return same_opcode >= 2;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "2 to 7 hex characters, of which the first 2, 4 or 6 give 1, 2 or 3 bytes".
bool parse_insn_bytes(const char* text, uint8_t bytes[3], int& length) {
    const size_t characters = std::strlen(text);
    if (characters < 2 || characters > 7) return false;
    length = int(characters / 2);
    for (int i = 0; i < length; ++i) {
        const int high = hex_value(text[2 * i]), low = hex_value(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[i] = uint8_t(high << 4 | low);
    }
    return true;
}

bool parse_data_line(const std::string& line, uint8_t image[capture_image_bytes]) {
    if (line.compare(0, 5, "data ") != 0 || line.size() != 5 + 2 * capture_image_bytes) return false;
    for (uint32_t i = 0; i < capture_image_bytes; ++i) {
        const int high = hex_value(line[5 + 2 * i]), low = hex_value(line[6 + 2 * i]);
        if (high < 0 || low < 0) return false;
        image[i] = uint8_t(high << 4 | low);
    }
    return true;
}

// "code ADDR HASH COUNT PCS" with the next line "data HEX": the image for
// every listed pc inside the chunk, the count credited to the first one.
void merge_code(const std::string& code_line, const std::string& data_line) {
    unsigned base, count;
    char hash[16];
    int rest = 0;
    // %n does not count towards the three results; it leaves in rest the offset at which the pc
    // list begins.
    if (std::sscanf(code_line.c_str(), "code %x %15s %u %n", &base, hash, &count, &rest) != 3 || rest == 0) return;
    if (base > 0xFFFF || base % 1024 != 0 || !mappable(base)) return;
    const uint32_t chunk = capture_index_of(uint16_t(base)) / 1024;
    if (chunk >= capture_chunk_count) return;
    uint8_t image[capture_image_bytes];
    if (!parse_data_line(data_line, image)) return;
    const char* pcs = code_line.c_str() + rest;
    bool first = true;
    while (*pcs) {
        char* end;
        const unsigned long pc = std::strtoul(pcs, &end, 16);
        if (end == pcs) break;
        pcs = *end == ',' ? end + 1 : end;
        if (pc < base || pc >= base + 1024) continue;
        const uint8_t* bytes = image + (pc - base);
        // Each listed pc passes the same image. If the first one adds it, the rest find it first,
        // as the search starts at the newest, and only set their entry bits. With a count of 10
        // and three pcs they pass 10, 0 and 0, so the image's total is not multiplied.
        capture_add_snapshot(chunk, uint16_t(pc), image, bytes, opcode_length(bytes[0]), first ? count : 0);
        first = false;
    }
}

__attribute__((format(printf, 2, 3))) void append(std::string& out, const char* format, ...) {
    char line[128];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the length the full text needs, so a result of 128 or more means the
    // buffer holds 127 characters and the terminator.
    if (written > 0) out.append(line, size_t(written) < sizeof line ? size_t(written) : sizeof line - 1);
}

}  // namespace

bool ramview_capture_enable() {
    if (instructions) return true;
    instructions = static_cast<VariantList*>(std::calloc(capture_index_count, sizeof(VariantList)));
    return instructions != nullptr;
}

bool ramview_capture_is_on() { return instructions != nullptr; }

uint32_t capture_dropped() { return dropped; }

// Frees the three tables and turns the log off. The variant arrays go before the instruction
// table, which holds the only pointers to them; pointers and totals are reset so that the log can
// be enabled again.
void capture_clear() {
    if (instructions)
        for (uint32_t i = 0; i < capture_index_count; ++i) std::free(instructions[i].variants);
    std::free(instructions);
    instructions = nullptr;
    for (ImageList& list : images) {
        std::free(list.images);
        list = {};
    }
    std::free(volatiles.slots);
    volatiles = {};
    dropped = 0;
}

void capture_note(uint16_t pc) {
    ramview_stats.ram_instructions += 1;
    evring_record(ring_ram_interp, pc, pc & 0xFC00u);
    if (!instructions || !capturable(pc)) return;
    uint8_t bytes[3] = {};
    // A peek has no side effects on devices. Without an opcode byte there is nothing to record; an
    // operand byte that cannot be peeked stays 0.
    if (!bus_peek(pc, bytes[0])) return;
    const int length = opcode_length(bytes[0]);
    for (int i = 1; i < length; ++i) bus_peek(uint16_t(pc + i), bytes[i]);
    const uint32_t index = capture_index_of(pc);
    // The variant goes in before the snapshot, because the snapshot search asks the instruction
    // table whether this opcode's operands are rewritten.
    capture_add_insn(index, bytes, length, 1);
    capture_add_snapshot(index >> 10, pc, nullptr, bytes, length, 1);
}

void capture_add_insn(uint32_t index, const uint8_t* bytes, int length, uint32_t count) {
    if (!instructions || index >= capture_index_count || length < 1 || length > 3) return;
    VariantList& list = instructions[index];
    for (uint32_t i = 0; i < list.count; ++i) {
        CaptureVariant& variant = list.variants[i];
        if (variant.length == length && std::memcmp(variant.bytes, bytes, size_t(length)) == 0) {
            variant.count = saturating_add(variant.count, count);
            return;
        }
    }
    if (list.count == list.capacity) {
        const uint32_t capacity = list.capacity ? list.capacity * 2u : 2u;
        // Capacity grows 2, 4, 8 and so on; a step beyond capture_max_variants is treated like a
        // failed allocation. In both cases the old array stays valid and only the new variant is
        // dropped.
        void* grown = capacity <= capture_max_variants
                          ? std::realloc(list.variants, capacity * sizeof(CaptureVariant))
                          : nullptr;
        if (!grown) {
            dropped = saturating_add(dropped, 1);
            return;
        }
        list.variants = static_cast<CaptureVariant*>(grown);
        list.capacity = uint16_t(capacity > 0xFFFF ? 0xFFFF : capacity);
        if (capacity == capture_max_variants) list.capacity = uint16_t(capture_max_variants);
    }
    CaptureVariant& added = list.variants[list.count++];
    added = {uint8_t(length), {}, count};
    std::memcpy(added.bytes, bytes, size_t(length));
}

// Records that pc was entered in a snapshot of the chunk. A kept image matches when it has the
// instruction's bytes at that pc; the rest may differ, so data changing elsewhere in the chunk
// does not create new snapshots. A null image means the memory is read from the bus now.
void capture_add_snapshot(uint32_t chunk, uint16_t pc, const uint8_t* image, const uint8_t* bytes, int length,
                          uint32_t count) {
    if (!instructions || chunk >= capture_chunk_count || length < 1 || length > 3) return;
    const uint16_t base = chunk_base_address(chunk);
    // A pc below the base wraps to a huge value, so one test rejects both sides: base - 1 gives
    // 0xFFFFFFFF.
    const uint32_t d = uint32_t(pc - base);
    if (d >= 1024) return;
    // Where the code rewrites its operands, only the opcode is compared; otherwise each new
    // operand value would cost another snapshot.
    const int compared = operands_rewritten(capture_index_of(pc), bytes[0]) ? 1 : length;
    ImageList& list = images[chunk];
    for (uint32_t i = list.count; i-- > 0;) {
        CaptureImage& kept = list.images[i];
        if (std::memcmp(kept.bytes + d, bytes, size_t(compared)) != 0) continue;
        // One bit per pc: offset 10 sets bit 2 of entries[1].
        kept.entries[d >> 3] |= uint8_t(1u << (d & 7));
        kept.count = saturating_add(kept.count, count);
        return;
    }
    // The limit is tested after the search, so known images go on gaining entries and counts when
    // the list is full.
    if (list.count == capture_max_images) {
        dropped = saturating_add(dropped, 1);
        return;
    }
    if (list.count == list.capacity) {
        const uint32_t capacity = list.capacity ? list.capacity * 2 : 2;
        void* grown = std::realloc(list.images, capacity * sizeof(CaptureImage));
        if (!grown) {
            dropped = saturating_add(dropped, 1);
            return;
        }
        list.images = static_cast<CaptureImage*>(grown);
        list.capacity = capacity;
    }
    CaptureImage& added = list.images[list.count++];
    // realloc leaves new memory unset. Clearing it empties the entry bits and gives 0 for each
    // byte that bus_peek cannot supply.
    std::memset(&added, 0, sizeof added);
    if (image) {
        std::memcpy(added.bytes, image, capture_image_bytes);
    } else {
        for (uint32_t i = 0; i < capture_image_bytes; ++i) bus_peek(uint16_t(base + i), added.bytes[i]);
    }
    added.entries[d >> 3] |= uint8_t(1u << (d & 7));
    added.count = count;
}

void capture_add_volatile(uint16_t address, uint8_t value, uint32_t image_hash, uint32_t count) {
    if (!instructions) return;
    // Keeps the table at most half full, so the probe below always meets an empty slot. At 1024
    // slots the 512th entry still fits (511 * 2 + 2 = 1024) and the next call doubles the table; a
    // capacity of 0 grows at once.
    if (volatiles.count * 2 + 2 > volatiles.capacity && !grow_volatiles()) {
        dropped = saturating_add(dropped, 1);
        return;
    }
    const uint32_t mask = volatiles.capacity - 1;
    for (uint32_t slot = volatile_slot(address, value, image_hash, mask);; slot = (slot + 1) & mask) {
        VolatileStore& store = volatiles.slots[slot];
        if (!store.used) {
            store = {image_hash, count, address, value, 1};
            volatiles.count += 1;
            return;
        }
        if (store.address == address && store.value == value && store.image_hash == image_hash) {
            store.count = saturating_add(store.count, count);
            return;
        }
    }
}

bool capture_read_line(FILE* file, std::string& line) {
    const LineRead read = input_read_line(file, line, capture_line_limit);
    // No line this log writes is that long: it merges nothing.
    if (read == LineRead::too_long) line.clear();
    // An overlong line comes back empty but counts as read, so the merge goes on with the lines
    // after it.
    return read != LineRead::end;
}

// Adds a log file's records to those in memory; a file that cannot be opened adds nothing. Lines
// in none of the known forms, such as the # comments, are passed over.
void capture_merge_file(const char* path) {
    if (!instructions) return;
    InputProblem problem;
    FILE* file = input_open(path, log_file_cap, problem);
    if (!file) return;
    std::string line, next;
    bool have_line = capture_read_line(file, line);
    while (have_line) {
        unsigned address, value, image_hash, count;
        char text[16];
        if (line.compare(0, 5, "code ") == 0) {
            // A code record takes two lines, so the next one is read ahead; it is used up here
            // only if it is the data line.
            const bool have_next = capture_read_line(file, next);
            if (have_next && next.compare(0, 5, "data ") == 0) {
                merge_code(line, next);
                have_line = capture_read_line(file, line);
            } else {
                // Not followed by its data: the next line stands on its own.
                line = next;
                have_line = have_next;
            }
            continue;
        }
        if (std::sscanf(line.c_str(), "insn %x %15s %u", &address, text, &count) == 3) {
            uint8_t bytes[3];
            int length;
            if (address <= 0xFFFF && mappable(address) && parse_insn_bytes(text, bytes, length))
                capture_add_insn(capture_index_of(uint16_t(address)), bytes, length, count);
        } else if (std::sscanf(line.c_str(), "volatile %x %x %x %u", &address, &value, &image_hash, &count) == 4) {
            if (address <= 0xFFFF && value <= 0xFF)
                capture_add_volatile(uint16_t(address), uint8_t(value), image_hash, count);
        }
        have_line = capture_read_line(file, line);
    }
    std::fclose(file);
}

std::string capture_log_text(const char* program_name) {
    std::string out;
    out += "# RAM code that ran on the interpreter with no compiled view (cycle backend).\n";
    append(out, "# Written by %s --capture-log (merged across runs); game.toml [game] cycle_capture_file.\n",
           program_name && *program_name ? program_name : "cyc_interp");
    out += "# insn ADDR BYTES COUNT | code ADDR HASH COUNT PCS + data HEX (1026 bytes) | volatile ADDR VALUE IMAGE "
           "COUNT\n";
    for (uint32_t index = 0; instructions && index < capture_index_count; ++index) {
        const VariantList& list = instructions[index];
        for (uint32_t i = 0; i < list.count; ++i) {
            const CaptureVariant& variant = list.variants[i];
            append(out, "insn %04X ", capture_address_of(index));
            for (int b = 0; b < variant.length; ++b) append(out, "%02X", variant.bytes[b]);
            append(out, " %u\n", variant.count);
        }
    }
    for (uint32_t chunk = 0; chunk < capture_chunk_count; ++chunk) {
        const uint16_t base = chunk_base_address(chunk);
        for (uint32_t i = 0; i < images[chunk].count; ++i) {
            const CaptureImage& image = images[chunk].images[i];
            append(out, "code %04X %08X %u ", base, fnv1a32(image.bytes, capture_image_bytes), image.count);
            bool first = true;
            for (uint32_t d = 0; d < 1024; ++d) {
                // Bits are walked upwards, so the pcs come out in ascending order; each image has
                // at least one, set when it was added.
                if (!((image.entries[d >> 3] >> (d & 7)) & 1)) continue;
                append(out, "%s%04X", first ? "" : ",", base + d);
                first = false;
            }
            out += "\ndata ";
            for (uint32_t b = 0; b < capture_image_bytes; ++b) append(out, "%02X", image.bytes[b]);
            out += "\n";
        }
    }
    for (uint32_t slot = 0; slot < volatiles.capacity; ++slot) {
        const VolatileStore& store = volatiles.slots[slot];
        if (store.used)
            append(out, "volatile %04X %02X %08X %u\n", store.address, store.value, store.image_hash, store.count);
    }
    // Written as a comment line, so a later merge does not read this total back.
    if (dropped) append(out, "# %u captures dropped (too many snapshots of one chunk)\n", dropped);
    return out;
}

long ramview_capture_write(const char* path, const char* program_name) {
    if (!instructions) return -1;
    // The file is merged before it is replaced, so what earlier runs recorded survives the
    // rewrite.
    capture_merge_file(path);
    const std::string text = capture_log_text(program_name);
    if (!atomic_write_file(path, text.data(), text.size())) return -1;
    // The result counts distinct instruction variants, merged ones included; snapshots and
    // volatile stores are not in it.
    long written = 0;
    for (uint32_t index = 0; index < capture_index_count; ++index) written += instructions[index].count;
    return written;
}
