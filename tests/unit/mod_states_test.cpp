// The mod-state registry. It lives for the process (the background layer
// registers into it), so the tests that fill it run in a forked child.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fresh_process.h"
#include "runtime/mod_states.h"

namespace {

// Checks how the registry stores, replaces, looks up and refuses named sets of save, load and
// validate callbacks. The callbacks are never run: the tests only compare the pointers handed
// back, so each pair needs two different functions. Each test body runs in a child process and
// starts from its own copy of the registry, which leaves the parent's entries alone.
uint32_t save_a(uint8_t*, uint32_t) { return 1; }
uint32_t save_b(uint8_t*, uint32_t) { return 2; }
bool load_a(const uint8_t*, uint32_t) { return true; }
bool load_b(const uint8_t*, uint32_t) { return false; }
bool validate_a(const uint8_t*, uint32_t) { return true; }

}  // namespace

TEST(ModStates, ReRegisteringReplacesCallbacksAndKeepsValidate) {
    in_fresh_process([] {
        ASSERT_TRUE(mod_state_register("cyc.background", save_a, load_a));
        ASSERT_TRUE(mod_state_set_validate("cyc.background", validate_a));
        ASSERT_TRUE(mod_state_register("cyc.background", save_b, load_b));
        // The second registration reused the entry with the same name, so the count stays at 1 and
        // index 0 stays valid.
        EXPECT_EQ(mod_state_count(), 1);
        EXPECT_STREQ(mod_state_name(0), "cyc.background");
        EXPECT_EQ(mod_state_save_fn(0), save_b);
        EXPECT_EQ(mod_state_load_fn("cyc.background"), load_b);
        EXPECT_EQ(mod_state_validate_fn(0), validate_a);
        // An index outside the registered range, on either side, gives null, as does an unknown or
        // null name.
        EXPECT_EQ(mod_state_name(1), nullptr);
        EXPECT_EQ(mod_state_save_fn(-1), nullptr);
        EXPECT_EQ(mod_state_validate_fn(1), nullptr);
        EXPECT_EQ(mod_state_load_fn("other"), nullptr);
        EXPECT_EQ(mod_state_load_fn(nullptr), nullptr);
    });
}

TEST(ModStates, RefusalsAndCapacity) {
    in_fresh_process([] {
        EXPECT_FALSE(mod_state_register(nullptr, save_a, load_a));
        EXPECT_FALSE(mod_state_register("", save_a, load_a));
        EXPECT_FALSE(mod_state_register("x", nullptr, load_a));
        EXPECT_FALSE(mod_state_register("x", save_a, nullptr));
        // The longest accepted name has 63 characters; 64 is refused.
        EXPECT_FALSE(mod_state_register(std::string(64, 'n').c_str(), save_a, load_a));
        EXPECT_TRUE(mod_state_register(std::string(63, 'n').c_str(), save_a, load_a));
        EXPECT_FALSE(mod_state_set_validate("missing", validate_a));
        EXPECT_FALSE(mod_state_set_validate(nullptr, validate_a));
        EXPECT_FALSE(mod_state_set_validate(std::string(63, 'n').c_str(), nullptr));
        // Fill up whatever room the registry has left.
        for (int i = mod_state_count(); i < mod_state_capacity; ++i)
            EXPECT_TRUE(mod_state_register(("mod" + std::to_string(i)).c_str(), save_a, load_a));
        // The refused registrations took no room. The 63-character name sits at index 0 and the
        // loop added mod1 to mod31, so each of those names matches its index.
        EXPECT_EQ(mod_state_count(), 32);
        EXPECT_FALSE(mod_state_register("one_more", save_a, load_a));
        // A full registry still accepts a name it already holds, since replacing needs no new
        // entry; mod31 keeps index 31.
        EXPECT_TRUE(mod_state_register("mod31", save_b, load_b));
        EXPECT_EQ(mod_state_count(), 32);
        EXPECT_EQ(mod_state_save_fn(31), save_b);
    });
}
