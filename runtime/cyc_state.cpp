/*
 * Builds and reads the save-state image: a header, then tagged sections, then an END section. One
 * table of sections drives both directions: a save appends each row whose machine part is present,
 * and a load looks the row's tag up in the image. A load runs the rows' load functions first with
 * apply false, and only when every check has passed runs them again with apply true, so refusal
 * comes before any unit is replaced. Host and mod sections go through registered callbacks. The
 * file functions at the end wrap the memory ones.
 */
#include "runtime/cyc_state.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "cartridge/board_vrc7.h"
#include "cartridge/cart_access.h"
#include "cartridge/cart_state.h"
#include "cartridge/fds.h"
#include "cartridge/fds_state.h"
#include "cartridge/romdb.h"
#include "cartridge/zapper.h"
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

// Goes up once at the end of each applied load; a refused image leaves it alone.
uint32_t state_load_count;

namespace {

// Eight characters with no closing NUL, so it is compared and copied by its size, never as a C
// string.
constexpr char state_magic[8] = {'C', 'Y', 'C', 'S', 'T', 'A', 'T', 'E'};

constexpr uint32_t tag_host = state_tag("HOST");
// The one tag that may repeat with a meaning: every mod has its own section, told apart by the
// name at the start of its data.
constexpr uint32_t tag_mod = state_tag("MOD ");
constexpr uint32_t tag_end = state_tag("END ");

// The disk system's high-level-emulation settings lead its block; a load
// keeps the running ones.
constexpr size_t fds_hle_settings_size = 6;
// RAM views compiled into this build (the per-view states the layout counts).
constexpr uint32_t build_ram_view_count = 0;

constexpr size_t first_capacity = 1u << 20;

// A check answers null when it passes and a text when it refuses. These texts are shared by more
// than one refusal.
const char* const not_a_state = "not a save state";
const char* const sections_mismatch = "save state sections do not match this machine";
const char* const truncated = "truncated save state";
const char* const another_program = "save state of another program";
const char* const region_mismatch = "save state has incompatible region or invalid clock phase";

// A copy of the registered callbacks. Null members mean no host took part, so save and load are
// each tested before use.
StateHostHandlers host_handlers;

void report(char* error, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
void report(char* error, size_t capacity, const char* format, ...) {
    // A caller that wants no text may pass null or a zero capacity. Longer messages are cut to fit
    // and still end in NUL.
    if (!error || capacity == 0) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(error, capacity, format, args);
    va_end(args);
}

// A null or empty name gives 0. Save and load both use this function, so an image from a nameless
// program matches another nameless one here.
uint32_t program_name_crc() {
    const char* name = runtime_build_identity().program_name;
    return name && *name ? crc32_of(reinterpret_cast<const uint8_t*>(name), std::strlen(name)) : 0;
}

// ---------------------------------------------------------------- sections

// Which machines carry a section (and so write it and require it).
bool always() { return true; }
bool pal_machine() { return clock_bus.region.pal != 0; }
bool zapper_connected() { return clock_bus.zapper.port != 0; }
// Both are needed: the section's save and load copy chr_ram_size bytes at an offset from cart.chr.
bool has_chr_ram() { return cart.chr && cart.chr_ram_size; }
bool has_fm_core() { return board_fm_state_size() != 0; }

// How a reader checks a section: against this machine's rows, by the
// image's version, as a disk program's, or only when the image has it
// (a section older files lack).
enum class SectionRule { machine, versioned, disk, optional };

// One section of the image. size answers the bytes this machine writes;
// load checks a block (and replaces the unit's state when apply is set).
struct StateSection {
    uint32_t tag;
    // Asked of the running machine at save and again at load, so a machine rule section must be
    // absent where this is false and there where it is true.
    bool (*present)();
    SectionRule rule;
    bool fixed_length;  // the reader compares lengths; otherwise load alone judges them
    // Two rows learn it by calling their save function with a null buffer and capacity 0.
    size_t (*size)();
    void (*save)(uint8_t* out, size_t size);
    // With apply false it must only judge the block. The same call with apply true comes later,
    // and its result is not looked at.
    bool (*load)(const uint8_t* data, size_t size, bool apply);
};

// Does no length check of its own: the row has fixed_length set, so the block was already compared
// with cart.chr_ram_size.
bool chr_ram_load(const uint8_t* data, size_t size, bool apply) {
    if (apply) std::memcpy(cart.chr + cart.chr_ram_offset, data, size);
    return true;
}

// Files written before the FM core had its own section rebuild it from the
// register mirror (its envelopes restart); its section, when there, follows.
bool cart_load_rebuilding_fm(const uint8_t* data, size_t size, bool apply) {
    if (!cart_block_load(data, size, apply)) return false;
    // The rebuild must come after the cart block is in place. The OPLL row stands after CART in
    // the table for the same reason: the other way round, this rebuild would overwrite the exact
    // FM state just loaded.
    if (apply) board_vrc7_rebuild_core();
    return true;
}

bool fds_hle_load(const uint8_t* data, size_t size, bool apply) {
    if (size != sizeof(FdsHleState)) return false;
    // Source and destination both start after the settings, so a record of n bytes has n - 6
    // copied and the offsets in image and record stay equal.
    if (apply)
        std::memcpy(reinterpret_cast<uint8_t*>(&fds_hle) + fds_hle_settings_size, data + fds_hle_settings_size,
                    sizeof(FdsHleState) - fds_hle_settings_size);
    return true;
}

// The record is a template argument, not a parameter, so the lambdas capture nothing and convert
// to the table's plain function pointers. The section is the record's raw memory, which makes its
// length sizeof(Record).
template <typename Record, Record& record>
constexpr StateSection record_section(const char (&tag)[5], bool (*present)(), SectionRule rule,
                                      bool (*load)(const uint8_t*, size_t, bool)) {
    return {state_tag(tag), present, rule, true, [] { return sizeof(Record); },
            [](uint8_t* out, size_t size) { std::memcpy(out, &record, size); }, load};
}

// For units that write a block of a size known at compile time. Such a row is always present and
// required, and Save gets no size because it must write exactly Size bytes.
template <size_t Size, void (*Save)(uint8_t*)>
constexpr StateSection block_section(const char (&tag)[5], bool (*load)(const uint8_t*, size_t, bool)) {
    return {state_tag(tag), always, SectionRule::machine, true, [] { return Size; },
            [](uint8_t* out, size_t) { Save(out); }, load};
}

// File order. Sections a reader does not find here (HOST, MOD, END) follow.
const StateSection state_sections[] = {
    record_section<CpuRegisters, cpu>("CPU ", always, SectionRule::machine, cpu_block_load),
    record_section<HwState, clock_bus.hw>("HW  ", always, SectionRule::machine, clock_hw_block_load),
    record_section<ExtraScanlineState, clock_bus.extra>("TIME", always, SectionRule::versioned,
                                                        clock_time_block_load),
    record_section<RegionState, clock_bus.region>(
        "REGN", pal_machine, SectionRule::versioned,
        [](const uint8_t* data, size_t size, bool apply) {
            // The region loader takes one argument more than the table's signature allows, the
            // running machine's region, and this wrapper supplies it.
            return clock_region_block_load(data, size, machine_region() != 0, apply);
        }),
    record_section<ZapperState, clock_bus.zapper>("ZAPP", zapper_connected, SectionRule::versioned,
                                                  zapper_block_load),
    block_section<cart_block_size, cart_block_save>("CART", cart_load_rebuilding_fm),
    {state_tag("CHRR"), has_chr_ram, SectionRule::machine, true, [] { return size_t(cart.chr_ram_size); },
     [](uint8_t* out, size_t size) { std::memcpy(out, cart.chr + cart.chr_ram_offset, size); }, chr_ram_load},
    {state_tag("OPLL"), has_fm_core, SectionRule::optional, false, board_fm_state_size,
     [](uint8_t* out, size_t size) { board_fm_state_save(out, size); }, board_fm_state_load},
    block_section<ppu_state_block_size, ppu_state_block_save>("PPU ", ppu_state_block_load),
    block_section<ppu_picture_block_size, ppu_picture_block_save>("PICI", ppu_picture_block_load),
    block_section<ppu_lines_block_size, ppu_lines_block_save>("PICL", ppu_lines_block_load),
    block_section<ppu_mask_block_size, ppu_mask_block_save>("PICB", ppu_mask_block_load),
    {state_tag("APU "), always, SectionRule::machine, true,
     [] {
         // apu_state_block returns the block's address and gives its size through the pointer.
         // Only the size is wanted here; the save function below passes null and uses the address.
         size_t size = 0;
         apu_state_block(&size);
         return size;
     },
     [](uint8_t* out, size_t size) { std::memcpy(out, apu_state_block(nullptr), size); }, apu_state_block_load},
    {state_tag("AOUT"), always, SectionRule::machine, false, [] { return apu_output_state_save(nullptr, 0); },
     [](uint8_t* out, size_t size) { apu_output_state_save(out, size); }, apu_output_state_load},
    block_section<trace_block_size, trace_block_save>("TRAC", trace_block_load),
    {state_tag("FDSM"), fds_is_loaded, SectionRule::disk, false, [] { return fds_state_save(nullptr, 0); },
     [](uint8_t* out, size_t size) { fds_state_save(out, size); }, fds_state_load},
    record_section<FdsHleState, fds_hle>("FDSH", fds_is_loaded, SectionRule::disk, fds_hle_load),
};
// Also sizes StagedState::rows, whose entries run parallel to the table.
constexpr size_t state_section_count = std::size(state_sections);

size_t section_row(uint32_t tag) {
    for (size_t row = 0; row < state_section_count; ++row)
        if (state_sections[row].tag == tag) return row;
    std::abort();  // every caller names a row of the table
}

// Does not ask present, so the layout hash can count FDSH on a machine without a disk too.
size_t section_size(const char (&tag)[5]) { return state_sections[section_row(state_tag(tag))].size(); }

// ---------------------------------------------------------------- writing

struct ImageBuilder {
    // Owned by the builder until state_save_memory hands it to its caller or frees it. It may move
    // on every reserve, so a body pointer is good only until the next section is opened.
    uint8_t* data;
    size_t size;
    size_t capacity;
    // Once set it stays set and later appends do nothing, which lets a save run through to the end
    // and test for failure once.
    bool failed;
};

// Makes room for more bytes behind size without changing size itself.
bool reserve(ImageBuilder& b, size_t more) {
    if (b.failed) return false;
    if (b.size + more <= b.capacity) return true;
    // Starts at 1 MiB and doubles until the data fits. With 1,048,576 bytes of capacity, 900,000
    // used and 300,000 more wanted, 1,200,000 does not fit, so the capacity becomes 2,097,152.
    size_t capacity = b.capacity ? b.capacity : first_capacity;
    while (capacity < b.size + more) capacity *= 2;
    // A null b.data makes this a plain allocation. On failure the old block is still valid and
    // still in b.data, so the save's failure path can free it.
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
    // The head stores the length in 32 bits; a longer section would be cut to a wrong length, so
    // it fails the build instead.
    if (length > 0xFFFFFFFFu || !reserve(b, sizeof(CycStateSection) + length)) {
        b.failed = true;
        return nullptr;
    }
    const CycStateSection head = {tag, uint32_t(length)};
    // Copied bytewise because sections follow each other without padding and the head may land on
    // an unaligned offset.
    std::memcpy(b.data + b.size, &head, sizeof head);
    uint8_t* body = b.data + b.size + sizeof head;
    // The body counts as written from here on although it holds no defined bytes yet, so the
    // caller must fill it or give the room back.
    b.size += sizeof head + length;
    return body;
}

void append(ImageBuilder& b, uint32_t tag, const void* data, size_t length) {
    uint8_t* body = open_section(b, tag, length);
    // END has null data and length 0: only its head is written and the copy is skipped.
    if (body && length) std::memcpy(body, data, length);
}

// Chooses the lowest version that can carry this machine: 4 for PAL with or without a Zapper, 3
// for a connected Zapper otherwise, 2 for neither. Version 1 is still read but not written.
uint32_t state_version() {
    if (clock_bus.region.pal) return 4;
    return clock_bus.zapper.port != 0 ? 3 : 2;
}

// Asks the host for its size with a null buffer, then for the bytes, and takes them only if the
// second answer equals the first. Without a save handler there is no section and that is a
// success.
bool append_host(ImageBuilder& b, char* error, size_t capacity) {
    if (!host_handlers.save) return true;
    const size_t size = host_handlers.save(nullptr, 0);
    // malloc(0) may return null, which would look like running out of memory, so an empty host
    // state gets one byte.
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
        // A mod without a name or a save function gets no section; a load then hands it null data.
        if (!name || !*name || !save) continue;
        // Room for the largest blob a mod may write, behind the name field.
        uint8_t* body = open_section(b, tag_mod, state_mod_name_field + state_mod_blob_limit);
        if (!body) return true;  // reported as out of memory
        // Clears the whole field, so the name is padded with NULs. Copying at most one character
        // less than the field keeps the last byte NUL for find_mod's comparison.
        std::memset(body, 0, state_mod_name_field);
        std::strncpy(reinterpret_cast<char*>(body), name, state_mod_name_field - 1);
        const uint32_t written = save(body + state_mod_name_field, state_mod_blob_limit);
        // One mod over the limit fails the whole save, not just its own section.
        if (written > state_mod_blob_limit) {
            report(error, capacity, "mod state '%s' does not fit; nothing saved", name);
            return false;
        }
        // Give back the room the blob did not use.
        const size_t unused = state_mod_blob_limit - written;
        // Only size goes back, not capacity, so the next section starts right behind the blob. A
        // mod that wrote 10 bytes ends with a body of the name field plus 10.
        b.size -= unused;
        CycStateSection head = {tag_mod, state_mod_name_field + written};
        // open_section wrote a head with the largest length, so it is replaced by one with the
        // true length. body is still valid because nothing was reserved in between.
        std::memcpy(body - sizeof head, &head, sizeof head);
    }
    return true;
}

// ---------------------------------------------------------------- reading

struct SectionRef {
    uint32_t tag;
    uint32_t length;
    // Points into the caller's image, not to a copy, so the image must stay in memory until the
    // load is finished.
    const uint8_t* data;
};

struct SectionIndex {
    // Room for state_section_limit entries, allocated and freed by state_load_memory.
    SectionRef* sections;
    size_t count;

