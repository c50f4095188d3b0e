/*
 * Tells from the drive's activity when a disk program is loading, and swaps disk sides by itself
 * when asked to. Settings from several sources are first resolved into the active switches. The
 * drive's notes and the disk-ID check then mark activity during a frame, and the end-of-frame call
 * turns it into the loading state and steps the swap from request through eject and wait to
 * insertion. All of this shares one state record. A changed source or anchor has no effect until
 * the next resolve.
 */
#include "cartridge/fds_hle.h"

#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "cartridge/fds_disk.h"
#include "records/bus_signals.h"
#include "records/clock_bus_state.h"
#include "records/evring.h"
#include "records/frame_signals.h"

FdsHleState fds_hle = {};

namespace {

constexpr const char* setting_words[2] = {"auto-swap", "fast-load"};
// In order of priority: fds_hle_resolve takes the first source that gives a value. The index is
// the source number.
constexpr const char* source_names[fds_hle_source_count] = {"toggle", "cli", "env", "settings", "game.toml"};

struct HleSettings {
    uint8_t sources[fds_hle_source_count][2];
    FdsHleAnchor anchor;
    FdsHleStatus status;
    char status_text[48];
    uint32_t generation;  // resolutions so far
};
// Each source starts as not given, because a plain 0 would count as an explicit off and hide the
// sources after it.
HleSettings settings = {
    {{fds_hle_not_given, fds_hle_not_given}, {fds_hle_not_given, fds_hle_not_given},
     {fds_hle_not_given, fds_hle_not_given}, {fds_hle_not_given, fds_hle_not_given},
     {fds_hle_not_given, fds_hle_not_given}},
    {},
    {0, 0, 0, 0, nullptr, nullptr, "default", "default", 0},
    "HLE OFF",
    0,
};

constexpr int disk_id_request_window = 60;
constexpr uint32_t span_quiet_limit = 30;
constexpr uint16_t bump_polling_frames = 20;
// Counted in end-of-frame calls. An ID swap ejects and counts in the same call, so its side goes
// in two calls after the eject; a bump returns right after ejecting, so its 10 takes ten more
// calls.
constexpr uint8_t id_swap_wait = 3;
constexpr uint8_t bump_swap_wait = 10;

void record_hle(uint16_t kind, uint32_t b, uint32_t c) { evring_record_full(ring_fds_hle, kind, b, c); }

bool token_is(const char* token, size_t length, const char* word) {
    if (std::strlen(word) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        // Case is ignored and an underscore equals a hyphen, so Auto_Swap matches auto-swap. The
        // word compared with must itself be lower case with hyphens.
        char c = char(std::tolower(static_cast<unsigned char>(token[i])));
        if (c == '_') c = '-';
        if (c != word[i]) return false;
    }
    return true;
}

void configure(bool auto_swap, bool fast_load, uint16_t check_address, uint16_t pointer_address) {
    if (!check_address) auto_swap = false;
    if (fds_hle.auto_swap && !auto_swap && fds_hle.swap_state != 0) {
        // Switching off in mid-swap must not leave the drive empty: state 2 has already ejected,
        // so the target goes in now. In state 1 the swap has ejected nothing yet, and dropping the
        // request is enough.
        if (fds_hle.swap_state == 2 && fds_current_side() < 0) fds_insert_tagged(fds_hle.target_side, 2);
        fds_hle.swap_state = 0;
        fds_hle.swap_wait = 0;
    }
    const bool changed = fds_hle.auto_swap != uint8_t(auto_swap) || fds_hle.fast_load != uint8_t(fast_load) ||
                         fds_hle.check_address != check_address;
    fds_hle.auto_swap = auto_swap;
    fds_hle.fast_load = fast_load;
    fds_hle.check_address = check_address;
    fds_hle.pointer_address = pointer_address;
    if (changed) record_hle(1, uint32_t(auto_swap) | uint32_t(fast_load) << 1, check_address);
}

void eject_for_swap() {
    const int side = fds_current_side();
    fds_hle.ejected_side = side >= 0 ? uint8_t(side) : 255;
    fds_eject_tagged(2);
    fds_hle.swap_state = 2;
}

uint8_t peek(uint16_t address) {
    uint8_t value = 0;
    return bus_peek_for_chips && bus_peek_for_chips(address, value) ? value : 0;
}

void account_loading(bool loading) {
    const int32_t frame = int32_t(machine_frame_number);
    if (loading) {
        if (!fds_hle.span_open) {
            fds_hle.span_open = 1;
            fds_hle.span_start = frame;
            fds_hle.span_loading_frames = 0;
        }
        fds_hle.span_loading_frames += 1;
        fds_hle.span_last = frame;
        fds_hle.span_quiet_frames = 0;
    } else if (fds_hle.span_open && ++fds_hle.span_quiet_frames > span_quiet_limit) {
        const uint32_t frames = fds_hle.span_loading_frames < 0x7FFF ? fds_hle.span_loading_frames : 0x7FFF;
        evring_record_full(ring_fds_span, uint16_t(uint32_t(fds_hle.fast_load) << 15 | frames),
                           uint32_t(fds_hle.span_start), uint32_t(fds_hle.span_last - fds_hle.span_start + 1));
        fds_hle.span_open = 0;
        fds_hle.spans_closed += 1;
    }
}

void step_swap(uint8_t activity, uint32_t status_reads) {
    if (fds_hle.swap_state == 1) eject_for_swap();
    if (fds_hle.swap_state == 0) {
        // Disk activity arms the bump and a bump disarms it, so polling alone cannot repeat it.
        // After a swap by the user, nothing is armed until an ID check clears user_swapped.
        if (activity || fds_hle.rewinding || fds_hle.window > 0) {
            if (!fds_hle.user_swapped) fds_hle.bump_armed = 1;
            fds_hle.polling_frames = fds_hle.quiet_frames = 0;
            return;
        }
        if (!fds_hle.bump_armed || fds_current_side() < 0) return;
        // Status reads without other disk activity are taken as a program waiting for a disk. 20
        // such frames trigger a bump; frames without a read may lie between them, up to 30 in a
        // row.
        if (status_reads) {
            fds_hle.polling_frames += 1;
            fds_hle.quiet_frames = 0;
        } else if (++fds_hle.quiet_frames > span_quiet_limit) {
            fds_hle.polling_frames = fds_hle.quiet_frames = 0;
            return;
        }
        if (fds_hle.polling_frames < bump_polling_frames) return;
        const int current = fds_current_side();
        const int count = int(fds_side_count());
        // The first bump puts the same side back, later ones step on. With two sides and side 0 in
        // the drive the targets run 0, 1, 0, until an ID check resets the count.
        const int target = fds_hle.consecutive_bumps ? (current + 1) % count : current;
        record_hle(6, uint32_t(target), fds_hle.polling_frames);
        fds_hle.target_side = uint8_t(target);
        fds_hle.swap_state = 1;
        fds_hle.swap_wait = bump_swap_wait;
        fds_hle.bump_armed = 0;
        fds_hle.polling_frames = fds_hle.quiet_frames = 0;
        if (fds_hle.consecutive_bumps < 255) fds_hle.consecutive_bumps += 1;
        eject_for_swap();
        return;
    }
    if (fds_hle.swap_state == 2) {
        if (fds_hle.swap_wait > 0) fds_hle.swap_wait -= 1;
        if (fds_hle.swap_wait > 0) return;
        fds_hle.swap_state = 0;
        // The drive must still be empty: a disk put in meanwhile is kept, and the swap ends either
        // way.
        if (fds_current_side() < 0 && fds_insert_tagged(fds_hle.target_side, 2)) {
            if (fds_hle.target_side == fds_hle.ejected_side)
                fds_hle.bumps_done += 1;
            else
                fds_hle.swaps_done += 1;
            record_hle(8, fds_hle.target_side, fds_hle.consecutive_bumps);
        }
    }
}

}  // namespace

