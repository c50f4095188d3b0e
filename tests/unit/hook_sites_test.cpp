// Mod hook sites and the hook registry. Registrations live for the process,
// so every test runs in a forked child.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "fresh_process.h"
#include "records/evring.h"
#include "runtime/hook_sites.h"
#include "test_machine.h"

namespace {

// $8000: JSR $8010; LDX #$01; JMP $8005
// $8010: LDA #$55; STA $10; RTS         (site "skater")
// $8020: "123456789"                    (site with a content check)
std::vector<uint8_t> program() {
    std::vector<uint8_t> code(0x40, 0xEA);
    const uint8_t main_code[] = {0x20, 0x10, 0x80, 0xA2, 0x01, 0x4C, 0x05, 0x80};
    const uint8_t routine[] = {0xA9, 0x55, 0x85, 0x10, 0x60};
    std::memcpy(&code[0x00], main_code, sizeof main_code);
    std::memcpy(&code[0x10], routine, sizeof routine);
    std::memcpy(&code[0x20], "123456789", 9);
    return code;
}

constexpr uint32_t crc_of_123456789 = 0xCBF43926;  // the CRC-32 check value

const HookSite sites[] = {
    {"skater", 0x8010, 0, 0},
    {nullptr, 0x8010, 0, 0},
    {"goalie", 0x8030, 0, 0},
    {"checked", 0x8020, 9, crc_of_123456789},
    {"changed", 0x8020, 9, crc_of_123456789 ^ 1},
    {"too_long", 0x8020, 17, 0},
};

int calls;
int handle_it(uint16_t) { return ++calls, 1; }
int observe_it(uint16_t) { return ++calls, 0; }
int jump_away(uint16_t) {
    ++calls;
    cpu.pc = 0x8005;
    return 0;
}
int second_callback(uint16_t) { return calls += 100, 0; }

void boot_with_sites(const HookSite* table, uint32_t count) {
    test_machine_boot(program());
    hook_set_site_table(table, count);
}

std::string check_output() {
    return stderr_of([] { hook_check_registrations(); });
}

// Runs the main code until the JSR has come back (or something else stopped it).
int run_past_the_call() { return cpu_run_until_return(0x8003, 0xFD); }

}  // namespace

TEST(HookSites, EmptyTableRefusesEveryRegistration) {
    in_fresh_process([] {
        boot_with_sites(nullptr, 0);
        EXPECT_TRUE(hook_check_registrations());
        EXPECT_EQ(hooks_present, 0);
        ASSERT_TRUE(hook_register("skater", 0x8010, handle_it));
        ASSERT_TRUE(hook_set_enabled("skater", true));
        EXPECT_EQ(check_output(),
                  "[cyc hooks] plugin skater registered at $8010: this program declares no such "
                  "[[mod_function_hook]] site (game.toml)\n");
        EXPECT_FALSE(hook_check_registrations());
        EXPECT_EQ(hooks_present, 0);
    });
}

TEST(HookSites, MatchingReportsEveryMisfit) {
    in_fresh_process([] {
        boot_with_sites(sites, 3);
        ASSERT_TRUE(hook_register("skater", 0x8010, observe_it));     // named site
        ASSERT_TRUE(hook_register("anonymous", 0x8010, observe_it));  // the unnamed site at $8010
        ASSERT_TRUE(hook_register("goalie", 0x8031, observe_it));     // declared elsewhere
        ASSERT_TRUE(hook_register("referee", 0x9000, observe_it));    // no site at all
        EXPECT_EQ(check_output(),
                  "[cyc hooks] plugin goalie registered at $8031, but game.toml declares that site at $8030\n"
                  "[cyc hooks] plugin referee registered at $9000: this program declares no such "
                  "[[mod_function_hook]] site (game.toml)\n");
        ASSERT_TRUE(hook_set_enabled("skater", true));
        EXPECT_EQ(hooks_present, 0) << "a failed check leaves every site unarmed";
    });
}

TEST(HookSites, NinthRegistrationAtOneSiteIsRefused) {
    in_fresh_process([] {
        boot_with_sites(sites + 1, 1);
        static char names[9][8];
        for (int i = 0; i < 9; ++i) {
            std::snprintf(names[i], sizeof names[i], "mod%d", i);
            ASSERT_TRUE(hook_register(names[i], 0x8010, observe_it));
        }
        EXPECT_EQ(check_output(), "[cyc hooks] more than 8 plugins at site  $8010\n");
    });
}

