/*
 * Keeps a bounded history of machine events and prints it as text. Recording goes through record,
 * which counts the event, allocates the ring on first use, and then either folds a repeat into the
 * newest record or takes the next slot, overwriting the oldest once the ring is full. Indexes
 * derive from ring_count, which only grows between resets, so a record keeps its index for as long
 * as it is held. Callers that batch repeats ask evring_fold_room first and then call
 * evring_fold_repeats. The exit dump happens only if evring_arm_exit_dump found a path.
 */
#include "records/evring.h"

#include <cstdlib>
#include <cstring>

#include "records/clock_bus_state.h"
#include "records/frame_signals.h"
#include "records/output_file.h"

// While non-zero, events are dropped entirely: neither the ring nor the per-kind totals change.
uint8_t evring_suppress;

namespace {

// Turns a running record index into its slot.
constexpr uint32_t ring_mask = ring_capacity - 1;
static_assert((ring_capacity & ring_mask) == 0, "index masking needs a power-of-two capacity");

// Allocated on the first recording and kept for the life of the process: a
// power-on starts a new epoch over the same slots.
RingEvent* ring;
uint64_t ring_count;  // records appended since power-on; folds do not append
uint64_t ring_totals[ring_kind_count];
// Non-null also means that the exit handler was registered, which keeps a second arming from
// adding another.
char* exit_dump_path;

// Indexed by kind, so the order must follow the enum; a missing last entry would be null and reach
// a %s.
const char* const kind_names[ring_kind_count] = {
    "none",         "fds.read",     "fds.write",    "fds.irq",      "fds.ack",      "fds.byte",     "fds.motor",
    "fds.rewind",   "fds.ready",    "fds.end",      "fds.side",     "fds.crc",      "fds.wrun",     "fds.wblock",
    "fds.save",     "fds.load",     "view.valid",   "view.reject",  "view.invalid", "view.exit",    "ram.interp",
    "view.frame",   "fds.env",      "fds.audio",    "fds.idreq",    "fds.idbytes",  "fds.span",     "fds.hle",
    "mod.hook",     "mod.call",     "mod.fail",     "state",        "video",        "cheat",        "replay",
};

// With ring_capacity + 5 records appended, ring_capacity are held, the oldest index is 5, and
// slots 0 to 4 contain the newest five.
uint64_t held_count() { return ring_count < ring_capacity ? ring_count : ring_capacity; }

// Needs an allocated ring and ring_count above 0; at 0 the index would wrap to the last slot.
RingEvent& newest() { return ring[(ring_count - 1) & ring_mask]; }

// The three high-rate kinds fold same-frame repeats into their newest
// record; c counts the repeats and a saturated c starts a fresh record.
bool folds_into(const RingEvent& last, uint32_t kind, uint16_t a, uint32_t b) {
    // Only the newest record is ever compared, so a different event in between ends the run of
    // repeats.
    if (last.kind != kind || last.frame != machine_frame_number || last.c == 0xFFFFFFFFu) return false;
    switch (kind) {
    case ring_fds_read: return last.a == a && last.b == b;
    case ring_ram_interp: return last.b == b;  // same 1 KB chunk; the first PC stays
    case ring_fds_env: return last.a == a;     // same envelope; the gain is updated
    default: return false;
    }
}

// Returns false when nothing was stored (suppressed, unknown kind, or no ring).
bool record(uint32_t kind, uint16_t a, uint32_t b) {
    // Checked before the totals, because kind indexes that array.
    if (kind >= uint32_t(ring_kind_count) || evring_suppress) return false;
    // Counted before allocation and folding, so the totals include repeats and events lost when
    // the ring cannot be allocated.
    ring_totals[kind] += 1;
    if (!ring) [[unlikely]] {
        // After a failed allocation ring stays null, and the next event tries again.
        ring = static_cast<RingEvent*>(std::calloc(ring_capacity, sizeof(RingEvent)));
        if (!ring) return false;
    }
    // The count check keeps stale slots from an earlier epoch out of the comparison. The kinds
    // listed here must match the cases in folds_into, or a foldable kind would never fold.
    if (ring_count > 0 && (kind == ring_fds_read || kind == ring_ram_interp || kind == ring_fds_env)) {
        RingEvent& last = newest();
        if (folds_into(last, kind, a, b)) {
            // Matters for ring_fds_env only, as the other two kinds fold on an equal b. Gains 10
            // and then 12 in one frame leave a single record with b = 12 and c = 1, dumped as
            // gain=12 x2.
            last.b = b;
            last.c += 1;
            return true;
        }
    }
    // The cycle stamp is that of the first event; later folds leave it alone. c starts at 0,
    // meaning no repeats yet.
    ring[ring_count & ring_mask] = {clock_bus.hw.cycles, machine_frame_number, uint16_t(kind), a, b, 0};
    ring_count += 1;
    return true;
}

// Kinds whose c counts folded repeats rather than carrying data.
bool c_is_repeat_count(uint32_t kind) {
    // Tests ranges in enum order, so a kind inserted inside one of them is treated as a repeat
    // counter and its non-zero c is printed as an xN suffix.
    return kind <= ring_fds_crc || (kind >= ring_view_valid && kind <= ring_fds_audio) || kind == ring_cheat ||
           kind >= uint32_t(ring_kind_count);
}

// count is passed by hand and must not exceed the length of words.
const char* word_or_unknown(const char* const* words, unsigned count, uint32_t index) {
    return index < count ? words[index] : "?";
}

void write_fds_hle(FILE* f, const RingEvent& e) {
    // Indexed by e.a. The null entries belong to codes that the switch handles elsewhere; each
    // remaining form must take exactly two unsigned values, b first and then c.
    static const char* const two_value_forms[] = {
        nullptr,
        nullptr,
        "keep side=%u matches=%X",
        "swap side=%u matches=%X",
        "ambiguous matches=%X drive=%u",
        nullptr,
        "wait put_back=%u poll_frames=%u",
        "eject side=%u hold=%u",
        "insert side=%u round=%u",
        "cancel side=%u step=%u",
    };
    switch (e.a) {
    case 1: std::fprintf(f, "config auto_swap=%u fast_load=%u id_check=%04X", e.b & 1, (e.b >> 1) & 1, e.c); break;
    case 5: std::fprintf(f, "nomatch drive=%u", e.c); break;
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
    case 9: std::fprintf(f, two_value_forms[e.a], e.b, e.c); break;
    default: std::fprintf(f, "code=%u value=%u length=%u", e.a, e.b, e.c); break;
    }
}

void write_detail(FILE* f, const RingEvent& e) {
    static const char* const save_reasons[] = {"?", "idle", "eject", "exit", "timeout"};
    static const char* const fail_reasons[] = {"?", "budget", "stack", "jam"};
    static const char* const state_words[] = {"save", "load", "refused"};
    static const char* const cheat_words[] = {"poke", "hold", "hold_max", "hold_min"};
    static const char* const replay_words[] = {"open", "close", "discontinuity", "FAILED", "suspended", "evict"};
    const unsigned a = e.a;
    const uint32_t b = e.b, c = e.c;
    switch (e.kind) {
    case ring_fds_read:
    case ring_fds_write: std::fprintf(f, "%04X %02X", a, b & 0xFF); break;
    case ring_fds_irq: std::fprintf(f, "%s%s", b & 1 ? "timer" : "", b & 2 ? "disk" : ""); break;
    case ring_fds_ack: std::fprintf(f, "%04X cleared=%s%s", a, b & 1 ? "timer " : "", b & 2 ? "disk" : ""); break;
    case ring_fds_byte:
        // b packs the position in its low 24 bits and the byte above them; a holds flags. For
        // example, b = 0x4100012C with a = 5 prints pos=300 wrote=41 transfer.
        std::fprintf(f, "pos=%u %s=%02X%s%s%s%s%s", b & 0xFFFFFF, a & 1 ? "wrote" : "read", b >> 24,
                     a & 2 ? " gap-end" : "", a & 4 ? " transfer" : "", a & 8 ? " irq" : "", a & 16 ? " crc" : "",
                     a & 32 ? " stored" : "");
        break;
    case ring_fds_motor: std::fprintf(f, "%s%s", b ? "on" : "off", a ? " (end of side)" : ""); break;
    case ring_fds_rewind: std::fprintf(f, "delay=%u", b); break;
    case ring_fds_ready: std::fprintf(f, "pos=%u", b); break;
    case ring_fds_end: std::fprintf(f, "length=%u", b); break;
    case ring_fds_side:
        if (b == 255) std::fputs("ejected", f);
        else std::fprintf(f, "side %u inserted", b);
        if (a == 1) std::fputs(" (power-on)", f);
        else if (a == 2) std::fputs(" (hle)", f);
        break;
    case ring_fds_crc: std::fprintf(f, "%s acc=%04X", a ? "bad" : "good", b & 0xFFFF); break;
    case ring_fds_wrun: std::fprintf(f, "side=%u from=%u stored=%u changed=%u", b >> 24, b & 0xFFFFFF, c, a); break;
    case ring_fds_wblock: std::fprintf(f, "side=%u code=%u mark=%u length=%u", a >> 8, a & 0xFF, b, c); break;
    // Bit 0 of a is success and the rest is the reason: a = 5 gives saved (eject). The limit of 9
    // keeps a / 2 within the five reasons.
    case ring_fds_save:
        std::fprintf(f, "%s (%s) sides=%u bytes=%u", a & 1 ? "saved" : "FAILED",
                     a <= 9 ? save_reasons[a / 2] : "?", b, c);
        break;
    case ring_fds_load: std::fprintf(f, "%s sides=%u bytes=%u", a ? "mesen-ips" : "save-file", b, c); break;
    case ring_view_valid:
    case ring_view_reject:
    case ring_view_exit: std::fprintf(f, "pc=%04X view=%u", a, b); break;
    case ring_view_invalid: std::fprintf(f, "store=%04X view=%u", a, b); break;
    case ring_ram_interp: std::fprintf(f, "pc=%04X chunk=%04X", a, b); break;
    case ring_view_frame: std::fprintf(f, "entries=%u validated=%u", b, a); break;
    case ring_fds_env: std::fprintf(f, "%s gain=%u", a ? "mod" : "volume", b); break;
    case ring_fds_audio: std::fprintf(f, "wave_steps=%u mod_steps=%u", b, a); break;
    case ring_fds_idreq:
        std::fprintf(f, "id@%04X matches=%X drive=", a, b);
        if (c == 255) std::fputs("empty", f);
        else std::fprintf(f, "%u", c);
        break;
    // Ten bytes are packed lowest first: four in b, four in c and the last two in a.
    case ring_fds_idbytes:
        std::fprintf(f, "id=%02X %02X %02X %02X %02X %02X %02X %02X %02X %02X", b & 0xFF, (b >> 8) & 0xFF,
                     (b >> 16) & 0xFF, b >> 24, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24, a & 0xFF,
                     a >> 8);
        break;
    case ring_fds_span:
        // The top bit of a is the fast flag, leaving 15 bits for load_frames.
        std::fprintf(f, "first=%u frames=%u load_frames=%u%s", b, c, a & 0x7FFF, a & 0x8000 ? " fast" : "");
        break;
    case ring_fds_hle: write_fds_hle(f, e); break;
    // b carries two 16-bit values: the site below, the handled count above.
    case ring_mod_hook: std::fprintf(f, "site=%u pc=%04X fired=%u handled=%u", b & 0xFFFF, a, c, b >> 16); break;
    case ring_mod_call: std::fprintf(f, "routine=%04X calls=%u instructions=%u", a, b, c); break;
    case ring_mod_fail:
        std::fprintf(f, "routine=%04X %s instructions=%u", a, word_or_unknown(fail_reasons, 4, b), c);
        break;
    case ring_state: std::fprintf(f, "%s frame=%u bytes=%u", word_or_unknown(state_words, 3, a), b, c); break;
    case ring_video: std::fprintf(f, "width=%u mode=%u drawable=%u", a, b, c); break;
    case ring_cheat:
        // b is the action in bits 16 and up, then the old and the new byte: 0x1630A prints hold,
        // old=63, new=0A. The bound keeps the word index at 3 or less.
        std::fprintf(f, "%s addr=%04X old=%02X new=%02X", b <= 0x3FFFF ? cheat_words[b >> 16] : "?", a,
                     (b >> 8) & 0xFF, b & 0xFF);
        break;
    case ring_replay: std::fprintf(f, "%s segment=%u frame=%u", word_or_unknown(replay_words, 6, a), b, c); break;
    default: std::fprintf(f, "addr=%04X value=%08X", a, b); break;  // none, and kinds this build does not know
    }
}

}  // namespace