bool fds_side_has_disk_header(const uint8_t* track, uint32_t length, uint32_t* mark) {
    uint32_t i = 0;
    while (i < length && track[i] == 0) ++i;
    // At least 57 bytes must remain from the mark on, so the ID bytes up to mark + 25 that
    // fds_hle_id_check compares lie inside the track.
    if (i >= length || track[i] != 0x80 || length - i < 57 || track[i + 1] != 1) return false;
    if (mark) *mark = i;
    return true;
}

// Words apply from left to right, so "all no-fast-load" gives {1, 0}. Settings not named keep what
// out held, and null text counts as success.
bool fds_hle_parse_words(const char* text, uint8_t out[2], const char** bad_word, size_t* bad_length) {
    if (!text) return true;
    const char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '+' || *p == ',') ++p;
        if (!*p) return true;
        const char* token = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '+' && *p != ',') ++p;
        const size_t length = size_t(p - token);
        if (token_is(token, length, "auto-swap")) {
            out[0] = 1;
        } else if (token_is(token, length, "no-auto-swap")) {
            out[0] = 0;
        } else if (token_is(token, length, "fast-load")) {
            out[1] = 1;
        } else if (token_is(token, length, "no-fast-load")) {
            out[1] = 0;
        } else if (token_is(token, length, "all") || token_is(token, length, "on")) {
            out[0] = out[1] = 1;
        } else if (token_is(token, length, "off") || token_is(token, length, "none")) {
            out[0] = out[1] = 0;
        } else {
            // The word points into text without a terminator, so its length is needed with it.
            // Words before it have already changed out.
            if (bad_word) *bad_word = token;
            if (bad_length) *bad_length = length;
            return false;
        }
    }
}

