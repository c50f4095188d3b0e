// The "nes-session/1" text form. The key registry lives for the process, so
// every test runs in a forked child with an empty registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fresh_process.h"
#include "runtime/session_text.h"

namespace {

// Plain globals serve as the host's settings. Each test body runs in a forked child, so changes
// made there do not reach the next test.
std::string speed = "3";
std::string name = "rink";
int applied_calls;
int notify_calls;

void get_speed(char* out, size_t size) { std::snprintf(out, size, "%s", speed.c_str()); }
void get_speed_alt(char* out, size_t size) { std::snprintf(out, size, "alt-%s", speed.c_str()); }
void get_name(char* out, size_t size) { std::snprintf(out, size, "%s", name.c_str()); }
// Accepts one or more decimal digits and leaves the speed as it was otherwise, which gives the
// tests a value the host refuses.
bool apply_speed(const char* value) {
    if (!*value || std::strspn(value, "0123456789") != std::strlen(value)) return false;
    speed = value;
    return true;
}
// Takes any text, so a refusal of this key must come from the parser and not from the host.
bool apply_name(const char* value) {
    name = value;
    return true;
}
void on_applied() { ++applied_calls; }
void on_notify() { ++notify_calls; }

// Checks that the returned length is that of the text, without the terminator, before handing it
// back.
std::string text_of(int (*writer)(char*, int)) {
    char buffer[512];
    const int length = writer(buffer, sizeof buffer);
    EXPECT_EQ(size_t(length), std::strlen(buffer));
    return buffer;
}

std::string apply(const std::string& text) {
    // Filled beforehand so that a failure which sets no error text would show up as "stale".
    char error[128] = "stale";
    return session_apply_text(text.c_str(), error, sizeof error) ? "ok" : error;
}

}  // namespace

TEST(SessionText, ReadsBackWhatItWrites) {
    in_fresh_process([] {
        ASSERT_TRUE(session_register_key("game.speed", get_speed, apply_speed, on_notify));
        ASSERT_TRUE(session_register_key("game.name", get_name, apply_name, nullptr));
        session_set_applied_callback(on_applied);
        const std::string text = text_of(session_text);
        EXPECT_EQ(text, "nes-session/1\ngame.speed=3\ngame.name=rink\n");
        // Both values are changed after the text was taken, so they can return to 3 and rink only
        // through the apply.
        speed = "9";
        name = "pond";
        EXPECT_EQ(apply(text), "ok");
        EXPECT_EQ(speed, "3");
        EXPECT_EQ(name, "rink");
        EXPECT_EQ(applied_calls, 1);
        session_notify_all();
        EXPECT_EQ(notify_calls, 1);
    });
}

TEST(SessionText, AlternateGetterAndBoundedWrites) {
    in_fresh_process([] {
        ASSERT_TRUE(session_register_key("game.speed", get_speed, apply_speed, nullptr));
        ASSERT_TRUE(session_register_key("game.name", get_name, apply_name, nullptr));
        // An alternate getter can be attached just to a key that is already registered.
        EXPECT_FALSE(session_set_alt_getter("game.nothing", get_speed_alt));
        ASSERT_TRUE(session_set_alt_getter("game.speed", get_speed_alt));
        // A key without an alternate getter falls back to its normal one, as game.name does here.
        EXPECT_EQ(text_of(session_text_alt), "nes-session/1\ngame.speed=alt-3\ngame.name=rink\n");
        // The result counts what would have been written; the buffer keeps a
        // terminated prefix.
        char small[20];
        EXPECT_EQ(session_text(small, sizeof small), int(std::strlen("nes-session/1\ngame.speed=3\n")));
        EXPECT_STREQ(small, "nes-session/1\ngame.");
        // A null buffer or a size of zero writes nothing and returns 0.
        EXPECT_EQ(session_text(nullptr, 100), 0);
        EXPECT_EQ(session_text(small, 0), 0);
    });
}