// The slots need no clearing, since a zero ring_count already puts them out of reach. Frame
// numbering restarts here too.
void evring_reset() {
    std::memset(ring_totals, 0, sizeof ring_totals);
    ring_count = 0;
    machine_frame_number = 0;
}

void evring_record(uint32_t kind, uint16_t a, uint32_t b) { record(kind, a, b); }

// For kinds that carry data in c. With a folding kind, the assignment would replace the repeat
// count.
void evring_record_full(uint32_t kind, uint16_t a, uint32_t b, uint32_t c) {
    if (!record(kind, a, b)) return;
    RingEvent& last = newest();
    if (last.kind == kind) last.c = c;
}

// Tells how many further repeats of this event the newest record can absorb. Zero means the next
// one must go through a normal record call; the maximum while suppressed means any number may be
// skipped, as nothing is kept anyway. With c = 5 the room is 4294967290.
uint64_t evring_fold_room(uint32_t kind, uint16_t a, uint32_t b) {
    if (evring_suppress) return UINT64_MAX;
    if (!ring || ring_count == 0 || kind >= uint32_t(ring_kind_count)) return 0;
    const RingEvent& last = newest();
    return folds_into(last, kind, a, b) ? 0xFFFFFFFFu - last.c : 0;
}

// Does not check its arguments: kind must be valid, match the newest record, and count must fit
// the room that evring_fold_room just returned, with no other event recorded in between. Otherwise
// the repeats land on the wrong record or c wraps.
void evring_fold_repeats(uint32_t kind, uint64_t count) {
    if (evring_suppress || count == 0) return;
    ring_totals[kind] += count;
    newest().c += uint32_t(count);
}