void fds_hle_set_source(int source, const uint8_t values[2]) {
    if (source < 0 || source >= fds_hle_source_count) return;
    settings.sources[source][0] = values[0];
    settings.sources[source][1] = values[1];
}

void fds_hle_set_anchor(const FdsHleAnchor& anchor) { settings.anchor = anchor; }

void fds_hle_resolve() {
    settings.generation += 1;
    FdsHleStatus& status = settings.status;
    status = {};
    bool requested[2] = {false, false};
    bool any_given = false;
    const char* source_name[2] = {"default", "default"};
    for (int setting = 0; setting < 2; ++setting) {
        for (int source = 0; source < fds_hle_source_count; ++source) {
            const uint8_t value = settings.sources[source][setting];
            // Each setting is looked up on its own, so the two may come from different sources.
            // The first given value ends the search, even when it is 0.
            if (value & fds_hle_not_given) continue;
            requested[setting] = value != 0;
            source_name[setting] = source_names[source];
            any_given = true;
            break;
        }
    }
    const FdsHleAnchor& anchor = settings.anchor;
    const char* reason[2] = {nullptr, nullptr};
    bool active[2] = {false, false};
    if (!fds_is_loaded()) {
        for (int setting = 0; setting < 2; ++setting)
            if (requested[setting]) reason[setting] = "not a Famicom Disk System program";
    } else {
        active[1] = requested[1];
        if (requested[0]) {
            // The swap needs the anchor to notice ID requests, a second side to change to, and a
            // readable header on every side to match against. The first one missing becomes the
            // reason.
            if (!anchor.check_address)
                reason[0] = "no disk-ID check anchor is known for this BIOS";
            else if (anchor.side_count < 2)
                reason[0] = "the image has one side";
            else if (anchor.readable_sides < anchor.side_count)
                reason[0] = "a side has no readable disk header";
            else
                active[0] = true;
        }
    }
    status.auto_swap_active = active[0];
    status.fast_load_active = active[1];
    status.auto_swap_refused = reason[0] != nullptr;
    status.fast_load_refused = reason[1] != nullptr;
    status.auto_swap_reason = reason[0];
    status.fast_load_reason = reason[1];
    status.auto_swap_source = source_name[0];
    status.fast_load_source = source_name[1];
    status.id_check_usable = fds_is_loaded() && anchor.check_address != 0;
    // A refused swap with fast-load off reads "HLE OFF (NO SWAP)"; with both active the text is
    // "HLE SWAP FAST".
    std::snprintf(settings.status_text, sizeof settings.status_text, "HLE%s%s%s%s", active[0] ? " SWAP" : "",
                  active[1] ? " FAST" : "", !active[0] && !active[1] ? " OFF" : "",
                  status.auto_swap_refused ? " (NO SWAP)" : "");
    // The check address is passed on even with both settings off, so ID requests are still counted
    // and recorded.
    configure(active[0], active[1], anchor.check_address, anchor.pointer_address);
    if (!any_given) return;
    std::printf("fds hle:");
    for (int setting = 0; setting < 2; ++setting)
        std::printf("%s %s %s (%s)%s%s", setting ? "," : "", setting_words[setting],
                    active[setting] ? "on" : reason[setting] ? "REFUSED" : "off", source_name[setting],
                    reason[setting] ? ": " : "", reason[setting] ? reason[setting] : "");
    std::printf("\n");
}