    // The first section with a fixed tag; END is not searched.
    const SectionRef* find(uint32_t tag) const {
        // If a tag repeats, the first one counts, unlike find_mod, where a later section of the
        // same name wins.
        for (size_t i = 0; i < count; ++i)
            if (sections[i].tag == tag && tag != tag_end) return &sections[i];
        return nullptr;
    }
    // The last "MOD " section of that name.
    const SectionRef* find_mod(const char* name) const {
        const SectionRef* found = nullptr;
        for (size_t i = 0; i < count; ++i) {
            const SectionRef& s = sections[i];
            // A section too short for the name field is passed over, so callers can subtract the
            // field from the length without wrapping below zero.
            if (s.tag != tag_mod || s.length < state_mod_name_field) continue;
            // Names are shorter than the field, so the comparison takes in their NUL.
            if (std::memcmp(s.data, name, std::strlen(name) + 1) == 0) found = &s;
        }
        return found;
    }
};

// The image's sections by table row, found and checked before anything applies.
// A versioned row left null applies as absent.
struct StagedState {
    CycStateHeader header;
    // Null where the image has no such section.
    const SectionRef* rows[state_section_count];
    const SectionRef* host;

    const SectionRef* row(const char (&tag)[5]) const { return rows[section_row(state_tag(tag))]; }
};

bool has_length(const SectionRef* s, size_t length) { return s && s->length == length; }

// Check 7 and 8: the section walk.
const char* walk_sections(const uint8_t* data, size_t size, SectionIndex& index) {
    // offset never passes size, so size - offset cannot wrap; check_image has made sure that the
    // header and one section head fit.
    size_t offset = sizeof(CycStateHeader);
    for (;;) {
        if (size - offset < sizeof(CycStateSection)) return truncated;
        CycStateSection head;
        std::memcpy(&head, data + offset, sizeof head);
        offset += sizeof head;
        // Compared with what is left rather than by adding to offset, so a huge length cannot
        // overflow the sum.
        if (head.length > size - offset) return truncated;
        // The last slot is kept for END: with limit - 1 entries taken, only END may still be
        // added, and the array cannot overrun.
        if (index.count == state_section_limit - 1 && head.tag != tag_end) return truncated;
        index.sections[index.count++] = {head.tag, head.length, data + offset};
        offset += head.length;
        if (head.tag == tag_end) break;
    }
    if (offset != size) return "trailing bytes after the save state";
    return nullptr;
}

// Check 9: this machine's sections, in their lengths, and no section it does not carry.
const char* check_machine_sections(const SectionIndex& index, StagedState& st) {
    for (size_t row = 0; row < state_section_count; ++row) {
        const StateSection& section = state_sections[row];
        // Filled for every row before the rule is looked at, because the later checks and
        // apply_sections read the versioned, optional and disk rows from here.
        st.rows[row] = index.find(section.tag);
        if (section.rule != SectionRule::machine) continue;
        const SectionRef* found = st.rows[row];
        if (!section.present()) {
            if (found) return sections_mismatch;
            continue;
        }
        // A fixed row needs only the right length at this point. The others have no length to
        // compare, so their loader judges the block.
        const bool fits = section.fixed_length ? has_length(found, section.size())
                                               : found && section.load(found->data, found->length, false);
        if (!fits) return sections_mismatch;
    }
    return nullptr;
}

// Check 10: the extra-scanline record, in every version after the first.
const char* check_time(StagedState& st) {
    const char* const invalid = "invalid CPU budget enhancement state";
    const SectionRef* time = st.row("TIME");
    // Version 1 must not have the record; versions 2 to 4 must have it.
    if (st.header.version == 1) return time ? invalid : nullptr;
    if (!time || !clock_time_block_load(time->data, time->length, false)) return invalid;
    ExtraScanlineState extra;
    std::memcpy(&extra, time->data, sizeof extra);
    // A record with zero extra scanlines loads on any machine; a nonzero count needs one that
    // supports them.
    if (extra.scanlines && !machine_extra_scanlines_supported()) return invalid;
    return nullptr;
}

// Check 11: the Zapper: never before version 3, always in it, as the
// machine has it in version 4.
const char* check_zapper(const StagedState& st) {
    const char* const invalid = "invalid Zapper state";
    const SectionRef* zapper = st.row("ZAPP");
    const uint32_t version = st.header.version;
    // A version 2 image with the section and a version 3 image without it are both refused;
    // version 4 passes either way.
    if ((version <= 2 && zapper) || (version == 3 && !zapper)) return invalid;
    if (zapper && !zapper_block_load(zapper->data, zapper->length, false)) return invalid;
    return nullptr;
}

// Check 12: region and clock phase. Only version 4 is a PAL image and
// carries the region. The clock and PPU position bounds hold for images of
// every version: they index the tick schedule and the PPU's line and dot
// tables.
const char* check_region(const StagedState& st) {
    const SectionRef* region = st.row("REGN");
    const bool pal_image = st.header.version >= 4;
    const bool pal = machine_region() != 0;
    // Two rules in one test: a version 4 image needs a PAL machine and older ones a machine that
    // is not, and REGN must be there exactly in version 4. A version 2 image that has REGN is
    // refused on every machine.
    if (pal_image != pal || (region != nullptr) != pal_image) return region_mismatch;
    if (region && !clock_region_block_load(region->data, region->length, pal, false)) return region_mismatch;
    // The HW and PPU rows cannot be null here, because check_machine_sections requires both on
    // every machine. This check must stay behind it.
    HwState staged_hw;
    std::memcpy(&staged_hw, st.row("HW  ")->data, sizeof staged_hw);
    PpuState staged_ppu;
    std::memcpy(&staged_ppu, st.row("PPU ")->data, sizeof staged_ppu);
    // The bounds themselves are allowed: align 3 passes and 4 is refused.
    if (staged_hw.tick > pal_ticks_per_cycle || staged_hw.align > 3 || staged_ppu.scanline > ppu_pal_prerender_line ||
        staged_ppu.dot > ppu_last_dot)
        return region_mismatch;
    return nullptr;
}

// Every unit checks its own block: sizes, offsets, bank maps and indexes
// against the machine that is running.
const char* check_unit_blocks(const StagedState& st) {
    for (size_t row = 0; row < state_section_count; ++row) {
        const SectionRef* found = st.rows[row];
        const SectionRule rule = state_sections[row].rule;
        // Versioned rows have had their own checks and disk rows get theirs later. A missing
        // optional section passes; one that is there must satisfy its loader.
        if ((rule != SectionRule::machine && rule != SectionRule::optional) || !found) continue;
        if (!state_sections[row].load(found->data, found->length, false)) return sections_mismatch;
    }
    return nullptr;
}

// A disk program's sections, all of them and only for one.
const char* check_disk_sections(const StagedState& st) {
    const bool disk_program = fds_is_loaded();
    for (size_t row = 0; row < state_section_count; ++row) {
        const StateSection& section = state_sections[row];
        const SectionRef* found = st.rows[row];
        if (section.rule != SectionRule::disk) continue;
        // Without a disk program, either disk section is enough to refuse the image.
        if (!disk_program) {
            if (found) return "save state of a disk program";
            continue;
        }
        // The length is compared before the loader runs, except for FDSM, which is not of fixed
        // length and is judged by its loader alone.
        const bool fits = found && (!section.fixed_length || found->length == section.size()) &&
                          section.load(found->data, found->length, false);
        if (!fits) return "save state of another disk image or FDS options";
    }
    return nullptr;
}

// Checks 13 to 15: disk program, host section, mod states.
const char* check_outside_sections(const SectionIndex& index, StagedState& st, char* error, size_t capacity) {
    if (const char* refusal = check_disk_sections(st)) return refusal;
    // States written before the host section existed still load: the host
    // keeps its own state then.
    st.host = index.find(tag_host);
    // An image with a host section needs a load handler that accepts it; with no handler
    // registered the image is refused.
    if (st.host && !(host_handlers.load && host_handlers.load(st.host->data, st.host->length, false)))
        return "save state's host section does not match this host";
    for (int i = 0; i < mod_state_count(); ++i) {
        const ModStateValidateFn validate = mod_state_validate_fn(i);
        if (!validate) continue;
        const char* name = mod_state_name(i);
        const SectionRef* section = index.find_mod(name);
        // A mod with no section in the image is asked with null and 0, so it decides itself
        // whether it can go on without saved data.
        const bool valid = section ? validate(section->data + state_mod_name_field,
                                              section->length - state_mod_name_field)
                                   : validate(nullptr, 0);
        if (!valid) {
            report(error, capacity, "mod state '%s' is incompatible; nothing loaded", name);
            // An empty text still refuses, but tells state_load_memory that the message with the
            // mod's name is already in error.
            return "";
        }
    }
    return nullptr;
}

const char* check_image(const uint8_t* data, size_t size, SectionIndex& index, StagedState& st, char* error,
                        size_t capacity) {
    if (!data || size < sizeof(CycStateHeader) || std::memcmp(data, state_magic, sizeof state_magic) != 0)
        return not_a_state;
    // The size test above has to come first, and the copy avoids reading the header through a
    // pointer that may be unaligned.
    std::memcpy(&st.header, data, sizeof st.header);
    if (st.header.version < 1 || st.header.version > 4) return "save state of another version";
    if (st.header.prg_hash != cart_prg_hash() || st.header.build_word != runtime_build_identity().expected_header_hash)
        return another_program;
    if (st.header.program_crc != program_name_crc()) return another_program;
    // Sections are raw records, so a build whose record sizes differ is turned away before any
    // block is looked at.
    if (st.header.layout_hash != state_layout_hash()) return "save state of another build";
    if (size - sizeof(CycStateHeader) < sizeof(CycStateSection)) return truncated;
    if (const char* refusal = walk_sections(data, size, index)) return refusal;
    // Fills st.rows, which every check after it reads, and so must run first among them.
    if (const char* refusal = check_machine_sections(index, st)) return refusal;
    if (const char* refusal = check_time(st)) return refusal;
    if (const char* refusal = check_zapper(st)) return refusal;
    if (const char* refusal = check_region(st)) return refusal;
    if (const char* refusal = check_unit_blocks(st)) return refusal;
    return check_outside_sections(index, st, error, capacity);
}

// Every checked section replaces its unit's state, in file order; a versioned
// section the image lacks leaves its record as a machine without it has it.
void apply_sections(const StagedState& st, bool disk) {
    for (size_t row = 0; row < state_section_count; ++row) {
        const StateSection& section = state_sections[row];
        // Picks one half of the table: the disk rows or all the others. apply_image calls this
        // once for each.
        if ((section.rule == SectionRule::disk) != disk) continue;
        // The result is dropped because the same block was already accepted with apply false.
        if (const SectionRef* found = st.rows[row]) section.load(found->data, found->length, true);
    }
    if (disk) return;
    // An image of version 1 has no TIME section, so the machine goes on with no extra scanlines
    // instead of keeping the running setting.
    if (!st.row("TIME")) clock_bus.extra = {};
    if (!st.row("REGN")) clock_bus.region = {};
    if (!st.row("ZAPP")) machine_set_zapper_port(0);
}

void apply_image(const SectionIndex& index, const StagedState& st, size_t size) {
    // Runs while the old state is still in place; its counterpart hr_rebase waits until the new
    // one is there.
    hr_settle();
    // The interval belongs to the state being replaced, so it is cleared before the clock's
    // records are loaded.
    native_interval.word = 0;
    native_interval.kind = 0;
    native_interval.active = 0;

    apply_sections(st, false);
    ppu_reset_fast_state();
    hr_rebase();
    ramview_state_reset();

    // These are set to fixed values rather than taken from a section; the frame number alone comes
    // from the image's header.
    frame_done = 0;
    mid_frame_mark = 0;
    leave_native = 0;
    last_handled_site = -1;
    machine_frame_number = st.header.frame;
    dispatch_stop = 0;

    apply_sections(st, true);
    if (host_handlers.load && st.host) host_handlers.load(st.host->data, st.host->length, true);
    for (int i = 0; i < mod_state_count(); ++i) {
        const char* name = mod_state_name(i);
        // Looked up by name, while the validate function was looked up by index.
        const ModStateLoadFn load = mod_state_load_fn(name);
        if (!load) continue;
        const SectionRef* section = index.find_mod(name);
        const bool taken = section ? load(section->data + state_mod_name_field, section->length - state_mod_name_field)
                                   : load(nullptr, 0);
        // The machine is already replaced at this point, so a mod that declines is only logged and
        // the load still counts as done.
        if (!taken) std::fprintf(stderr, "[cyc state] mod '%s' did not take its state\n", name);
    }
    // The second argument tells the state events apart: 0 for a save, 1 for a load, 2 for a
    // refused load.
    evring_record_full(ring_state, 1, machine_frame_number, uint32_t(size));
    state_load_count += 1;
}

}  // namespace

