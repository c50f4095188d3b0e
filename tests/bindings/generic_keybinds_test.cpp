/*
 * Pins both the text the keybind store writes and the key codes it hands back. The store is module
 * state that outlives a test, so each test first resets the players; two of them then load a file
 * from a temporary folder, and the third polls a fake keyboard with no file at all. Players count
 * from 1 and buttons from 0, in the order of the default section below.
 */
#include "launcher/bindings/generic_keybinds.h"

#include "temp_files.h"

#include <unistd.h>

namespace {

const char* const generic_header =
    "# Controller Keybinds\n"
    "# Edit values to customize. Restart the game to apply.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
    "#\n"
    "# l2/r2/l3/r3 are only used by systems with a deeper button set than\n"
    "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.\n"
    "#\n"
    "# Both players default to the same keys. Only a player whose Input\n"
    "# source is Keyboard reads them, so this is not a conflict unless you\n"
    "# put BOTH players on the keyboard -- rebind one if you do.\n"
    "\n"
    "\n";

// Button indices follow these lines: a is 0, b is 1, x is 2, y is 3, up is 8 and r3 is 15. Names
// are padded to eight columns, and the comparison is exact, so spacing and the closing blank line
// count.
const char* const generic_default_player =
    "a       = X\nb       = Z\nx       = S\ny       = A\nl       = C\nr       = V\nstart   = Return\n"
    "select  = Right Shift\nup      = Up\ndown    = Down\nleft    = Left\nright   = Right\nl2      = Q\n"
    "r2      = E\nl3      = None\nr3      = None\n\n";

void reset_all() {
    for (int p = 1; p <= 8; ++p) keybinds_reset_player(p);
}

TEST(GenericKeybinds, MissingFileIsCreatedWithTwoPlayers) {
    TempFolder tmp;
    reset_all();
    std::string base = tmp.path("program");
    // The path passed in need not name an ini file: the last component is replaced, so "program"
    // leads to keybinds.ini beside it.
    keybinds_load(base.c_str());
    EXPECT_EQ(std::string(keybinds_path()), tmp.path("keybinds.ini"));
    EXPECT_EQ(read_text(tmp.path("keybinds.ini")), std::string(generic_header) + "[player1]\n" +
                                                       generic_default_player + "[player2]\n" + generic_default_player);
}

TEST(GenericKeybinds, SectionsPlayersAndPresence) {
    TempFolder tmp;
    reset_all();
    std::string path = tmp.path("keybinds.ini");
    // Button and key names match in any case, but the section name does not: [Player2] is ignored
    // and player 2 keeps Up (82) instead of F2.
    write_text(path,
               "[player1]\nA = none\nb = Nonsense\nx = space\n[player5]\n[player9]\nup = F1\n[Player2]\nup = F2\n"
               "[player3]\nup = F3\n");
    keybinds_load(path.c_str());
    EXPECT_EQ(keybinds_get_key(1, 0), 0);
    EXPECT_EQ(keybinds_get_key(1, 1), 0);
    EXPECT_EQ(keybinds_get_key(1, 2), 44);
    // F1 under [player9] does not reach player 1, although reading player 9 gives player 1's keys.
    EXPECT_EQ(keybinds_get_key(1, 8), 82);
    EXPECT_EQ(keybinds_get_key(2, 8), 82);
    EXPECT_EQ(keybinds_get_key(3, 8), 60);
    EXPECT_EQ(keybinds_get_key(9, 2), 44);  // player 9 is player 1
    EXPECT_EQ(keybinds_get_key(1, 16), 0);
    // Setting one key is enough to give player 6 a section: code 4 is A, and the other buttons are
    // saved as None.
    keybinds_set_key(6, 3, 4);
    ASSERT_TRUE(keybinds_save());
    std::string text = read_text(path);
    EXPECT_NE(text.find("[player1]\na       = None\nb       = None\nx       = Space\n"), std::string::npos);
    EXPECT_NE(text.find("[player3]\n"), std::string::npos);
    EXPECT_NE(text.find("[player5]\na       = None\n"), std::string::npos);  // empty, but met at load
    EXPECT_NE(text.find("[player6]\na       = None\nb       = None\nx       = None\ny       = A\n"), std::string::npos);
    EXPECT_EQ(text.find("[player4]"), std::string::npos);
    EXPECT_EQ(text.find("[player7]"), std::string::npos);
}

TEST(GenericKeybinds, PollMask) {
    reset_all();
    uint8_t state[512] = {};
    EXPECT_EQ(keybinds_poll_mask(nullptr, 1), 0);
    // Button a has index 0 but sets bit 3 (value 8), so mask bits do not follow the button
    // indices. Return (40) and Right Shift (229) give bits 8 and 9, hence 0x300.
    state[27] = 1;  // a's key
    EXPECT_EQ(keybinds_poll_mask(state, 1), 8);
    state[27] = 0;
    state[40] = state[229] = 1;
    EXPECT_EQ(keybinds_poll_mask(state, 1), 0x300);
    state[20] = 1;  // l2 is no bit
    EXPECT_EQ(keybinds_poll_mask(state, 1), 0x300);
    // Three keys are still held here, yet player 4 yields 0: a reset gives that player none of
    // player 1's keys.
    EXPECT_EQ(keybinds_poll_mask(state, 4), 0);
    EXPECT_STREQ(keybinds_input_name(16), "?");
    EXPECT_EQ(keybinds_input_count(), 16);
    // An array rather than a literal, because the trim edits the text in place.
    char line[] = " \t up = W \r\n";
    keybinds_trim(line);
    EXPECT_STREQ(line, "up = W");
}

}  // namespace
