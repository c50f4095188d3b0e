/*
 * Checks how the NES keybinds file is created, completed, read and rewritten, with each test
 * working on its own keybinds.ini in a temporary folder. The usual path is to write some text,
 * call nes_keybinds_load, then compare the getters' answers and the file's new text. Keys are SDL
 * scancodes, with 0 for unbound. Players count from 0, so player 0 is [player1], and buttons run
 * up, down, left, right, a, b, start, select. Setters change the file at once, so the text is read
 * right after them without another load.
 */
#include "launcher/bindings/nes_keybinds.h"
#include "settings/window_settings.h"

#include "temp_files.h"

#include <unistd.h>

namespace {

// The exact bytes expected when no file exists. It has no [player3] or [player4], although the
// getters accept those players. Each doubled backslash is one backslash in the file, the name of
// the backslash key.
const char* const nes_default_file =
    "# NES Controller Keybinds\n"
    "# Edit key names to customize. Use SDL key names.\n"
    "# Common keys: Z, X, Tab, Return, Up, Down, Left, Right\n"
    "# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift\n"
    "\n"
    "[player1]\n"
    "a = Z\nb = X\nselect = \\\nstart = Return\nup = Up\ndown = Down\nleft = Left\nright = Right\n"
    "\n"
    "[player2]\n"
    "a = K\nb = L\nselect = Right Shift\nstart = \\\nup = W\ndown = S\nleft = A\nright = D\n"
    "\n"
    "[zapper]\n"
    "# Mouse as the Zapper light gun (default on for Zapper games):\n"
    "# left click = trigger, mouse position = aim.  Set false to disable.\n"
    "mouse = true\n"
    "# Show a crosshair at the aim point (and hide the OS cursor).\n"
    "crosshair = true\n"
    "\n"
    "[camera]\n"
    "# Optional Voxel/3D camera keys. Gamepad look defaults to the right stick.\n"
    "look_up = Keypad 8\nlook_down = Keypad 2\nlook_left = Keypad 4\nlook_right = Keypad 6\n"
    "roll_left = Keypad 7\nroll_right = Keypad 9\nzoom_in = Keypad +\nzoom_out = Keypad -\n"
    "sprite_smaller = Keypad 1\nsprite_larger = Keypad 3\nreset = Keypad 5\ntoggle = Keypad 0\n"
    "\n"
    "# Gamepad bindings (SDL game-controller button names).\n"
    "# Values may list multiple buttons separated by commas, e.g. \"a, b\".\n"
    "# Valid names: a b x y back start guide leftshoulder rightshoulder\n"
    "#   leftstick rightstick dpup dpdown dpleft dpright (use \"none\" to unbind).\n"
    "# deadzone: left-stick threshold 0-32767.  analog: stick also moves the d-pad.\n"
    "# Names are positional (a=bottom, b=right, x=left, y=top on an Xbox pad).\n"
    "\n"
    "[gamepad1]\n"
    "a = a,b\nb = x,y\nselect = back\nstart = start\nup = dpup\ndown = dpdown\nleft = dpleft\nright = dpright\n"
    "deadzone = 16000\nanalog = true\n"
    "\n"
    "[gamepad2]\n"
    "a = a,b\nb = x,y\nselect = back\nstart = start\nup = dpup\ndown = dpdown\nleft = dpleft\nright = dpright\n"
    "deadzone = 16000\nanalog = true\n"
    "\n";

TEST(NesKeybinds, MissingFileIsCreatedByteForByteAndReadsBack) {
    TempFolder tmp;
    std::string path = tmp.path("keybinds.ini");
    nes_keybinds_load(path.c_str());
    EXPECT_EQ(read_text(path), nes_default_file);
    nes_keybinds_load(path.c_str());
    EXPECT_EQ(read_text(path), nes_default_file);  // a complete file is not touched
    // Listed by button index, not in the file's order: select comes before start in the text, but
    // start is index 6 and select index 7. For player 1 that gives Return = 40, then backslash =
    // 49.
    const int32_t p1[8] = {82, 81, 80, 79, 29, 27, 40, 49};
    const int32_t p2[8] = {26, 22, 4, 7, 14, 15, 49, 229};
    for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 0, b), p1[b]);
        EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 1, b), p2[b]);
        // Players 3 and 4 are valid but start with nothing bound, so all their buttons give 0.
        EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 2, b), 0);
        EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 3, b), 0);
    }
    // Camera actions are numbered in file order: 0 is look_up (Keypad 8 = 96) and 11 is toggle
    // (Keypad 0 = 98).
    EXPECT_EQ(nes_keybinds_get_camera_key(path.c_str(), 0), 96);
    EXPECT_EQ(nes_keybinds_get_camera_key(path.c_str(), 11), 98);
}