TEST(HookSites, HandledCallbackReturnsFromTheRoutine) {
    in_fresh_process([] {
        boot_with_sites(sites, 1);
        ASSERT_TRUE(hook_register("skater", 0x8010, handle_it));
        EXPECT_TRUE(hook_check_registrations());
        EXPECT_EQ(hooks_present, 0) << "nothing enabled yet";
        ASSERT_TRUE(hook_set_enabled("skater", true));
        EXPECT_EQ(hooks_present, 1);
        clock_bus.hw.ram[0x10] = 0;
        EXPECT_EQ(run_past_the_call(), 0);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(clock_bus.hw.ram[0x10], 0) << "the routine's own code was skipped";
        EXPECT_EQ(cpu.s, 0xFD);
        HookSiteStats stats;
        hook_site_stats(0, stats);
        EXPECT_EQ(stats.run, 1u);
        EXPECT_EQ(stats.handled, 1u);
        hook_site_stats(-1, stats);
        EXPECT_EQ(stats.handled, 1u);
        hook_site_stats(7, stats);
        EXPECT_EQ(stats.run, 0u);

        hook_flush_frame_events();
        RingEvent event;
        ASSERT_TRUE(evring_get(evring_total() - 1, event));
        EXPECT_EQ(event.kind, ring_mod_hook);
        EXPECT_EQ(event.a, 0x8010);
        EXPECT_EQ(event.b, 1u << 16 | 0u);
        EXPECT_EQ(event.c, 1u);
        const uint64_t events = evring_total();
        hook_flush_frame_events();
        EXPECT_EQ(evring_total(), events) << "the frame counters were cleared";
    });
}

TEST(HookSites, ObservingCallbackLetsTheInstructionRunOnce) {
    in_fresh_process([] {
        boot_with_sites(sites + 1, 1);  // the unnamed site takes both
        ASSERT_TRUE(hook_register("skater", 0x8010, observe_it));
        ASSERT_TRUE(hook_register("second", 0x8010, second_callback));
        ASSERT_TRUE(hook_check_registrations());
        ASSERT_TRUE(hook_set_enabled("skater", true));
        ASSERT_TRUE(hook_set_enabled("second", true));
        EXPECT_EQ(run_past_the_call(), 0);
        EXPECT_EQ(calls, 101) << "both registrations ran once, then the instruction";
        EXPECT_EQ(clock_bus.hw.ram[0x10], 0x55);
        EXPECT_EQ(last_handled_site, -1);
    });
}

TEST(HookSites, CallbackThatMovesPcStopsTheSite) {
    in_fresh_process([] {
        boot_with_sites(sites, 2);
        ASSERT_TRUE(hook_register("skater", 0x8010, jump_away));
        ASSERT_TRUE(hook_register("second", 0x8010, second_callback));
        ASSERT_TRUE(hook_check_registrations());
        ASSERT_TRUE(hook_set_enabled("skater", true));
        ASSERT_TRUE(hook_set_enabled("second", true));
        cpu.pc = 0x8010;
        ASSERT_TRUE(hook_armed_at(0x8010));
        hook_run_site(0x8010);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(cpu.pc, 0x8005);
    });
}

TEST(HookSites, NotArmedWhileAnInterruptIsPendingOrRightAfterHandling) {
    in_fresh_process([] {
        boot_with_sites(sites, 1);
        ASSERT_TRUE(hook_register("skater", 0x8010, observe_it));
        ASSERT_TRUE(hook_check_registrations());
        ASSERT_TRUE(hook_set_enabled("skater", true));
        EXPECT_TRUE(hook_armed_at(0x8010));
        EXPECT_FALSE(hook_armed_at(0x8011));
        for (uint8_t* flag : {&cpu.nmi_pending, &cpu.irq_pending, &cpu.reset_pending}) {
            *flag = 1;
            EXPECT_FALSE(hook_armed_at(0x8010));
            *flag = 0;
        }
        last_handled_site = 0x8010;
        EXPECT_FALSE(hook_armed_at(0x8010));
        hook_suspend(true);
        EXPECT_EQ(hooks_present, 0);
        EXPECT_EQ(last_handled_site, -1);
        hook_suspend(false);
        EXPECT_EQ(hooks_present, 1);
        hook_disable_all();
        EXPECT_EQ(hooks_present, 0);
        EXPECT_EQ(hook_enabled_count(), 0);
    });
}

