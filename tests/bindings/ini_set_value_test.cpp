/*
 * Exercises a setter that changes one key of an ini file while keeping the lines around it, and a
 * walker that lists a section's entries. The setter is driven by a table: each row gives the text
 * before, the call's arguments and the exact text expected after. The walker works on lines
 * already in memory and passes each entry to a callback, which can end the walk.
 */
#include "launcher/bindings/ini_set_value.h"
#include "launcher/bindings/ini_text.h"

#include "temp_files.h"

#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One edit and its exact result. The first field labels the row in failure output, since the rows
// share one test body.
struct SetterCase {
    const char* what;
    const char* before;  // null: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

// Section and key names match in any case: the header keeps the file's spelling, but the edited
// line takes the caller's key and a plain " = ". A commented-out key is turned into a live line
// only when the section has no live one. A new section gets a blank line before it unless the file
// is empty or already ends in one.
const SetterCase setter_cases[] = {
    {"live key", "[KeyMap]\nFullscreen = F\n", "KeyMap", "Fullscreen", "G", "[KeyMap]\nFullscreen = G\n"},
    {"live key, other case and blanks", "[keymap]\n  fullscreen\t= F\n", "KeyMap", "Fullscreen", "G",
     "[keymap]\nFullscreen = G\n"},
    {"commented key in a section of other case", "[controller.AB12]\n# deadzone = 5\nName = pad\n",
     "Controller.ab12", "Deadzone", "10", "[controller.AB12]\nDeadzone = 10\nName = pad\n"},
    {"live key wins over the commented one", "[a]\n#x = 1\nx = 2\n", "a", "x", "3", "[a]\n#x = 1\nx = 3\n"},
    {"insert after the last non-blank line", "[a]\nx = 1\n\n\n[b]\ny = 2\n", "a", "z", "3",
     "[a]\nx = 1\nz = 3\n\n\n[b]\ny = 2\n"},
    {"insert after a trailing comment", "[a]\nx = 1\n# note\n\n", "a", "z", "3", "[a]\nx = 1\n# note\nz = 3\n\n"},
    {"insert into an empty section", "[a]\n[b]\n", "a", "x", "1", "[a]\nx = 1\n[b]\n"},
    {"a longer key is another key", "[a]\nxy = 1\n", "a", "x", "2", "[a]\nxy = 1\nx = 2\n"},
    {"the same key in another section", "[b]\nx = 1\n[a]\n", "a", "x", "2", "[b]\nx = 1\n[a]\nx = 2\n"},
    {"missing section", "; top\n[a]\nx = 1\n", "b", "y", "2", "; top\n[a]\nx = 1\n\n[b]\ny = 2\n"},
    {"missing section after a blank line", "[a]\nx = 1\n\n", "b", "y", "2", "[a]\nx = 1\n\n[b]\ny = 2\n"},
    {"empty file", "", "s", "k", "v", "[s]\nk = v\n"},
    {"missing file", nullptr, "s", "k", "v", "[s]\nk = v\n"},
    {"null value is empty", "[s]\nk = v\n", "s", "k", nullptr, "[s]\nk = \n"},
    {"carriage returns go", "[a]\r\nx = 1\r\n; c\r\n", "a", "x", "2", "[a]\nx = 2\n; c\n"},
    {"last line without a line feed is kept", "[a]\nx = 1\ny = 2", "a", "x", "3", "[a]\nx = 3\ny = 2\n"},
    {"header with blanks before it", "  [a]\nx = 1\n", "a", "x", "2", "  [a]\nx = 2\n"},
};

TEST(IniSetValue, TableOfEdits) {
    TempFolder tmp;
    for (const SetterCase& c : setter_cases) {
        SCOPED_TRACE(c.what);
        std::string path = tmp.path("config.ini");
        // Rows share one path, so the previous row's result must go first; otherwise the
        // missing-file row would find a file. Removing a file that is not there is no error.
        std::filesystem::remove(path);
        if (c.before) write_text(path, c.before);
        EXPECT_TRUE(binds_ini_set_value(path.c_str(), c.section, c.key, c.value));
        EXPECT_EQ(read_text(path), c.after);
    }
}

TEST(IniSetValue, UnreadableTargetIsLeftAlone) {
    TempFolder tmp;
    std::string dir = tmp.path("config.ini");
    // A directory at the path cannot be read as a file, whatever rights the test runs with. The
    // setter must report failure and not replace it.
    std::filesystem::create_directory(dir);
    EXPECT_FALSE(binds_ini_set_value(dir.c_str(), "a", "x", "1"));
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_FALSE(binds_ini_set_value(nullptr, "a", "x", "1"));
}

}  // namespace

TEST(IniEntries, KeysOfEverySectionOfThatNameInFileOrder) {
    // Both [keymap] and [KEYMAP] match, so the walk resumes after [Other]. Commented lines are
    // skipped, and Last is not reached because the callback has stopped the walk.
    const std::vector<std::string> lines = {
        "[keymap]",  "Pause = P  # inline kept", "# Rewind = F1", "; Turbo = F2", "[Other]", "Reset = R",
        "[KEYMAP]",  "  Turbo=Tab  ",            "no equals sign", "Last = 1",
    };
    std::vector<std::string> seen;
    ini_for_each_entry(lines, "KeyMap", [&](std::string_view key, std::string_view value) {
        // The views do not own their text, so copies are stored.
        seen.push_back(std::string(key) + "|" + std::string(value));
        return key != "Turbo";  // stops after Turbo
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"Pause|P  # inline kept", "Turbo|Tab"}));
    // The walker leaves inline comments in the value; cutting them off is this separate step.
    EXPECT_EQ(ini_value_before_comment("P  # inline kept"), "P");
}