TEST(SessionText, ApplyRefusals) {
    in_fresh_process([] {
        // With nothing registered the bare header applies and runs the callback.
        session_set_applied_callback(on_applied);
        EXPECT_EQ(apply("nes-session/1\n"), "ok");
        EXPECT_EQ(applied_calls, 1);

        ASSERT_TRUE(session_register_key("game.speed", get_speed, apply_speed, nullptr));
        ASSERT_TRUE(session_register_key("game.name", get_name, apply_name, nullptr));
        // Every registered key has to appear, and the first one missing, in the order of
        // registration, is named in the error. The header needs its newline, while the last line
        // may go without. Blank lines are skipped.
        struct Case {
            const char* text;
            const char* error;
        } cases[] = {
            {"nes-session/2\ngame.speed=1\n", "not a nes-session/1 configuration"},
            {"nes-session/1", "not a nes-session/1 configuration"},
            {"", "not a nes-session/1 configuration"},
            {"nes-session/1\n", "host did not settle 'game.speed'"},
            {"nes-session/1\ngame.speed=4\n", "host did not settle 'game.name'"},
            {"nes-session/1\ngame.speed 4\n", "malformed line 'game.speed 4'"},
            {"nes-session/1\ngame.pace=4\n", "unknown session key 'game.pace'"},
            {"nes-session/1\ngame.speed=fast\ngame.name=x\n", "cannot apply game.speed=fast"},
            {"nes-session/1\n\ngame.speed=5\n\ngame.name=a=b", "ok"},
        };
        for (const Case& c : cases) EXPECT_EQ(apply(c.text), c.error) << c.text;
        // Only the first '=' separates key and value.
        EXPECT_EQ(name, "a=b");
        // One for the bare header and one for the single accepted row: a refused text must not run
        // the callback.
        EXPECT_EQ(applied_calls, 2);
        // A line longer than the writer can produce is refused, not cut.
        EXPECT_EQ(apply("nes-session/1\ngame.speed=5\ngame.name=" + std::string(160, 'x') + "\n").substr(0, 16),
                  "malformed line '");
        // A null text is refused, and with no error buffer given there is nowhere to write a
        // reason.
        EXPECT_FALSE(session_apply_text(nullptr, nullptr, 0));
    });
}

TEST(SessionText, RegistryCapacityAndRefusals) {
    in_fresh_process([] {
        EXPECT_FALSE(session_register_key(nullptr, get_speed, apply_speed, nullptr));
        EXPECT_FALSE(session_register_key("", get_speed, apply_speed, nullptr));
        // The longest key is 31 characters; one more is refused outright, not shortened.
        EXPECT_FALSE(session_register_key(std::string(32, 'k').c_str(), get_speed, apply_speed, nullptr));
        EXPECT_TRUE(session_register_key(std::string(31, 'k').c_str(), get_speed, apply_speed, nullptr));
        EXPECT_FALSE(session_register_key("key", nullptr, apply_speed, nullptr));
        EXPECT_FALSE(session_register_key("key", get_speed, nullptr, nullptr));
        // Starts at 1 because the 31-character key already takes one place, so the loop fills the
        // registry exactly.
        for (int i = 1; i < session_key_capacity; ++i)
            EXPECT_TRUE(session_register_key(("key" + std::to_string(i)).c_str(), get_speed, apply_speed, nullptr));
        EXPECT_FALSE(session_register_key("key13", get_speed, apply_speed, nullptr));
        // The loop registers names up to one below the capacity, so key13 is a new name only while
        // the capacity is 13 or less. Raising it means choosing another name here.
        EXPECT_FALSE(session_has_key("key13"));
        // Re-registering an existing key works even when the registry is full.
        EXPECT_TRUE(session_register_key("key5", get_name, apply_name, on_notify));
        EXPECT_TRUE(session_has_key("key5"));
        session_notify_all();
        // Just key5 was given a notify callback, so the count of 1 shows the new callbacks are the
        // ones in use.
        EXPECT_EQ(notify_calls, 1);
    });
}

TEST(SessionText, EscapingNewlines) {
    char out[32];
    // Newlines become semicolons, so the whole text fits on one line, and the reverse call turns
    // them back.
    session_escape_newlines("a=1\nb=2\n", out, sizeof out);
    EXPECT_STREQ(out, "a=1;b=2;");
    char back[32];
    session_unescape_newlines(out, back, sizeof back);
    EXPECT_STREQ(back, "a=1\nb=2\n");
    // A size of 5 leaves room for four characters and the terminator.
    session_escape_newlines("a=1\nb=2\n", out, 5);
    EXPECT_STREQ(out, "a=1;");
    // Null input gives an empty string, replacing what the buffer held before.
    session_escape_newlines(nullptr, out, sizeof out);
    EXPECT_STREQ(out, "");
    // With a size of zero there is no room even for a terminator, so the marker must survive.
    out[0] = 'x';
    session_unescape_newlines("a;b", out, 0);
    EXPECT_EQ(out[0], 'x');
}