TEST(HookSites, ContentCheckSkipsChangedCode) {
    in_fresh_process([] {
        boot_with_sites(sites + 3, 3);
        ASSERT_TRUE(hook_register("checked", 0x8020, handle_it));
        ASSERT_TRUE(hook_register("changed", 0x8020, handle_it));
        ASSERT_TRUE(hook_register("too_long", 0x8020, handle_it));
        ASSERT_TRUE(hook_check_registrations());
        for (const char* name : {"checked", "changed", "too_long"}) ASSERT_TRUE(hook_set_enabled(name, true));
        cpu.s = 0xFB;  // a return address $8002 on the stack
        clock_bus.hw.ram[0x1FD] = 0x02;
        clock_bus.hw.ram[0x1FC] = 0x80;
        hook_run_site(0x8020);
        EXPECT_EQ(calls, 1) << "only the site whose bytes still match ran";
        HookSiteStats stats;
        hook_site_stats(-1, stats);
        EXPECT_EQ(stats.mismatched, 0u) << "the first site handled it; the others were not reached";
        hook_set_enabled("checked", false);
        hook_run_site(0x8020);
        hook_site_stats(-1, stats);
        EXPECT_EQ(stats.mismatched, 2u);
        hook_site_stats(1, stats);
        EXPECT_EQ(stats.mismatched, 1u);
        EXPECT_EQ(calls, 1);
    });
}

TEST(HookRegistry, RegistrationRules) {
    in_fresh_process([] {
        static int changes;
        hook_set_change_callback([] { ++changes; });
        EXPECT_FALSE(hook_register(nullptr, 0x8000, handle_it));
        EXPECT_FALSE(hook_register("", 0x8000, handle_it));
        EXPECT_FALSE(hook_register("a", 0x8000, nullptr));
        EXPECT_TRUE(hook_register("a", 0x8000, handle_it));
        EXPECT_TRUE(hook_register("a", 0x8000, handle_it)) << "the same registration again";
        EXPECT_FALSE(hook_register("a", 0x8001, handle_it));
        EXPECT_FALSE(hook_register("a", 0x8000, observe_it));
        EXPECT_EQ(hook_registration_count(), 1);
        EXPECT_FALSE(hook_is_enabled("a"));
        EXPECT_FALSE(hook_set_enabled("b", true));
        EXPECT_TRUE(hook_set_enabled("a", true));
        EXPECT_TRUE(hook_set_enabled("a", true));
        EXPECT_EQ(changes, 1) << "no change, no callback";
        EXPECT_TRUE(hook_is_enabled("a"));
        EXPECT_EQ(hook_enabled_count(), 1);

        const char* name = nullptr;
        uint16_t address = 0;
        bool enabled = false;
        HookCallback callback = nullptr;
        EXPECT_TRUE(hook_registration_at(0, &name, &address, &enabled, &callback));
        EXPECT_STREQ(name, "a");
        EXPECT_EQ(address, 0x8000);
        EXPECT_TRUE(enabled);
        EXPECT_EQ(callback, handle_it);
        EXPECT_TRUE(hook_registration_at(0, nullptr, nullptr, nullptr, nullptr));
        EXPECT_FALSE(hook_registration_at(1, &name, nullptr, nullptr, nullptr));

        EXPECT_TRUE(hook_dispatch_address(0x8000));
        EXPECT_FALSE(hook_dispatch_address(0x8001));
        EXPECT_EQ(hook_dispatch_count(), 1u);

        static char names[128][8];
        for (int i = 1; i < hook_registration_capacity; ++i) {
            std::snprintf(names[i], sizeof names[i], "m%d", i);
            ASSERT_TRUE(hook_register(names[i], 0x8000, observe_it));
        }
        EXPECT_FALSE(hook_register("one_more", 0x8000, observe_it));
        hook_disable_all();
        EXPECT_EQ(changes, 2);
        EXPECT_FALSE(hook_dispatch_address(0x8000));
    });
}
