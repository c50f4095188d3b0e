#include "runtime/cyc_state.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cartridge/board_vrc7.h"
#include "cartridge/cart_access.h"
#include "cartridge/cart_state.h"
#include "cartridge/fds.h"
#include "cartridge/fds_state.h"
#include "cartridge/romdb.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "core/perf_counters.h"
#include "core/ramview.h"
#include "machine/machine.h"
#include "records/atomic_file.h"
#include "records/byte_hash.h"
#include "records/cart.h"
#include "records/evring.h"
#include "records/input_file.h"
#include "records/trace.h"
#include "runtime/build_identity.h"
#include "runtime/mod_states.h"
#include "video_audio/apu.h"
#include "video_audio/audio_output.h"
#include "video_audio/ppu.h"

uint32_t state_load_count;

namespace {

constexpr char state_magic[8] = {'C', 'Y', 'C', 'S', 'T', 'A', 'T', 'E'};

constexpr uint32_t tag_cpu = state_tag("CPU ");
constexpr uint32_t tag_hw = state_tag("HW  ");
constexpr uint32_t tag_time = state_tag("TIME");
constexpr uint32_t tag_region = state_tag("REGN");
constexpr uint32_t tag_zapper = state_tag("ZAPP");
constexpr uint32_t tag_cart = state_tag("CART");
constexpr uint32_t tag_chr_ram = state_tag("CHRR");
constexpr uint32_t tag_ppu = state_tag("PPU ");
constexpr uint32_t tag_picture = state_tag("PICI");
constexpr uint32_t tag_lines = state_tag("PICL");
constexpr uint32_t tag_mask = state_tag("PICB");
constexpr uint32_t tag_apu = state_tag("APU ");
constexpr uint32_t tag_audio_output = state_tag("AOUT");
constexpr uint32_t tag_trace = state_tag("TRAC");
constexpr uint32_t tag_fds = state_tag("FDSM");
constexpr uint32_t tag_fds_hle = state_tag("FDSH");
constexpr uint32_t tag_host = state_tag("HOST");
constexpr uint32_t tag_mod = state_tag("MOD ");
constexpr uint32_t tag_end = state_tag("END ");

// The disk system's high-level-emulation block, a section of disk programs.
constexpr uint32_t fds_hle_block_size = sizeof(FdsHleState);
// RAM views compiled into this build (the per-view states the layout counts).
constexpr uint32_t build_ram_view_count = 0;

constexpr uint32_t zapper_light_span_limit = 6820;  // dots; the longest light pulse a frame can give
constexpr size_t first_capacity = 1u << 20;

const char* const not_a_state = "not a save state";
const char* const sections_mismatch = "save state sections do not match this machine";
const char* const truncated = "truncated save state";
const char* const another_program = "save state of another program";
const char* const region_mismatch = "save state has incompatible region or invalid clock phase";

StateHostHandlers host_handlers;

void report(char* error, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
void report(char* error, size_t capacity, const char* format, ...) {
    if (!error || capacity == 0) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(error, capacity, format, args);
    va_end(args);
}

uint32_t program_name_crc() {
    const char* name = build_identity().program_name;
    return name && *name ? crc32_of(reinterpret_cast<const uint8_t*>(name), std::strlen(name)) : 0;
}

size_t apu_block_size() {
    size_t size = 0;
    apu_state_block(&size);
    return size;
}

// ---------------------------------------------------------------- writing

struct ImageBuilder {
    uint8_t* data;
    size_t size;
    size_t capacity;
    bool failed;
};

bool reserve(ImageBuilder& b, size_t more) {
    if (b.failed) return false;
    if (b.size + more <= b.capacity) return true;
    size_t capacity = b.capacity ? b.capacity : first_capacity;
    while (capacity < b.size + more) capacity *= 2;
    void* grown = std::realloc(b.data, capacity);
    if (!grown) {
        b.failed = true;
        return false;
    }
    b.data = static_cast<uint8_t*>(grown);
    b.capacity = capacity;
    return true;
}

// Appends a section head and room for its data; null when the build failed.
uint8_t* open_section(ImageBuilder& b, uint32_t tag, size_t length) {
    if (length > 0xFFFFFFFFu || !reserve(b, sizeof(CycStateSection) + length)) {
        b.failed = true;
        return nullptr;
    }
    const CycStateSection head = {tag, uint32_t(length)};
    std::memcpy(b.data + b.size, &head, sizeof head);
    uint8_t* body = b.data + b.size + sizeof head;
    b.size += sizeof head + length;
    return body;
}

void append(ImageBuilder& b, uint32_t tag, const void* data, size_t length) {
    uint8_t* body = open_section(b, tag, length);
    if (body && length) std::memcpy(body, data, length);
}

uint32_t state_version() {
    if (clock_bus.region.pal) return 4;
    return clock_bus.zapper.port != 0 ? 3 : 2;
}

bool append_host(ImageBuilder& b, char* error, size_t capacity) {
    if (!host_handlers.save) return true;
    const size_t size = host_handlers.save(nullptr, 0);
    uint8_t* scratch = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    const bool ok = scratch && host_handlers.save(scratch, size) == size;
    if (ok) append(b, tag_host, scratch, size);
    std::free(scratch);
    if (!ok) report(error, capacity, "%s", "host section failed");
    return ok;
}

bool append_mod_states(ImageBuilder& b, char* error, size_t capacity) {
    for (int i = 0; i < mod_state_count(); ++i) {
        const char* name = mod_state_name(i);
        const ModStateSaveFn save = mod_state_save_fn(i);
        if (!name || !*name || !save) continue;
        // Room for the largest blob a mod may write, behind the name field.
        uint8_t* body = open_section(b, tag_mod, state_mod_name_field + state_mod_blob_limit);
        if (!body) return true;  // reported as out of memory
        std::memset(body, 0, state_mod_name_field);
        std::strncpy(reinterpret_cast<char*>(body), name, state_mod_name_field - 1);
        const uint32_t written = save(body + state_mod_name_field, state_mod_blob_limit);
        if (written > state_mod_blob_limit) {
            report(error, capacity, "mod state '%s' does not fit; nothing saved", name);
            return false;
        }
        // Give back the room the blob did not use.
        const size_t unused = state_mod_blob_limit - written;
        b.size -= unused;
        CycStateSection head = {tag_mod, state_mod_name_field + written};
        std::memcpy(body - sizeof head, &head, sizeof head);
    }
    return true;
}

// ---------------------------------------------------------------- reading

struct SectionRef {
    uint32_t tag;
    uint32_t length;
    const uint8_t* data;
};

struct SectionIndex {
    SectionRef* sections;
    size_t count;

    // The first section with a fixed tag; END is not searched.
    const SectionRef* find(uint32_t tag) const {
        for (size_t i = 0; i < count; ++i)
            if (sections[i].tag == tag && tag != tag_end) return &sections[i];
        return nullptr;
    }
    // The last "MOD " section of that name.
    const SectionRef* find_mod(const char* name) const {
        const SectionRef* found = nullptr;
        for (size_t i = 0; i < count; ++i) {
            const SectionRef& s = sections[i];
            if (s.tag != tag_mod || s.length < state_mod_name_field) continue;
            // Names are shorter than the field, so the comparison takes in their NUL.
            if (std::memcmp(s.data, name, std::strlen(name) + 1) == 0) found = &s;
        }
        return found;
    }
};

// Everything the load applies, staged so that the checks never touch the machine.
struct StagedState {
    CycStateHeader header;
    CpuRegisters cpu;
    HwState hw;
    ExtraScanlineState extra;
    ZapperState zapper;
    RegionState region;
    const SectionRef* cart;
    const SectionRef* chr_ram;
    const SectionRef* ppu;
    const SectionRef* picture;
    const SectionRef* lines;
    const SectionRef* mask;
    const SectionRef* apu;
    const SectionRef* audio_output;
    const SectionRef* trace;
    const SectionRef* host;
    const SectionRef* fds;
    const SectionRef* fds_hle;
};

bool has_length(const SectionRef* s, size_t length) { return s && s->length == length; }

// Check 7 and 8: the section walk.
const char* walk_sections(const uint8_t* data, size_t size, SectionIndex& index) {
    size_t offset = sizeof(CycStateHeader);
    for (;;) {
        if (size - offset < sizeof(CycStateSection)) return truncated;
        CycStateSection head;
        std::memcpy(&head, data + offset, sizeof head);
        offset += sizeof head;
        if (head.length > size - offset) return truncated;
        if (index.count == state_section_limit - 1 && head.tag != tag_end) return truncated;
        index.sections[index.count++] = {head.tag, head.length, data + offset};
        offset += head.length;
        if (head.tag == tag_end) break;
    }
    if (offset != size) return "trailing bytes after the save state";
    return nullptr;
}

// Check 9: the sections every machine carries, in their lengths.
const char* check_fixed_sections(const SectionIndex& index, StagedState& st) {
    const SectionRef* cpu_section = index.find(tag_cpu);
    const SectionRef* hw_section = index.find(tag_hw);
    st.cart = index.find(tag_cart);
    st.ppu = index.find(tag_ppu);
    st.picture = index.find(tag_picture);
    st.lines = index.find(tag_lines);
    st.mask = index.find(tag_mask);
    st.apu = index.find(tag_apu);
    st.trace = index.find(tag_trace);
    st.audio_output = index.find(tag_audio_output);
    st.chr_ram = index.find(tag_chr_ram);
    if (!has_length(cpu_section, sizeof(CpuRegisters)) || !has_length(hw_section, sizeof(HwState)) ||
        !has_length(st.cart, cart_block_size) || !has_length(st.ppu, ppu_state_block_size) ||
        !has_length(st.picture, ppu_picture_block_size) || !has_length(st.lines, ppu_lines_block_size) ||
        !has_length(st.mask, ppu_mask_block_size) || !has_length(st.apu, apu_block_size()) ||
        !has_length(st.trace, trace_block_size) || !st.audio_output)
        return sections_mismatch;
    if (!apu_output_state_load(st.audio_output->data, st.audio_output->length, false)) return sections_mismatch;
    const uint32_t chr_ram_size = cart.chr ? cart.chr_ram_size : 0;
    if (chr_ram_size ? !has_length(st.chr_ram, chr_ram_size) : st.chr_ram != nullptr) return sections_mismatch;
    std::memcpy(&st.cpu, cpu_section->data, sizeof st.cpu);
    std::memcpy(&st.hw, hw_section->data, sizeof st.hw);
    return nullptr;
}

// Check 10: the extra-scanline record.
const char* check_time(const SectionIndex& index, StagedState& st) {
    const char* const invalid = "invalid CPU budget enhancement state";
    const SectionRef* time = index.find(tag_time);
    st.extra = {};
    if (st.header.version == 1) return time ? invalid : nullptr;
    if (!has_length(time, sizeof st.extra)) return invalid;
    std::memcpy(&st.extra, time->data, sizeof st.extra);
    const ExtraScanlineState& e = st.extra;
    if (e.scanlines > 262 || e.line > 262 || e.active > 1) return invalid;
    if (e.scanlines && !machine_extra_scanlines_supported()) return invalid;
    if (e.active != (e.line != 0) || e.zero[0] || e.zero[1] || e.zero[2]) return invalid;
    return nullptr;
}

// Check 11: the Zapper.
const char* check_zapper(const SectionIndex& index, StagedState& st) {
    const char* const invalid = "invalid Zapper state";
    const SectionRef* zapper = index.find(tag_zapper);
    const uint32_t version = st.header.version;
    if ((version <= 2 && zapper) || (version == 3 && !zapper)) return invalid;
    st.zapper = {};
    st.zapper.aim_x = -1;
    st.zapper.aim_y = -1;
    if (!zapper) return nullptr;
    if (zapper->length != sizeof st.zapper) return invalid;
    std::memcpy(&st.zapper, zapper->data, sizeof st.zapper);
    const ZapperState& z = st.zapper;
    if ((z.port != 1 && z.port != 2) || z.trigger > 1 || z.zero[0] || z.zero[1]) return invalid;
    const bool off_screen = z.aim_x == -1 && z.aim_y == -1;
    if (!off_screen && (z.aim_x < 0 || z.aim_x > 255 || z.aim_y < 0 || z.aim_y > 239)) return invalid;
    if (z.light_until > z.dot_clock && z.light_until - z.dot_clock > zapper_light_span_limit) return invalid;
    return nullptr;
}

// Check 12: region and clock phase. The clock and PPU position bounds hold
// for images of every version: they index the tick schedule and the PPU's
// line and dot tables.
const char* check_region(const SectionIndex& index, StagedState& st) {
    const SectionRef* region = index.find(tag_region);
    const uint32_t version = st.header.version;
    st.region = {};
    if (version <= 3) {
        if (region) return region_mismatch;
    } else {
        if (!has_length(region, sizeof st.region)) return region_mismatch;
        std::memcpy(&st.region, region->data, sizeof st.region);
        if (st.region.pal != 1) return region_mismatch;
    }
    const RegionState& r = st.region;
    if (r.pal != uint8_t(machine_region())) return region_mismatch;
    if (r.pal ? r.phase > 4 : r.phase != 0) return region_mismatch;
    for (uint8_t byte : r.zero)
        if (byte) return region_mismatch;
    PpuState staged_ppu;
    std::memcpy(&staged_ppu, st.ppu->data, sizeof staged_ppu);
    if (st.hw.tick > pal_ticks_per_cycle || st.hw.align > 3 || staged_ppu.scanline > ppu_pal_prerender_line ||
        staged_ppu.dot > ppu_last_dot)
        return region_mismatch;
    return nullptr;
}

bool flags_are_booleans(const CpuRegisters& c) {
    const uint8_t flags[] = {c.c, c.z, c.i, c.d, c.v, c.n, c.nmi_line_prev, c.nmi_edge, c.nmi_pending,
                             c.irq_pending, c.reset_pending, c.jammed, c.reset_sequence_due};
    for (uint8_t flag : flags)
        if (flag > 1) return false;
    return c.zero == 0;
}

// Every unit checks its own block: sizes, offsets, bank maps and indexes
// against the machine that is running.
const char* check_unit_blocks(const StagedState& st) {
    const bool ok = flags_are_booleans(st.cpu) &&
                    clock_hw_block_load(reinterpret_cast<const uint8_t*>(&st.hw), sizeof st.hw, false) &&
                    cart_block_load(st.cart->data, st.cart->length, false) &&
                    ppu_state_block_load(st.ppu->data, st.ppu->length, false) &&
                    ppu_picture_block_load(st.picture->data, st.picture->length, false) &&
                    ppu_lines_block_load(st.lines->data, st.lines->length, false) &&
                    ppu_mask_block_load(st.mask->data, st.mask->length, false) &&
                    apu_state_block_load(st.apu->data, st.apu->length, false) &&
                    trace_block_load(st.trace->data, st.trace->length, false);
    return ok ? nullptr : sections_mismatch;
}

// Checks 13 to 15: disk program, host section, mod states.
const char* check_outside_sections(const SectionIndex& index, StagedState& st, char* error, size_t capacity) {
    st.fds = index.find(tag_fds);
    st.fds_hle = index.find(tag_fds_hle);
    if (fds_is_loaded()) {
        if (!st.fds || !has_length(st.fds_hle, fds_hle_block_size) ||
            !fds_state_load(st.fds->data, st.fds->length, false))
            return "save state of another disk image or FDS options";
    } else if (st.fds || st.fds_hle) {
        return "save state of a disk program";
    }
    // States written before the host section existed still load: the host
    // keeps its own state then.
    st.host = index.find(tag_host);
    if (st.host && !(host_handlers.load && host_handlers.load(st.host->data, st.host->length, false)))
        return "save state's host section does not match this host";
    for (int i = 0; i < mod_state_count(); ++i) {
        const ModStateValidateFn validate = mod_state_validate_fn(i);
        if (!validate) continue;
        const char* name = mod_state_name(i);
        const SectionRef* section = index.find_mod(name);
        const bool valid = section ? validate(section->data + state_mod_name_field,
                                              section->length - state_mod_name_field)
                                   : validate(nullptr, 0);
        if (!valid) {
            report(error, capacity, "mod state '%s' is incompatible; nothing loaded", name);
            return "";
        }
    }
    return nullptr;
}

const char* check_image(const uint8_t* data, size_t size, SectionIndex& index, StagedState& st, char* error,
                        size_t capacity) {
    if (!data || size < sizeof(CycStateHeader) || std::memcmp(data, state_magic, sizeof state_magic) != 0)
        return not_a_state;
    std::memcpy(&st.header, data, sizeof st.header);
    if (st.header.version < 1 || st.header.version > 4) return "save state of another version";
    if (st.header.prg_hash != cart_prg_hash() || st.header.build_word != build_identity().expected_header_hash)
        return another_program;
    if (st.header.program_crc != program_name_crc()) return another_program;
    if (st.header.layout_hash != state_layout_hash()) return "save state of another build";
    if (size - sizeof(CycStateHeader) < sizeof(CycStateSection)) return truncated;
    if (const char* refusal = walk_sections(data, size, index)) return refusal;
    if (const char* refusal = check_fixed_sections(index, st)) return refusal;
    if (const char* refusal = check_time(index, st)) return refusal;
    if (const char* refusal = check_zapper(index, st)) return refusal;
    if (const char* refusal = check_region(index, st)) return refusal;
    if (const char* refusal = check_unit_blocks(st)) return refusal;
    return check_outside_sections(index, st, error, capacity);
}

void apply_image(const SectionIndex& index, const StagedState& st, size_t size) {
    hr_settle();
    native_interval.word = 0;
    native_interval.kind = 0;
    native_interval.active = 0;

    cpu = st.cpu;
    clock_hw_block_load(reinterpret_cast<const uint8_t*>(&st.hw), sizeof st.hw, true);
    clock_bus.extra = st.extra;
    clock_bus.zapper = st.zapper;
    clock_bus.region = st.region;
    cart_block_load(st.cart->data, st.cart->length, true);
    board_vrc7_rebuild_core();  // the FM core is not in the file: rebuilt from the register mirror
    if (st.chr_ram) std::memcpy(cart.chr + cart.chr_ram_offset, st.chr_ram->data, st.chr_ram->length);
    ppu_state_block_load(st.ppu->data, st.ppu->length, true);
    ppu_picture_block_load(st.picture->data, st.picture->length, true);
    ppu_lines_block_load(st.lines->data, st.lines->length, true);
    ppu_mask_block_load(st.mask->data, st.mask->length, true);
    apu_state_block_load(st.apu->data, st.apu->length, true);
    apu_output_state_load(st.audio_output->data, st.audio_output->length, true);
    trace_block_load(st.trace->data, st.trace->length, true);

    ppu_reset_fast_state();
    hr_rebase();
    ramview_state_reset();

    frame_done = 0;
    mid_frame_mark = 0;
    leave_native = 0;
    last_handled_site = -1;
    machine_frame_number = st.header.frame;
    dispatch_stop = 0;

    if (st.fds) {
        fds_state_load(st.fds->data, st.fds->length, true);
        // The HLE settings (the first six bytes) keep their running values.
        std::memcpy(reinterpret_cast<uint8_t*>(&fds_hle) + 6, st.fds_hle->data + 6, fds_hle_block_size - 6);
    }
    if (host_handlers.load && st.host) host_handlers.load(st.host->data, st.host->length, true);
    for (int i = 0; i < mod_state_count(); ++i) {
        const char* name = mod_state_name(i);
        const ModStateLoadFn load = mod_state_load_fn(name);
        if (!load) continue;
        const SectionRef* section = index.find_mod(name);
        const bool taken = section ? load(section->data + state_mod_name_field, section->length - state_mod_name_field)
                                   : load(nullptr, 0);
        if (!taken) std::fprintf(stderr, "[cyc state] mod '%s' did not take its state\n", name);
    }
    evring_record_full(ring_state, 1, machine_frame_number, uint32_t(size));
    state_load_count += 1;
}

}  // namespace

uint32_t state_layout_hash() {
    const uint64_t values[] = {sizeof(CpuRegisters), sizeof(HwState), cart_block_size, ppu_state_block_size,
                               apu_block_size(),     fds_hle_block_size, 6, build_ram_view_count,
                               apu_output_state_save(nullptr, 0)};
    uint32_t hash = fnv1a32_offset;
    for (uint64_t value : values) hash = fnv1a32_le(hash, value, 8);
    return hash;
}

void state_set_host_handlers(const StateHostHandlers* handlers) {
    host_handlers = handlers ? *handlers : StateHostHandlers{};
}

bool state_save_memory(uint8_t** data, size_t* size, char* error, size_t capacity) {
    clock_flush_native_interval();
    CycStateHeader header = {};
    std::memcpy(header.magic, state_magic, sizeof header.magic);
    header.version = state_version();
    header.prg_hash = cart_prg_hash();
    header.build_word = build_identity().expected_header_hash;
    header.layout_hash = state_layout_hash();
    header.program_crc = program_name_crc();
    header.frame = machine_frame_number;

    ImageBuilder b = {};
    if (reserve(b, sizeof header)) {
        std::memcpy(b.data, &header, sizeof header);
        b.size = sizeof header;
    }
    append(b, tag_cpu, &cpu, sizeof cpu);
    append(b, tag_hw, &clock_bus.hw, sizeof clock_bus.hw);
    append(b, tag_time, &clock_bus.extra, sizeof clock_bus.extra);
    if (clock_bus.region.pal) append(b, tag_region, &clock_bus.region, sizeof clock_bus.region);
    if (clock_bus.zapper.port != 0) append(b, tag_zapper, &clock_bus.zapper, sizeof clock_bus.zapper);
    if (uint8_t* body = open_section(b, tag_cart, cart_block_size)) cart_block_save(body);
    if (cart.chr && cart.chr_ram_size) append(b, tag_chr_ram, cart.chr + cart.chr_ram_offset, cart.chr_ram_size);
    if (uint8_t* body = open_section(b, tag_ppu, ppu_state_block_size)) ppu_state_block_save(body);
    if (uint8_t* body = open_section(b, tag_picture, ppu_picture_block_size)) ppu_picture_block_save(body);
    if (uint8_t* body = open_section(b, tag_lines, ppu_lines_block_size)) ppu_lines_block_save(body);
    if (uint8_t* body = open_section(b, tag_mask, ppu_mask_block_size)) ppu_mask_block_save(body);
    size_t apu_size = 0;
    const ApuState* apu_block = apu_state_block(&apu_size);
    append(b, tag_apu, apu_block, apu_size);
    const size_t output_size = apu_output_state_save(nullptr, 0);
    if (uint8_t* body = open_section(b, tag_audio_output, output_size)) apu_output_state_save(body, output_size);
    if (uint8_t* body = open_section(b, tag_trace, trace_block_size)) trace_block_save(body);
    if (fds_is_loaded()) {
        const size_t fds_size = fds_state_save(nullptr, 0);
        if (uint8_t* body = open_section(b, tag_fds, fds_size)) fds_state_save(body, fds_size);
        append(b, tag_fds_hle, &fds_hle, sizeof fds_hle);
    }

    const bool sections_ok = append_host(b, error, capacity) && append_mod_states(b, error, capacity);
    append(b, tag_end, nullptr, 0);
    if (!sections_ok || b.failed) {
        if (sections_ok) report(error, capacity, "%s", "out of memory");
        std::free(b.data);
        return false;
    }
    *data = b.data;
    *size = b.size;
    evring_record_full(ring_state, 0, machine_frame_number, uint32_t(b.size));
    return true;
}

bool state_load_memory(const uint8_t* data, size_t size, char* error, size_t capacity) {
    if (error && capacity) error[0] = 0;
    SectionIndex index = {static_cast<SectionRef*>(std::calloc(state_section_limit, sizeof(SectionRef))), 0};
    if (!index.sections) {
        report(error, capacity, "%s", "out of memory");
        return false;
    }
    StagedState staged = {};
    const char* refusal = check_image(data, size, index, staged, error, capacity);
    if (refusal) {
        if (*refusal) report(error, capacity, "%s", refusal);
        evring_record_full(ring_state, 2, machine_frame_number, 0);
    } else {
        apply_image(index, staged, size);
    }
    std::free(index.sections);
    return refusal == nullptr;
}

bool state_save_file(const char* path, char* error, size_t capacity) {
    uint8_t* image = nullptr;
    size_t size = 0;
    if (!state_save_memory(&image, &size, error, capacity)) return false;
    const bool written = atomic_write_file(path, image, size);
    std::free(image);
    if (!written) report(error, capacity, "%s", "cannot write the save state file");
    return written;
}

bool state_load_file(const char* path, char* error, size_t capacity) {
    InputProblem problem;
    uint64_t size = 0;
    FILE* file = input_open(path, state_file_cap, problem, &size);
    if (!file) {
        report(error, capacity, "%s", problem.missing ? "no save state there" : problem.reason);
        return false;
    }
    // The magic first: a file that is not a state is refused without
    // reading (or allocating) the rest of it.
    CycStateHeader header = {};
    const bool is_state = std::fread(&header, 1, sizeof header, file) == sizeof header &&
                          std::memcmp(header.magic, state_magic, sizeof state_magic) == 0;
    uint8_t* image = is_state ? static_cast<uint8_t*>(std::malloc(size_t(size))) : nullptr;
    const size_t rest = size_t(size) - sizeof header;
    bool read = image && std::fread(image + sizeof header, 1, rest, file) == rest;
    std::fclose(file);
    if (!is_state) {
        report(error, capacity, "%s", size == 0 ? "cannot read the save state file" : not_a_state);
        return false;
    }
    if (!read) {
        std::free(image);
        report(error, capacity, "%s", "cannot read the save state file");
        return false;
    }
    std::memcpy(image, &header, sizeof header);
    const bool loaded = state_load_memory(image, size_t(size), error, capacity);
    std::free(image);
    return loaded;
}