uint64_t evring_total() { return ring_count; }

uint64_t evring_oldest_index() { return ring_count - held_count(); }

uint64_t evring_kind_total(uint32_t kind) { return kind < uint32_t(ring_kind_count) ? ring_totals[kind] : 0; }

// Copies the record out, so the result survives the slot being overwritten. Indexes already
// overwritten or not yet reached return false and leave out untouched.
bool evring_get(uint64_t index, RingEvent& out) {
    if (!ring || index < evring_oldest_index() || index >= ring_count) return false;
    out = ring[index & ring_mask];
    return true;
}

const char* evring_kind_name(uint32_t kind) { return kind < uint32_t(ring_kind_count) ? kind_names[kind] : "?"; }

// Both frame limits are inclusive and filter only the records; the header and totals cover
// everything since power-on, and are written even when no ring exists.
void evring_dump(FILE* file, uint32_t first_frame, uint32_t last_frame) {
    if (!file) return;
    const uint64_t oldest = evring_oldest_index();
    std::fprintf(file, "# cyc event ring: %llu events recorded, %llu held (oldest index %llu), capacity %u\n",
                 static_cast<unsigned long long>(ring_count), static_cast<unsigned long long>(held_count()),
                 static_cast<unsigned long long>(oldest), ring_capacity);
    std::fputs("# totals since power-on (repeats included):", file);
    for (uint32_t kind = 1; kind < uint32_t(ring_kind_count); ++kind)
        if (ring_totals[kind])
            std::fprintf(file, " %s=%llu", kind_names[kind], static_cast<unsigned long long>(ring_totals[kind]));
    std::fputc('\n', file);
    std::fputs("# index frame cycle kind detail [xN folded repeats]\n", file);
    if (!ring) return;
    for (uint64_t index = oldest; index < ring_count; ++index) {
        const RingEvent& e = ring[index & ring_mask];
        if (e.frame < first_frame || e.frame > last_frame) continue;
        std::fprintf(file, "%llu %u %llu %s ", static_cast<unsigned long long>(index), e.frame,
                     static_cast<unsigned long long>(e.cycle), evring_kind_name(e.kind));
        write_detail(file, e);
        // Widened so that a saturated count reads 4294967296, not x0.
        if (e.c && c_is_repeat_count(e.kind)) std::fprintf(file, " x%llu", static_cast<unsigned long long>(e.c) + 1);
        std::fputc('\n', file);
    }
}

void evring_arm_exit_dump() {
    const char* path = std::getenv("CORVANE_CYC_RING_DUMP");
    if (!path || !*path || exit_dump_path) return;
    // Copied because the environment's string may change or move before the process exits.
    exit_dump_path = strdup(path);
    if (exit_dump_path) std::atexit(evring_exit_dump);
}

void evring_exit_dump() {
    if (!exit_dump_path) return;
    // Opened like the run's own outputs: a FIFO nobody reads must not hold
    // up the end of the process.
    char reason[128];
    FILE* file = output_open_stream(exit_dump_path, reason, sizeof reason);
    if (!file) return;
    // The widest frame range, so each held record is written.
    evring_dump(file, 0, 0xFFFFFFFFu);
    std::fclose(file);
}