void fds_hle_set_setting(int setting, uint8_t value) {
    if (setting < 0 || setting > 1) return;
    settings.sources[fds_hle_settings][setting] = (value & fds_hle_not_given) ? fds_hle_not_given : value != 0;
    fds_hle_resolve();
    std::fflush(stdout);
}

const char* fds_hle_toggle(int setting) {
    if (setting < 0 || setting > 1) return settings.status_text;
    const uint8_t active = setting == 0 ? settings.status.auto_swap_active : settings.status.fast_load_active;
    // Flips what is in effect, not what was asked for: a refused setting is inactive, so toggling
    // it asks for it again.
    settings.sources[fds_hle_toggle_source][setting] = active ? 0 : 1;
    fds_hle_resolve();
    return settings.status_text;
}

const uint8_t (*fds_hle_sources())[2] { return settings.sources; }

const FdsHleStatus& fds_hle_status() { return settings.status; }
uint32_t fds_hle_settings_generation() { return settings.generation; }
const char* fds_hle_status_text() { return settings.status_text; }
bool fds_hle_loading() { return fds_hle.loading != 0; }
bool fds_fast_load_active() { return fds_hle.fast_load && fds_hle.loading; }

void fds_hle_stats(FdsHleStats& out) {
    out = {};
    out.auto_swap = fds_hle.auto_swap;
    out.fast_load = fds_hle.fast_load;
    out.check_known = fds_hle.check_address != 0;
    out.loading = fds_hle.loading;
    out.pending_target = fds_hle.swap_state ? fds_hle.target_side : -1;
    out.swaps = fds_hle.swaps_done;
    out.bumps = fds_hle.bumps_done;
    out.spans = fds_hle.spans_closed + (fds_hle.span_open ? 1 : 0);
    out.id_requests = fds_hle.id_requests;
}

void fds_hle_power_on() {
    // The four configured values survive a power-on; a pending swap, the counters and an open
    // loading span do not.
    const FdsHleState kept = fds_hle;
    fds_hle = {};
    fds_hle.auto_swap = kept.auto_swap;
    fds_hle.fast_load = kept.fast_load;
    fds_hle.check_address = kept.check_address;
    fds_hle.pointer_address = kept.pointer_address;
    if (fds_hle.auto_swap || fds_hle.fast_load)
        record_hle(1, uint32_t(fds_hle.auto_swap) | uint32_t(fds_hle.fast_load) << 1, fds_hle.check_address);
}

void fds_hle_id_check(uint16_t address) {
    if (!fds_hle.check_address) return;
    // The check is recognised by two addresses on consecutive cycles: check_address at cycle 1000
    // needs check_address + 1 at cycle 1001. A late second address disarms it too.
    if (address == fds_hle.check_address) {
        fds_hle.check_armed = 1;
        fds_hle.check_cycle = clock_bus.hw.cycles;
        return;
    }
    if (address != uint16_t(fds_hle.check_address + 1) || !fds_hle.check_armed) return;
    fds_hle.check_armed = 0;
    if (clock_bus.hw.cycles != fds_hle.check_cycle + 1) return;

    const uint8_t zp = uint8_t(fds_hle.pointer_address);
    // Both pointer bytes come from the zero page; the cast wraps 0xFF + 1 to 0x00, not to 0x100.
    const uint16_t pointer = uint16_t(peek(zp) | peek(uint8_t(zp + 1)) << 8);
    uint8_t wanted[10];
    for (int i = 0; i < 10; ++i) wanted[i] = peek(uint16_t(pointer + i));

    uint32_t mask = 0;
    const uint32_t count = fds_side_count() < 32 ? fds_side_count() : 32;
    for (uint32_t side = 0; side < count; ++side) {
        uint32_t length = 0;
        const uint8_t* track = fds_side_data(int(side), length);
        uint32_t mark = 0;
        if (!track || !fds_side_has_disk_header(track, length, &mark)) continue;
        bool match = true;
        // 0xFF in the request matches anything, so ten of them match every compared side that has
        // a readable header.
        for (int i = 0; i < 10 && match; ++i) match = wanted[i] == 0xFF || track[mark + 16 + i] == wanted[i];
        if (match) mask |= 1u << side;
    }
    const int current = fds_current_side();
    const uint32_t current_word = current >= 0 ? uint32_t(current) : 255;
    fds_hle.id_requests += 1;
    fds_hle.activity |= 1;
    evring_record_full(ring_fds_idreq, pointer, mask, current_word);
    evring_record_full(ring_fds_idbytes, uint16_t(wanted[8] | wanted[9] << 8),
                       uint32_t(wanted[0] | wanted[1] << 8 | wanted[2] << 16 | uint32_t(wanted[3]) << 24),
                       uint32_t(wanted[4] | wanted[5] << 8 | wanted[6] << 16 | uint32_t(wanted[7]) << 24));
    if (!fds_hle.auto_swap) return;
    fds_hle.consecutive_bumps = 0;
    fds_hle.user_swapped = 0;
    if (current >= 0 && (mask >> current) & 1) {
        record_hle(2, uint32_t(current), mask);
        fds_hle.swap_state = 0;
        fds_hle.swap_wait = 0;
    } else if (mask && !(mask & (mask - 1))) {
        int side = 0;
        while (!((mask >> side) & 1)) ++side;
        record_hle(3, uint32_t(side), mask);
        fds_hle.target_side = uint8_t(side);
        fds_hle.swap_state = 1;
        fds_hle.swap_wait = id_swap_wait;
    } else if (mask) {
        record_hle(4, mask, current_word);
    } else {
        record_hle(5, 0, current_word);
    }
}