TEST(NesKeybinds, OlderFileGainsCameraKeysAndKeepsItsLines) {
    TempFolder tmp;
    std::string path = tmp.path("keybinds.ini");
    // The [camera] section exists but holds one key of twelve, so the load has to add the other
    // eleven below it without disturbing the user's lines or the unknown section.
    write_text(path, "# mine\n[player1]\nup = W\n[other]\nx = 1\n[camera]\nlook_up = nonsense\n");
    nes_keybinds_load(path.c_str());
    std::string text = read_text(path);
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with this string. Later tests use the same form.
    EXPECT_EQ(text.rfind("# mine\n[player1]\nup = W\n[other]\nx = 1\n[camera]\nlook_up = nonsense\nlook_down = Keypad 2\n", 0),
              0u)
        << text;
    EXPECT_NE(text.find("toggle = Keypad 0\n"), std::string::npos);
    EXPECT_EQ(text.find("look_up = Keypad 8"), std::string::npos);  // present, though unreadable
    // A value that names no key counts as unbound, and the default 96 does not replace it.
    EXPECT_EQ(nes_keybinds_get_camera_key(path.c_str(), 0), 0);
    EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 0, 0), 26);
    EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 1, 4), 14);  // player 2 keeps its defaults in memory
}

TEST(NesKeybinds, SectionsCompareWithoutCaseInReaderAndSetter) {
    TempFolder tmp;
    std::string path = tmp.path("keybinds.ini");
    write_text(path, "[Player1]\nUP = W\n[ZAPPER]\nMouse = no\n[ player2 ]\nup = K\n");
    nes_keybinds_load(path.c_str());
    EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 0, 0), 26);
    // Both 26 values are W, but for different reasons: player 1 got it from the file in place of
    // the default 82, while player 2 keeps its default. Had [ player2 ] been accepted, this would
    // be K, 14.
    EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 1, 0), 26);  // blanks inside the brackets: not a section
    int mouse = -1, crosshair = -1;
    nes_keybinds_get_zapper(path.c_str(), &mouse, &crosshair);
    EXPECT_EQ(mouse, 0);
    // The file has no crosshair line, so the default, on, is reported.
    EXPECT_EQ(crosshair, 1);

    // Button 4 is a, and 44 is Space. The new line goes after the section's last entry, under the
    // heading as the user spelled it, and no second [player1] is started.
    nes_keybinds_set_key(path.c_str(), 0, 4, 44);  // lands in the user's [Player1] ...
    EXPECT_EQ(read_text(path).rfind("[Player1]\nUP = W\na = Space\n[ZAPPER]\nMouse = no\n[ player2 ]\nup = K\n\n[camera]\n", 0),
              0u);
    nes_keybinds_load(path.c_str());  // ... and is read back from there
    EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 0, 4), 44);
}

