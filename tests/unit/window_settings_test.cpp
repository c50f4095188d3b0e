// config.ini: the reader's ranges, letter cases and messages, and the
// writer's layout read back unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "atomic_file_test_support.h"
#include "settings/window_settings.h"

namespace {

// Reads the file in one go with its bytes unchanged, so tests can compare exact text. A file that
// cannot be opened gives an empty string instead of an error.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// text is on disk before the next call opens the file. Zero bytes inside the string are written
// too, which the binary cases below need.
void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

struct ReadResult {
    WindowSettings settings;
    std::string messages;
};

// Starts from the defaults, so a field the text leaves out or gets wrong shows its default in the
// result. The file is always config.ini in the given folder: a second call with the same folder
// overwrites the first text.
ReadResult read_text(const ScratchDir& dir, const std::string& text) {
    const std::string path = dir.file("config.ini");
    write_file(path, text);
    ReadResult result;
    window_settings_defaults(result.settings);
    char* buffer = nullptr;
    size_t length = 0;
    // The stream collects messages in memory it allocates itself. The buffer and length are only
    // valid after a flush or close, so the close has to come before the copy, and the buffer must
    // be freed here.
    FILE* messages = open_memstream(&buffer, &length);
    EXPECT_TRUE(window_settings_read(result.settings, path.c_str(), messages, nullptr));
    std::fclose(messages);
    result.messages = buffer ? buffer : "";
    std::free(buffer);
    return result;
}

TEST(WindowSettings, ValuesAreClampedToTheirRanges) {
    ScratchDir dir;
    const ReadResult r = read_text(dir,
                                   "[Display]\nWindowScale = 12\nFullscreen = 7\n[Audio]\nVolume = -5\n"
                                   "[Rewind]\nDepth = 2\nInterval = 90\n[Input]\nPlayer1Deadzone = 150\n"
                                   "Player2Source = 9\n[Game]\nViewMode = 4\n");
    EXPECT_EQ(r.settings.window_scale, 8);
    EXPECT_EQ(r.settings.fullscreen, 2);
    EXPECT_EQ(r.settings.volume, 0);
    EXPECT_EQ(r.settings.rewind_depth, 4);
    EXPECT_EQ(r.settings.rewind_interval, 60);
    EXPECT_EQ(r.settings.bindings.deadzone[0], 100);
    EXPECT_EQ(r.settings.bindings.source[1], 2);
    EXPECT_EQ(r.settings.view_mode, 2);
    // Clamping is silent. A number out of range is still a readable number, so 12 becomes 8
    // without a message, unlike the unreadable values in the next test.
    EXPECT_EQ(r.messages, "");
    // The first text tests only the upper end of WindowScale, so the lower end needs a read of its
    // own: 0 becomes 1.
    EXPECT_EQ(read_text(dir, "[Display]\nWindowScale = 0\n").settings.window_scale, 1);
}

TEST(WindowSettings, BadValuesKeepTheFieldAndSaySo) {
    ScratchDir dir;
    const ReadResult r = read_text(dir,
                                   "[Display]\nWindowScale = 3x\n[FDS]\nAutoSwap = maybe\nFastLoad = DEFAULT\n"
                                   "[Audio]\nSynthesis = loud\n[Keyboard.Player1]\na = NoSuchKey\nb = Q\n");
    const std::string path = dir.file("config.ini");
    // 3 is also the default, so the value alone does not tell a refused 3x from a parsed 3. The
    // message expected below settles it.
    EXPECT_EQ(r.settings.window_scale, 3);
    EXPECT_EQ(r.settings.fds_auto_swap, -1);
    // DEFAULT in capitals is an accepted word and gives -1 without a message, while AutoSwap keeps
    // the same -1 because its word was refused.
    EXPECT_EQ(r.settings.fds_fast_load, -1);
    EXPECT_EQ(r.settings.bindings.nes[0][0].key, 29) << "the default Z stays";
    EXPECT_EQ(r.settings.bindings.nes[0][1].key, 20) << "Q";
    // The whole text is compared, so it also proves that FastLoad = DEFAULT and b = Q cause no
    // message. Lines count from 1 and section headers count too: [Display] is 1, WindowScale 2,
    // [FDS] 3, AutoSwap 4.
    EXPECT_EQ(r.messages, path + ":2: cannot read WindowScale = 3x (kept the default)\n" + path +
                              ":4: cannot read AutoSwap = maybe (kept the default)\n" + path +
                              ":7: cannot read Synthesis = loud (kept the default)\n" + path +
                              ":9: cannot read a = NoSuchKey (kept the default)\n");
}

TEST(WindowSettings, LetterCasesOfSectionsAndKeys) {
    ScratchDir dir;
    const ReadResult r = read_text(dir,
                                   "[display]\nwindowscale = 5\n[ZAPPER]\nmouse = off\n[Keyboard.shortcuts]\n"
                                   "MENU = F1\n[keyboard.Player1]\na = A\n[Gamepad.player2]\nb = y\n"
                                   "[Gamepad.Player2]\nB = Y\n[Input]\nplayer1source = 0\nPlayer2source = 1\n");
    EXPECT_EQ(r.settings.window_scale, 5);
    EXPECT_EQ(r.settings.zapper_mouse, 0);
    // One bit per Zapper key the file held. Only Mouse is present here, giving 1; a file with both
    // Mouse and Crosshair gives 3.
    EXPECT_EQ(r.settings.zapper_keys_set, 1u);
    EXPECT_EQ(r.settings.bindings.shortcut[1].key, 58) << "F1; the Shortcuts suffix takes any case";
    EXPECT_EQ(r.settings.bindings.nes[0][0].key, 29) << "keyboard. in lower case is not a binding section";
    EXPECT_EQ(r.settings.bindings.nes[1][1].pad, 4) << "only the exact Player2 section sets y";
    EXPECT_EQ(r.settings.bindings.source[0], 1) << "the Player prefix compares exactly";
    // The default is 2, so 1 shows that Player2source was taken: after the exact Player prefix,
    // the rest of the key may be in any case.
    EXPECT_EQ(r.settings.bindings.source[1], 1);
}

TEST(WindowSettings, FirstWriteHasTheHeaderAndEverySection) {
    ScratchDir dir;
    WindowSettings s;
    window_settings_defaults(s);
    const std::string path = dir.file("config.ini");
    ASSERT_TRUE(window_settings_write(s, path.c_str(), nullptr));
    const std::string text = read_file(path);
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // the file begins with exactly this text. Key order, comments and default values are all fixed
    // by it.
    EXPECT_EQ(text.rfind("# Corvane cycle-backend settings: the launcher, the in-game menu and the\n"
                         "# window write this file. Keys are SDL key and controller names.\n[Display]\n"
                         "WindowScale = 3\nFullscreen = 0\nIntegerScale = 1\nLinearFilter = 0\nVSync = 1\n"
                         "HdPackEnabled = 1\nHdPackDir = \n[Audio]\nEnabled = 1\nVolume = 100\nSynthesis = legacy\n"
                         "[Input]\nPlayer1Source = 1\nPlayer1Device = \nPlayer1Deadzone = 30\nPlayer2Source = 2\n"
                         "Player2Device = \nPlayer2Deadzone = 30\n[Launcher]\nSkipLauncher = 0\n[Rewind]\nEnabled = 0\n"
                         "Depth = 100\nInterval = 4\n[Netplay]\nPlayerName = \n[Zapper]\nMouse = 1\nCrosshair = 1\n"
                         "[FDS]\n# on, off, or default (the game's own setting)\nAutoSwap = default\n"
                         "FastLoad = default\n# the FDS BIOS file, any name (checked by size and CRC); empty: the "
                         "launcher asks for it\nBios = \n[Keyboard.Player1]\na = Z\nb = X\nselect = \\\nstart = Return\n"
                         "up = Up\ndown = Down\nleft = Left\nright = Right\nl = None\nr = None\n[Gamepad.Player1]\n"
                         "a = a\nb = x\nselect = back\nstart = start\nup = dpup\ndown = dpdown\nleft = dpleft\n"
                         "right = dpright\nl = none\nr = none\n[Keyboard.Player2]\n",
                         0),
              0u);
    // A search anywhere in the file, because the second player's bindings stand between the two
    // checked parts and their defaults are not tested here.
    EXPECT_NE(text.find("[Keyboard.Shortcuts]\ndisk = D\nmenu = Escape\nfast_forward = Tab\nscreenshot = F12\n"
                        "fullscreen = F11\nstate_menu = F7\nrewind = F8\n[Gamepad.Shortcuts]\ndisk = leftshoulder\n"
                        "menu = rightshoulder\nfast_forward = righttrigger+\nscreenshot = none\nfullscreen = none\n"
                        "state_menu = back+leftstick\nrewind = back+rightstick\n[Game]\nViewMode = 0\n"),
              std::string::npos);
}

// The changed fields differ from the defaults and are read into fresh defaults, so a key the
// writer dropped or the reader missed would show up as a difference.
TEST(WindowSettings, WhatTheWriterWritesReadsBackTheSame) {
    ScratchDir dir;
    WindowSettings s;
    window_settings_defaults(s);
    s.window_scale = 5;
    s.fullscreen = 2;
    s.volume = 42;
    s.audio_synthesis = 1;
    s.fds_auto_swap = 1;
    s.fds_fast_load = 0;
    s.zapper_crosshair = 0;
    std::snprintf(s.player_name, sizeof s.player_name, "Ice Man");
    std::snprintf(s.hd_pack_dir, sizeof s.hd_pack_dir, "/tmp/my packs");
    // Backslashes must come back as they are, with no escaping on either side.
    std::snprintf(s.fds_bios, sizeof s.fds_bios, "C:\\bios\\disksys.rom");
    std::snprintf(s.game_profile, sizeof s.game_profile, "hockey");
    std::snprintf(s.bindings.device[1], sizeof s.bindings.device[1], "03000000de280000ff11000001000000");
    s.bindings.nes[1][0] = {4, 1003};
    s.bindings.game[0][1] = {225, 109};
    // The default key for this shortcut is Tab. The writer has to write the empty key out, since a
    // missing line would bring Tab back when the file is read.
    s.bindings.shortcut[2] = {0, 110};
    const std::string path = dir.file("config.ini");
    ASSERT_TRUE(window_settings_write(s, path.c_str(), nullptr));
    WindowSettings back;
    window_settings_defaults(back);
    ASSERT_TRUE(window_settings_read(back, path.c_str(), nullptr, nullptr));
    EXPECT_EQ(back.zapper_keys_set, 3u);
    // The reader records here which Zapper keys it met. The settings that were written never came
    // from a file, so the record is cleared before the two are compared.
    back.zapper_keys_set = 0;
    // Compares every byte, so a field added later is covered without a change here. Padding and
    // the bytes after a string's end count too, which is why both sides must start from the same
    // defaults call.
    EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
}

TEST(WindowSettings, ValuesThatWouldNotReadBackRefuseTheWrite) {
    ScratchDir dir;
    const std::string path = dir.file("config.ini");
    write_file(path, "previous\n");
    // Each name would come back changed. The first is the worst: after the newline, [Display] and
    // WindowScale = 1 would be read as a section and a setting of their own.
    const struct {
        const char* name;
        const char* what;
    } cases[] = {{"Eve\n[Display]\nWindowScale = 1", "a newline injects lines"},
                 {"tab\there", "a control character"},
                 {" padded", "leading blank"},
                 {"padded ", "trailing blank"}};
    for (const auto& c : cases) {
        WindowSettings s;
        window_settings_defaults(s);
        std::snprintf(s.player_name, sizeof s.player_name, "%s", c.name);
        EXPECT_FALSE(window_settings_write(s, path.c_str(), nullptr)) << c.what;
        EXPECT_EQ(read_file(path), "previous\n") << c.what;
    }
    WindowSettings s;
    window_settings_defaults(s);
    // The game's own lines come from a callback that prints to the file. This one prints 7 + 1100
    // = 1107 characters on one line, more than the 1023 the reader accepts, so the whole write has
    // to be refused.
    static const GameConfigAdapter long_game_line = {0, nullptr, [](uint64_t, FILE* f) {
        std::fprintf(f, "Name = %s\n", std::string(1100, 'x').c_str());
    }};
    EXPECT_FALSE(window_settings_write(s, path.c_str(), &long_game_line));
    EXPECT_EQ(read_file(path), "previous\n");
}

TEST(WindowSettings, OverlongLinesAreSkippedWhole) {
    ScratchDir dir;
    const std::string tail = "WindowScale = 7";
    // The second line is 12 + 1100 + 15 = 1127 characters long, past the limit of 1023, and ends
    // in text that would be a valid setting on a line of its own.
    const ReadResult r = read_text(dir, "[Display]\nHdPackDir = " + std::string(1100, 'd') + tail + "\nVSync = 0\n");
    EXPECT_EQ(r.settings.window_scale, 3) << "the tail of a long line is no line of its own";
    // The long value is not cut to fit either: the field keeps its empty default.
    EXPECT_EQ(r.settings.hd_pack_dir[0], '\0');
    // The default is 1, so 0 proves that reading goes on with the line after the skipped one.
    EXPECT_EQ(r.settings.vsync, 0);
    EXPECT_NE(r.messages.find(":2: line longer than 1023 characters ignored"), std::string::npos);
}

TEST(WindowSettings, AWriteToAFolderThatCannotBeWrittenKeepsTheOldFile) {
    ScratchDir dir;
    WindowSettings s;
    window_settings_defaults(s);
    // The folder named missing does not exist. The writer must report failure rather than create
    // it.
    EXPECT_FALSE(window_settings_write(s, dir.file("missing/config.ini").c_str(), nullptr));
}

TEST(WindowSettings, ParseIntTakesOnlyAWholeNumber) {
    // Blanks around a number are allowed, but anything else after it is not. 99999999999 is above
    // the int32_t maximum of 2147483647 and is refused, not clamped.
    const struct {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {{"12", true, 12}, {"-5", true, -5}, {" 7  ", true, 7}, {"3x", false, 0},
                 {"", false, 0},   {"x", false, 0},  {"99999999999", false, 0}};
    for (const auto& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(config_parse_int(c.text, &value), c.ok) << c.text;
        // After a failed parse the output value is not checked, so this test promises nothing
        // about it.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

}  // namespace

namespace {

// A file replaced by renaming a new one over it gets another inode number, so comparing the number
// before and after a save tells a skipped write from one that produced the same bytes. 0 means the
// file could not be examined.
ino_t inode_of(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

}  // namespace

// A hand-edited file keeps the user's lines: comments, unknown sections and
// keys stay in place, and a save with nothing changed does not write at all.
TEST(WindowSettings, SavingKeepsEveryLineTheProgramDoesNotOwn) {
    ScratchDir dir;
    const std::string path = dir.file("config.ini");
    WindowSettings s;
    window_settings_defaults(s);
    ASSERT_TRUE(window_settings_write(s, path.c_str(), nullptr));
    std::string text = read_file(path);
    const std::string foreign_top = "; my notes\n[Mine]\nanswer = 42\n";
    text.insert(0, foreign_top);
    // 10 is the length of the header with its line end, so the new lines go directly below it,
    // inside the section.
    const size_t display = text.find("[Display]\n") + 10;
    text.insert(display, "# keep me\nUnknownKey = yes\n");
    text += "[Trailing]\nx = 1";  // no line end at the end of the file
    write_file(path, text);
    const ino_t before = inode_of(path);

    ASSERT_TRUE(window_settings_write(s, path.c_str(), nullptr));
    EXPECT_EQ(read_file(path), text) << "nothing changed: the same bytes";
    EXPECT_EQ(inode_of(path), before) << "nothing changed: no write at all";

    s.volume = 55;
    ASSERT_TRUE(window_settings_write(s, path.c_str(), nullptr));
    std::string expected = text;
    // The old text is 12 characters and the new one 11, so everything after it moves by one byte
    // and still has to match.
    const size_t volume = expected.find("Volume = 100");
    expected.replace(volume, 12, "Volume = 55");
    EXPECT_EQ(read_file(path), expected) << "only the changed line differs";
}

TEST(WindowSettings, KeysAndSectionsTheFileLacksAreAddedWhereTheyBelong) {
    ScratchDir dir;
    const std::string path = dir.file("config.ini");
    // The section and key are in lower case and must be recognised as they are, not added a second
    // time. The value already equals the setting, so the user's spelling of the line stays.
    write_file(path, "# mine\n[audio]\nvolume = 100\n# end of audio\n\n[Other]\nkeep = 1\n");
    WindowSettings s;
    window_settings_defaults(s);
    s.audio_enabled = 0;
    ASSERT_TRUE(window_settings_write(s, path.c_str(), nullptr));
    const std::string text = read_file(path);
    // Missing keys go after the last key of their section, before its closing comment and blank
    // line. Sections the file lacks follow after the user's last one.
    EXPECT_EQ(text.rfind("# mine\n[audio]\nvolume = 100\nEnabled = 0\nSynthesis = legacy\n# end of audio\n\n"
                         "[Other]\nkeep = 1\n[Display]\n",
                         0),
              0u)
        << text.substr(0, 200);
    WindowSettings back;
    window_settings_defaults(back);
    ASSERT_TRUE(window_settings_read(back, path.c_str(), nullptr, nullptr));
    back.zapper_keys_set = 0;
    EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0) << "the merged file reads back as set";
}

// A settings path that names something else (given as --config by
// mistake, or a link to it) is never replaced by settings text.
TEST(WindowSettings, WhatIsNotASettingsFileIsNotReplaced) {
    ScratchDir dir;
    // The binary strings carry their lengths because they contain zero bytes, where a plain
    // literal would end early. The pad script is ordinary text, so looking for binary bytes alone
    // would not refuse it.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {{"a cartridge image", std::string("NES\x1a\x02\x01\0\0", 8) + std::string(64, '\0')},
                 {"a save state", std::string("CYCSTATE\x01\0\0\0", 12)},
                 {"a pad script", "0 A\n5 START\n"},
                 {"a PNG picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)}};
    WindowSettings s;
    window_settings_defaults(s);
    for (const auto& c : cases) {
        const std::string path = dir.file("not-settings");
        write_file(path, c.bytes);
        EXPECT_FALSE(window_settings_write(s, path.c_str(), nullptr)) << c.what;
        EXPECT_EQ(read_file(path), c.bytes) << c.what;
    }
    const std::string fifo = dir.file("settings.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing normally waits for a reader, and none exists here, so a writer
    // that tried would hang the test.
    EXPECT_FALSE(window_settings_write(s, fifo.c_str(), nullptr)) << "a FIFO is refused, not opened for writing";
    WindowSettings read_back;
    window_settings_defaults(read_back);
    EXPECT_FALSE(window_settings_read(read_back, fifo.c_str(), nullptr, nullptr)) << "and read without blocking";
    // This device gives zero bytes without end and no line break, so a reader that started on it
    // would never finish.
    EXPECT_FALSE(window_settings_read(read_back, "/dev/zero", nullptr, nullptr)) << "a device is no settings file";
}
