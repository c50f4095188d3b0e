/*
 * Lets registered callbacks run ahead of, or in place of, the emulated routines at declared
 * addresses. hook_set_site_table and hook_register only record what is wanted;
 * hook_check_registrations matches the two, and no site is armed until it succeeds. From then on
 * hook_armed_at filters addresses, hook_run_site calls the enabled callbacks and
 * hook_flush_frame_events reports the frame's counts. After the check, enabling and disabling
 * reach rearm through the change callback, and rearm sets hooks_present. hook_dispatch_address is
 * a separate path that looks only at the registry and ignores the site table.
 */
#include "runtime/hook_sites.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cartridge/romdb.h"
#include "core/bus.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "machine/machine.h"
#include "records/byte_hash.h"
#include "records/evring.h"

namespace {

struct HookRegistration {
    const char* name;
    uint16_t address;
    uint32_t enabled;
    HookCallback callback;
};

struct HookSiteRecord {
    // Holds indexes into registry, one byte each, so hook_registration_capacity must not exceed
    // 256. Entries are never removed from registry, which keeps the indexes valid.
    uint8_t registrations[hook_registrations_per_site];
    uint8_t registration_count;
    uint32_t run_this_frame;
    uint32_t handled_this_frame;
    HookSiteStats totals;
};

HookRegistration registry[hook_registration_capacity];
int registration_total;
int enabled_total;
uint64_t dispatch_total;
HookChangeCallback change_callback;

// The declared table, and the table as matched by the last check: the
// records, the bitmap and dispatch follow the matched one.
const HookSite* declared_table;
uint32_t declared_count;
const HookSite* site_table;
uint32_t site_count;
HookSiteRecord* site_records;
HookSiteStats all_site_totals;
// One bit per address of the 64 KiB space: $8123 is bit 35 of word 516.
uint64_t site_bitmap[65536 / 64];
bool registrations_matched;
bool hooks_suspended;

HookRegistration* find(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < registration_total; ++i)
        if (std::strcmp(registry[i].name, name) == 0) return &registry[i];
    return nullptr;
}

bool site_bit(uint16_t pc) { return (site_bitmap[pc >> 6] >> (pc & 63)) & 1; }

// The frame runner reaches the sites through its hook record.
void install_frame_hooks() {
    frame_runner_hooks.site_armed_at = hook_armed_at;
    frame_runner_hooks.run_site = hook_run_site;
    frame_runner_hooks.flush_site_events = hook_flush_frame_events;
}

void rearm() {
    install_frame_hooks();
    // A single mismatch disarms every site, as registrations_matched covers the whole registry.
    hooks_present = registrations_matched && !hooks_suspended && site_count > 0 && enabled_total > 0;
    // Forgets the last handled site, or hook_armed_at could still refuse that address after the
    // hooks come back.
    if (!hooks_present) last_handled_site = -1;
}

void notify_change() {
    if (change_callback) change_callback();
}

// The code at the site is still what the declaration expected.
bool content_matches(const HookSite& site) {
    if (site.check_length == 0) return true;
    if (site.check_length > hook_check_length_limit) return false;
    uint8_t bytes[hook_check_length_limit];
    // The sum wraps at 16 bits, so a check that starts at $FFFF goes on at $0000. A byte that
    // bus_peek cannot supply counts as a mismatch.
    for (unsigned i = 0; i < site.check_length; ++i)
        if (!bus_peek(uint16_t(site.address + i), bytes[i])) return false;
    return crc32_of(bytes, site.check_length) == site.check_crc;
}

// Does what the 6502's RTS would do, so the routine is skipped and its caller goes on. With s at
// $FB, the low byte comes from $01FC and the high byte from $01FD; a stored $8002 resumes at
// $8003, since JSR pushes the address of its own last byte. The casts keep s within the stack
// page. The return address must be on top of the stack, as it is on entry to a routine.
void return_for_the_routine() {
    uint8_t* const ram = clock_bus.hw.ram;
    cpu.s = uint8_t(cpu.s + 2);
    const uint8_t high = ram[0x100 + cpu.s];
    const uint8_t low = ram[0x100 + uint8_t(cpu.s - 1)];
    cpu.pc = uint16_t((high << 8 | low) + 1);
    if (bus_return_hook) bus_return_hook();
}