TEST(NesKeybinds, ZapperSwitchValues) {
    TempFolder tmp;
    std::string path = tmp.path("keybinds.ini");
    // The line before sets the switch off; a value that is neither on nor
    // off leaves it so.
    const struct {
        const char* value;
        int mouse;
    } cases[] = {{"true", 1},  {"YES", 1}, {"on", 1},  {"1", 1},       {"false", 0}, {"No", 0},
                 {"OFF", 0},   {"0", 0},   {"", 0},    {"enabled", 0}, {"2", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // With the same key twice, the later line wins if its value is understood: false then YES
        // gives 1, while false then enabled stays 0.
        write_text(path, std::string("[camera]\n[zapper]\nmouse = false\nmouse = ") + c.value + "\n");
        nes_keybinds_load(path.c_str());
        int mouse = -1;
        // Either output pointer may be null when the caller does not want that switch.
        nes_keybinds_get_zapper(path.c_str(), &mouse, nullptr);
        EXPECT_EQ(mouse, c.mouse);
        // The game window's reader of the same file agrees.
        WindowSettings game;
        window_settings_defaults(game);
        ASSERT_TRUE(window_settings_read(game, path.c_str(), nullptr, nullptr));
        EXPECT_EQ(game.zapper_mouse, c.mouse);
        EXPECT_EQ(game.zapper_keys_set & 1, 1);
    }
    write_text(path, "[camera]\n[zapper]\nmouse = yes\n");
    // Any nonzero value means on: the 7 is stored as true and read back as 1.
    nes_keybinds_set_zapper(path.c_str(), 0, 7);
    nes_keybinds_load(path.c_str());
    int mouse = -1, crosshair = -1;
    nes_keybinds_get_zapper(path.c_str(), &mouse, &crosshair);
    EXPECT_EQ(mouse, 0);
    EXPECT_EQ(crosshair, 1);
    // The existing mouse line is replaced where it stands, and the missing crosshair line is added
    // right below it.
    EXPECT_NE(read_text(path).find("[zapper]\nmouse = false\ncrosshair = true\n"), std::string::npos);
}

TEST(NesKeybinds, KeyValuesThatDoNotParseAreUnboundAndWrittenAsNone) {
    TempFolder tmp;
    std::string path = tmp.path("keybinds.ini");
    // Covers the ways a line can go wrong. none, an unknown name and an empty value all give 0.
    // Aliases work, so esc is 41 and LSHIFT equals Left Shift, 225. A start line without an equals
    // sign is no entry, so start keeps its default 40, as the absent select keeps 49.
    write_text(path,
               "[player1]\nup = none\ndown = Nonsense Key\nleft =\nright = esc\na = LSHIFT\nb = Left Shift\n"
               "start\n");
    nes_keybinds_load(path.c_str());
    const int32_t expected[8] = {0, 0, 0, 41, 225, 225, 40, 49};
    for (int b = 0; b < 8; ++b) EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 0, b), expected[b]) << b;
    nes_keybinds_set_key(path.c_str(), 0, 0, 0);
    // The capital N shows that the setter rewrote the line, since the file began with a lower-case
    // none.
    EXPECT_NE(read_text(path).find("up = None\n"), std::string::npos);
}

TEST(NesKeybinds, OutOfRangeDoesNothingAndResetWritesAllEight) {
    TempFolder tmp;
    std::string path = tmp.path("keybinds.ini");
    write_text(path, "[camera]\n");
    nes_keybinds_load(path.c_str());
    // Taken after the load, because the load itself may extend the file; from here on only the
    // refused setters could change it.
    std::string before = read_text(path);
    EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 4, 0), 0);
    EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 0, 8), 0);
    // Key 20 is a valid scancode, so only the index can cause the refusal. The limits tested are
    // players 0 to 3, buttons 0 to 7 and camera actions 0 to 11.
    nes_keybinds_set_key(path.c_str(), 4, 0, 20);
    nes_keybinds_set_key(path.c_str(), 0, 8, 20);
    nes_keybinds_set_key(path.c_str(), -1, 0, 20);
    nes_keybinds_set_camera_key(path.c_str(), 12, 20);
    EXPECT_EQ(read_text(path), before);

    // Index 2 is [player3], whose defaults are all unbound, so the reset creates the section with
    // eight None lines in button-index order.
    nes_keybinds_reset_player(path.c_str(), 2);
    EXPECT_NE(read_text(path).find("[player3]\nup = None\ndown = None\nleft = None\nright = None\na = None\n"
                                   "b = None\nstart = None\nselect = None\n"),
              std::string::npos);
    nes_keybinds_set_camera_key(path.c_str(), 6, 4);
    EXPECT_EQ(nes_keybinds_get_camera_key(path.c_str(), 6), 4);
    nes_keybinds_reset_camera(path.c_str());
    // Action 6 is zoom_in; the reset turns the A key (4) back into Keypad + (87).
    EXPECT_EQ(nes_keybinds_get_camera_key(path.c_str(), 6), 87);
    EXPECT_NE(read_text(path).find("zoom_in = Keypad +\n"), std::string::npos);
}

TEST(NesKeybinds, LongLinesAreReadWhole) {
    TempFolder tmp;
    std::string path = tmp.path("keybinds.ini");
    // The tail of a long comment must not be taken for an entry.
    write_text(path, "[player1]\n#" + std::string(300, '-') + "up = Q\n[camera]\n");
    nes_keybinds_load(path.c_str());
    EXPECT_EQ(nes_keybinds_get_key(path.c_str(), 0, 0), 82);
}

}  // namespace
