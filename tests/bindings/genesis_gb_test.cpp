/*
 * Checks two key stores that live inside settings files shared with other lines: sectioned Genesis
 * input and flat GB preferences. The tests write a file, load it, then read values through the
 * getters or change one and compare the file's text. The setters write to disk at once, without a
 * separate save. One changed value makes the store write its full set of lines, while foreign
 * lines keep their place.
 */
#include "launcher/bindings/gb_prefs.h"
#include "launcher/bindings/genesis_input.h"

#include "temp_files.h"

#include <unistd.h>

namespace {

TEST(GenesisInput, NewSectionAppendedAfterTheRuntimesLines) {
    TempFolder tmp;
    std::string path = tmp.path("settings.ini");
    write_text(path, "[video]\nscale = 3\n");
    genesis_input_load(path.c_str());
    genesis_input_set_key(path.c_str(), 0, 0, 26);
    std::string expected = "[video]\nscale = 3\n\n[input.p1]\n";
    // The three arrays run in parallel by button index. Only Up was set, to 26; the other entries
    // are defaults, and they are written too, first the key lines and then the pad lines.
    const char* names[] = {"Up", "Down", "Left", "Right", "A", "B", "C", "Start", "X", "Y", "Z", "Mode"};
    const int keys[] = {26, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 42};
    const int pads[] = {11, 12, 13, 14, 1, 0, 2, 6, 3, 9, 10, 4};
    for (int b = 0; b < 12; ++b) expected += std::string("key.") + names[b] + " = " + std::to_string(keys[b]) + "\n";
    for (int b = 0; b < 12; ++b) expected += std::string("pad.") + names[b] + " = button:" + std::to_string(pads[b]) + "\n";
    EXPECT_EQ(read_text(path), expected);
}

TEST(GenesisInput, InPlaceEditsAndPadValues) {
    TempFolder tmp;
    std::string path = tmp.path("settings.ini");
    write_text(path,
               "[input.p2]\nkey.Up=90\nkey.Upper = 1\npad.A = axis:2:-\npad.B = axis:2\npad.C = none\n"
               "pad.X = hat:1\n# note\n\n\n[Input.p1]\nkey.Up = 5\n[input.p5]\nkey.Up = 6\n");
    genesis_input_load(path.c_str());
    int32_t type, code, direction;
    // Players count from 0 here, so player 1 reads [input.p2], and button 4 is A. The text
    // axis:2:- comes back as type 2, code 2, direction -1.
    genesis_input_get_pad(path.c_str(), 1, 4, &type, &code, &direction);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(direction, -1);
    // An axis without a sign counts as positive, and the next write spells it out as axis:2:+.
    genesis_input_get_pad(path.c_str(), 1, 5, &type, &code, &direction);
    EXPECT_EQ(direction, 1);
    // Null is accepted for outputs the caller does not need. The unknown form hat:1 below reads as
    // type 0, just like none, and is later written back as none.
    genesis_input_get_pad(path.c_str(), 1, 6, &type, nullptr, nullptr);
    EXPECT_EQ(type, 0);
    genesis_input_get_pad(path.c_str(), 1, 8, &type, nullptr, nullptr);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(genesis_input_get_key(path.c_str(), 1, 0), 90);
    EXPECT_EQ(genesis_input_get_key(path.c_str(), 0, 0), 82);  // [Input.p1] is no section
    // Player 4 gets 0 even though the file has an [input.p5] section with a key for Up.
    EXPECT_EQ(genesis_input_get_key(path.c_str(), 4, 0), 0);

    genesis_input_set_pad(path.c_str(), 1, 4, 2, 5, 1);
    std::string text = read_text(path);
    // A search from the end limited to position 0 is a prefix test. Known lines are rewritten
    // where they stand, key.Upper stays as a different key, and missing lines go in after the
    // section's last non-blank line, here the note.
    EXPECT_EQ(text.rfind("[input.p2]\nkey.Up = 90\nkey.Upper = 1\npad.A = axis:5:+\npad.B = axis:2:+\npad.C = none\n"
                         "pad.X = none\n# note\nkey.Down = 14\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("pad.Mode = button:4\n\n\n[Input.p1]\nkey.Up = 5\n[input.p5]\n"), std::string::npos) << text;
    genesis_input_load(path.c_str());
    genesis_input_get_pad(path.c_str(), 1, 4, &type, &code, &direction);
    EXPECT_EQ(code, 5);
    genesis_input_set_key(path.c_str(), 2, 12, 4);  // out of range: nothing
    EXPECT_EQ(read_text(path), text);
}

TEST(GbPrefs, DuplicateRuleAtLoad) {
    TempFolder tmp;
    std::string path = tmp.path("runtime_prefs.ini");
    // The rows show who keeps a key used twice: a key from the file beats a default, slot 0 beats
    // slot 1, and within slot 0 up beats down. For example, down.0=key:82 takes up's default 82,
    // so up reads 0.
    const struct {
        const char* lines;
        int button, slot;
        int32_t expected;
    } cases[] = {
        {"keyboard.down.0=key:82\n", 0, 0, 0},
        {"keyboard.down.0=key:82\n", 1, 0, 82},
        {"keyboard.up.0=key:9\nkeyboard.down.0=key:9\n", 0, 0, 9},
        {"keyboard.up.0=key:9\nkeyboard.down.0=key:9\n", 1, 0, 0},
        {"keyboard.up.1=key:9\nkeyboard.start.0=key:9\n", 0, 1, 0},
        {"keyboard.up.1=key:9\nkeyboard.start.0=key:9\n", 6, 0, 9},
        {"keyboard.up.0=key:x\n", 0, 0, 0},
        {"keyboard.up.0=off\n", 0, 0, 82},
        {"keyboard.up.0 = none\n", 0, 0, 0},
        {"Keyboard.up.0=key:9\n", 0, 0, 82},
    };
    // The last four rows separate a cleared key from an ignored line: key:x and none give 0, while
    // off and a capital K leave the default 82.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        write_text(path, c.lines);
        gb_prefs_load(path.c_str());
        EXPECT_EQ(gb_prefs_get_key(path.c_str(), c.button, c.slot), c.expected);
    }
}

TEST(GbPrefs, WritesSixteenLinesInPlace) {
    TempFolder tmp;
    std::string path = tmp.path("runtime_prefs.ini");
    write_text(path, "volume=3\n\nkeyboard.up.0 = key:82\r\n# mine\n");
    gb_prefs_load(path.c_str());
    // Key 82 belonged to up, slot 0. Giving it to button 4 (a) clears it there, so one call
    // changes two bindings.
    EXPECT_TRUE(gb_prefs_set_key(path.c_str(), 4, 0, 82));
    EXPECT_EQ(gb_prefs_get_key(path.c_str(), 0, 0), 0);
    // Codes stop at 511 and buttons at 7; a refused call returns false and leaves the earlier
    // binding as it was.
    EXPECT_FALSE(gb_prefs_set_key(path.c_str(), 4, 0, 512));
    EXPECT_FALSE(gb_prefs_set_key(path.c_str(), 8, 0, 5));
    EXPECT_EQ(gb_prefs_get_key(path.c_str(), 4, 0), 82);
    // Eight buttons with two slots make sixteen lines. The existing up line is rewritten in place
    // without its blanks and carriage return; the other fifteen follow at the end in button and
    // slot order.
    EXPECT_EQ(read_text(path),
              "volume=3\n\nkeyboard.up.0=none\n# mine\nkeyboard.up.1=key:26\nkeyboard.down.0=key:81\n"
              "keyboard.down.1=key:22\nkeyboard.left.0=key:80\nkeyboard.left.1=key:4\nkeyboard.right.0=key:79\n"
              "keyboard.right.1=key:7\nkeyboard.a.0=key:82\nkeyboard.a.1=key:13\nkeyboard.b.0=key:27\n"
              "keyboard.b.1=key:14\nkeyboard.start.0=key:40\nkeyboard.start.1=none\nkeyboard.select.0=key:42\n"
              "keyboard.select.1=key:229\n");
    gb_prefs_load(path.c_str());
    EXPECT_EQ(gb_prefs_get_key(path.c_str(), 4, 0), 82);
    EXPECT_EQ(gb_prefs_get_key(path.c_str(), 0, 0), 0);
}

}  // namespace