void attach(uint32_t site_index, int registration_index, bool& all_matched) {
    HookSiteRecord& record = site_records[site_index];
    const HookSite& site = site_table[site_index];
    if (record.registration_count == hook_registrations_per_site) {
        std::fprintf(stderr, "[cyc hooks] more than %d plugins at site %s $%04X\n", hook_registrations_per_site,
                     site.name ? site.name : "", site.address);
        all_matched = false;
        return;
    }
    record.registrations[record.registration_count++] = uint8_t(registration_index);
}

void report_no_site(const HookRegistration& registration) {
    std::fprintf(stderr,
                 "[cyc hooks] plugin %s registered at $%04X: this program declares no such [[mod_function_hook]] "
                 "site (game.toml)\n",
                 registration.name ? registration.name : "?", registration.address);
}

}  // namespace

void hook_set_site_table(const HookSite* sites, uint32_t count) {
    // Table and count are emptied together if either is empty. The new table takes effect at the
    // next hook_check_registrations; until then the matched one stays in use and must stay alive.
    declared_table = count ? sites : nullptr;
    declared_count = sites ? count : 0;
}

bool hook_register(const char* name, uint16_t site_address, HookCallback callback) {
    if (!name || !*name || !callback) return false;
    // Registering a name again is accepted only with the same address and callback, and adds no
    // second entry.
    if (const HookRegistration* existing = find(name))
        return existing->address == site_address && existing->callback == callback;
    if (registration_total == hook_registration_capacity) return false;
    registry[registration_total++] = {name, site_address, 0, callback};
    return true;
}

bool hook_set_enabled(const char* name, bool on) {
    HookRegistration* registration = find(name);
    if (!registration) return false;
    // enabled_total must move once per real change, so a repeated request stops here.
    if (registration->enabled == uint32_t(on)) return true;
    registration->enabled = on;
    enabled_total += on ? 1 : -1;
    notify_change();
    return true;
}

void hook_disable_all() {
    for (int i = 0; i < registration_total; ++i) registry[i].enabled = 0;
    enabled_total = 0;
    notify_change();
}

bool hook_is_enabled(const char* name) {
    const HookRegistration* registration = find(name);
    return registration && registration->enabled;
}

bool hook_dispatch_address(uint16_t pc) {
    if (enabled_total == 0) return false;
    for (int i = 0; i < registration_total; ++i) {
        const HookRegistration& registration = registry[i];
        // Callbacks run in registration order; one that returns false passes the address on to the
        // next, and only a handled call counts in dispatch_total.
        if (!registration.enabled || registration.address != pc || !registration.callback(pc)) continue;
        dispatch_total += 1;
        return true;
    }
    return false;
}

uint64_t hook_dispatch_count() { return dispatch_total; }
int hook_registration_count() { return registration_total; }
int hook_enabled_count() { return enabled_total; }
void hook_set_change_callback(HookChangeCallback callback) { change_callback = callback; }

bool hook_registration_at(int index, const char** name, uint16_t* address, bool* enabled, HookCallback* callback) {
    if (index < 0 || index >= registration_total) return false;
    const HookRegistration& registration = registry[index];
    if (name) *name = registration.name;
    if (address) *address = registration.address;
    if (enabled) *enabled = registration.enabled != 0;
    if (callback) *callback = registration.callback;
    return true;
}