uint32_t state_layout_hash() {
    // The order of the first builds' hash, not the file's.
    const uint64_t values[] = {section_size("CPU "), section_size("HW  "),  section_size("CART"),
                               section_size("PPU "), section_size("APU "),  section_size("FDSH"),
                               fds_hle_settings_size, build_ram_view_count, section_size("AOUT")};
    uint32_t hash = fnv1a32_offset;
    // Each value goes in as 8 bytes, whatever the width of size_t. Reordering, adding or resizing
    // an entry changes the hash and makes existing images count as another build's.
    for (uint64_t value : values) hash = fnv1a32_le(hash, value, 8);
    return hash;
}

void state_set_host_handlers(const StateHostHandlers* handlers) {
    // The struct is copied, so the caller need not keep it. Null removes all handlers.
    host_handlers = handlers ? *handlers : StateHostHandlers{};
}

// On success the caller owns *data and releases it with std::free. On failure *data and *size are
// left untouched.
bool state_save_memory(uint8_t** data, size_t* size, char* error, size_t capacity) {
    // Must come before the sections are written, since the clock's records are copied as they
    // stand.
    clock_flush_native_interval();
    CycStateHeader header = {};
    std::memcpy(header.magic, state_magic, sizeof header.magic);
    header.version = state_version();
    header.prg_hash = cart_prg_hash();
    header.build_word = runtime_build_identity().expected_header_hash;
    header.layout_hash = state_layout_hash();
    header.program_crc = program_name_crc();
    header.frame = machine_frame_number;

    ImageBuilder b = {};
    if (reserve(b, sizeof header)) {
        std::memcpy(b.data, &header, sizeof header);
        b.size = sizeof header;
    }
    for (const StateSection& section : state_sections) {
        if (!section.present()) continue;
        const size_t length = section.size();
        // After a failed allocation this answers null for every further row, so the loop needs no
        // exit of its own.
        if (uint8_t* body = open_section(b, section.tag, length)) section.save(body, length);
    }

    const bool sections_ok = append_host(b, error, capacity) && append_mod_states(b, error, capacity);
    append(b, tag_end, nullptr, 0);
    if (!sections_ok || b.failed) {
        // A failing host or mod has already written its own message, which this one must not
        // replace.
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
    // A load that succeeds leaves an empty text.
    if (error && capacity) error[0] = 0;
    SectionIndex index = {static_cast<SectionRef*>(std::calloc(state_section_limit, sizeof(SectionRef))), 0};
    if (!index.sections) {
        report(error, capacity, "%s", "out of memory");
        return false;
    }
    StagedState staged = {};
    const char* refusal = check_image(data, size, index, staged, error, capacity);
    if (refusal) {
        // An empty refusal has its message in error already.
        if (*refusal) report(error, capacity, "%s", refusal);
        evring_record_full(ring_state, 2, machine_frame_number, 0);
    } else {
        apply_image(index, staged, size);
    }
    // Only now, because apply_image still finds host and mod data through the index.
    std::free(index.sections);
    return refusal == nullptr;
}

const FileKind save_state_file_kind = {"a save state", state_magic, sizeof state_magic, 0};

bool state_save_file(const char* path, char* error, size_t capacity) {
    uint8_t* image = nullptr;
    size_t size = 0;
    if (!state_save_memory(&image, &size, error, capacity)) return false;
    // The image is freed whether or not the write succeeded.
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
        // A file that is not there gets its own text; otherwise the reason comes from input_open,
        // which is also given the size cap.
        report(error, capacity, "%s", problem.missing ? "no save state there" : problem.reason);
        return false;
    }
    // The magic first: a file that is not a state is refused without
    // reading (or allocating) the rest of it.
    CycStateHeader header = {};
    const bool is_state = std::fread(&header, 1, sizeof header, file) == sizeof header &&
                          std::memcmp(header.magic, state_magic, sizeof state_magic) == 0;
    uint8_t* image = is_state ? static_cast<uint8_t*>(std::malloc(size_t(size))) : nullptr;
    // Wraps for a file shorter than the header, but then is_state is false and image is null, so
    // the next line stops before using it.
    const size_t rest = size_t(size) - sizeof header;
    bool read = image && std::fread(image + sizeof header, 1, rest, file) == rest;
    std::fclose(file);
    if (!is_state) {
        // An empty file is reported as unreadable, any other file without the magic as not a
        // state.
        report(error, capacity, "%s", size == 0 ? "cannot read the save state file" : not_a_state);
        return false;
    }
    if (!read) {
        std::free(image);
        report(error, capacity, "%s", "cannot read the save state file");
        return false;
    }
    // The header was read on its own and the rest went in behind its place, so this completes the
    // image.
    std::memcpy(image, &header, sizeof header);
    const bool loaded = state_load_memory(image, size_t(size), error, capacity);
    std::free(image);
    return loaded;
}