void fds_hle_end_frame() {
    const uint8_t activity = fds_hle.activity;
    const uint32_t status_reads = fds_hle.status_reads;
    fds_hle.activity = 0;
    fds_hle.status_reads = 0;

    bool loading;
    if (activity) {
        if (fds_hle.window > 0) fds_hle.window -= 1;
        // The window is refilled after the countdown, so an ID request keeps loading true for its
        // own frame and 60 more, even if nothing else happens.
        if (activity & 1) fds_hle.window = disk_id_request_window;
        loading = true;
    } else if (fds_hle.rewinding || fds_hle.window > 0) {
        if (fds_hle.window > 0) fds_hle.window -= 1;
        loading = true;
    } else {
        loading = fds_hle.swap_state != 0;
    }
    fds_hle.loading = loading;
    account_loading(loading);
    if (fds_hle.auto_swap) step_swap(activity, status_reads);
}

void fds_hle_cancel() {
    if (fds_hle.swap_state != 0) record_hle(9, fds_hle.target_side, 0);
    fds_hle.swap_state = 0;
    fds_hle.swap_wait = 0;
    fds_hle.bump_armed = 0;
    fds_hle.polling_frames = fds_hle.quiet_frames = 0;
    // Blocks the arming of bumps until the next ID check under auto-swap, so a bump does not
    // override the disk the user chose.
    fds_hle.user_swapped = 1;
}

void fds_hle_note_status_read() { fds_hle.status_reads += 1; }
void fds_hle_note_data() { fds_hle.activity |= 2; }
void fds_hle_note_transfer() { fds_hle.activity |= 2; }
void fds_hle_note_rewind() {
    fds_hle.activity |= 4;
    // Stays set through the spin-up, where the head itself sends no notes, until
    // fds_hle_note_scanning clears it; loading stays true in between.
    fds_hle.rewinding = 1;
}
void fds_hle_note_scanning() { fds_hle.rewinding = 0; }

uint64_t fds_hle_hash(uint64_t seed) {
    // With auto-swap off the swap fields steer nothing, so the seed passes through and their
    // leftover values cannot change the hash.
    if (!fds_hle.auto_swap) return seed;
    uint64_t h = seed;
    for (uint64_t field :
         {uint64_t(fds_hle.swap_state), uint64_t(fds_hle.swap_wait), uint64_t(fds_hle.target_side),
          uint64_t(fds_hle.bump_armed), uint64_t(fds_hle.consecutive_bumps), uint64_t(fds_hle.user_swapped),
          uint64_t(fds_hle.ejected_side), uint64_t(fds_hle.polling_frames & 0xFF),
          uint64_t(fds_hle.polling_frames >> 8), uint64_t(fds_hle.quiet_frames & 0xFF),
          uint64_t(fds_hle.quiet_frames >> 8), uint64_t(uint32_t(fds_hle.window) & 0xFF),
          uint64_t(fds_hle.rewinding), uint64_t(165)})
        h = h * 131 + field;
    return h;
}