bool hook_check_registrations() {
    std::free(site_records);
    site_records = nullptr;
    site_table = declared_table;
    site_count = declared_count;
    if (site_count) {
        site_records = static_cast<HookSiteRecord*>(std::calloc(site_count, sizeof(HookSiteRecord)));
        if (!site_records) site_count = 0;  // no site can be armed; every registration is reported
    }
    std::memset(site_bitmap, 0, sizeof site_bitmap);
    all_site_totals = {};
    for (uint32_t i = 0; i < site_count; ++i)
        site_bitmap[site_table[i].address >> 6] |= uint64_t(1) << (site_table[i].address & 63);

    bool all_matched = true;
    for (int r = 0; r < registration_total; ++r) {
        const HookRegistration& registration = registry[r];
        bool attached = false;
        for (uint32_t s = 0; s < site_count; ++s) {
            const HookSite& site = site_table[s];
            // A named site is matched by name and must then agree on the address; an unnamed site
            // takes any registration at its address. One registration can attach to several sites,
            // so the loop does not stop at a match.
            if (site.name && std::strcmp(site.name, registration.name) == 0) {
                if (site.address != registration.address) {
                    std::fprintf(
                        stderr,
                        "[cyc hooks] plugin %s registered at $%04X, but game.toml declares that site at $%04X\n",
                        registration.name, registration.address, site.address);
                    all_matched = false;
                    attached = true;  // reported already
                    continue;
                }
            } else if (site.name || site.address != registration.address) {
                continue;
            }
            attach(s, r, all_matched);
            attached = true;
        }
        if (!attached) {
            report_no_site(registration);
            all_matched = false;
        }
    }
    registrations_matched = all_matched;
    // Replaces any earlier callback, so that later enabling and disabling updates hooks_present.
    change_callback = rearm;
    rearm();
    return all_matched;
}

bool hook_armed_at(uint16_t pc) {
    // A pending interrupt or reset goes first. The comparison is signed because last_handled_site
    // is -1 when there is none.
    return site_bit(pc) && int32_t(pc) != last_handled_site && !cpu.nmi_pending && !cpu.irq_pending &&
           !cpu.reset_pending;
}

void hook_run_site(uint16_t pc) {
    install_frame_hooks();
    for (uint32_t s = 0; s < site_count; ++s) {
        const HookSite& site = site_table[s];
        HookSiteRecord& record = site_records[s];
        if (site.address != pc || record.registration_count == 0) continue;
        // Checked on every run, because the code visible at an address can change, for instance by
        // bank switching. Sites that share an address are tried in table order, and those whose
        // contents differ are passed over.
        if (!content_matches(site)) {
            record.totals.mismatched += 1;
            all_site_totals.mismatched += 1;
            continue;
        }
        for (unsigned i = 0; i < record.registration_count; ++i) {
            const HookRegistration& registration = registry[record.registrations[i]];
            if (!registration.enabled || !registration.callback) continue;
            record.totals.run += 1;
            all_site_totals.run += 1;
            record.run_this_frame += 1;
            if (registration.callback(pc)) {
                record.totals.handled += 1;
                record.handled_this_frame += 1;
                all_site_totals.handled += 1;
                return_for_the_routine();
                return;
            }
            // The callback moved execution elsewhere without claiming the call, so the remaining
            // ones, meant for the old address, are not run.
            if (cpu.pc != pc) return;
        }
    }
}

void hook_flush_frame_events() {
    for (uint32_t s = 0; s < site_count; ++s) {
        HookSiteRecord& record = site_records[s];
        if (record.run_this_frame == 0) continue;
        // The event packs two 16-bit fields: 3 handled runs at site 2 give 0x00030002. Without the
        // cap, a count of 65536 would be shifted out and read as 0.
        const uint32_t handled = record.handled_this_frame > 0xFFFF ? 0xFFFF : record.handled_this_frame;
        evring_record_full(ring_mod_hook, site_table[s].address, handled << 16 | (s & 0xFFFF), record.run_this_frame);
        record.run_this_frame = 0;
        record.handled_this_frame = 0;
    }
}

void hook_suspend(bool on) {
    // Leaves each registration's enabled flag alone, so lifting the suspension brings back the set
    // that is enabled by then.
    hooks_suspended = on;
    rearm();
}

void hook_site_stats(int index, HookSiteStats& out) {
    if (index < 0) out = all_site_totals;
    else if (uint32_t(index) < site_count && site_records) out = site_records[index].totals;
    else out = {};
}
