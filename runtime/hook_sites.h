// Mod hook sites and the hook registry. A mod registers a callback for a
// CPU address; when execution reaches a declared hook site there, the frame
// runner calls it between instructions, and a callback that says it handled
// the routine gets an RTS performed on its behalf. Only addresses the build
// declares as sites (with an optional content check) can be hooked.
#pragma once

#include <cstdint>

constexpr int hook_registration_capacity = 128;
constexpr int hook_registrations_per_site = 8;
constexpr int hook_check_length_limit = 16;

// One declared site of the build's generated table.
struct HookSite {
    const char* name;      // null: matched by address only
    uint16_t address;
    uint8_t check_length;  // 0 = no content check; above 16 always mismatches
    uint32_t check_crc;    // CRC-32 of check_length bytes at the address
};

// Non-zero means "handled": the runtime returns from the routine for it.
using HookCallback = int (*)(uint16_t pc);
using HookChangeCallback = void (*)();

struct HookSiteStats {
    uint64_t run;
    uint64_t handled;
    uint64_t mismatched;
};

// The build's site table (empty in the default build); takes effect at the
// next hook_check_registrations.
void hook_set_site_table(const HookSite* sites, uint32_t count);

// Registry. The name pointer is stored; the caller keeps the text alive.
bool hook_register(const char* name, uint16_t site_address, HookCallback callback);
bool hook_set_enabled(const char* name, bool on);
void hook_disable_all();
bool hook_is_enabled(const char* name);
bool hook_dispatch_address(uint16_t pc);
uint64_t hook_dispatch_count();
int hook_registration_count();
bool hook_registration_at(int index, const char** name, uint16_t* address, bool* enabled, HookCallback* callback);
int hook_enabled_count();
void hook_set_change_callback(HookChangeCallback callback);

// Sites. Matches every registration to a site once after power-on; false
// (with one line per problem on standard error) when one does not match.
bool hook_check_registrations();
bool hook_armed_at(uint16_t pc);
void hook_run_site(uint16_t pc);
void hook_flush_frame_events();
void hook_suspend(bool on);
// A site's totals, or with a negative index the totals of all sites.
void hook_site_stats(int index, HookSiteStats& out);
