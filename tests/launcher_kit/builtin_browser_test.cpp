/*
 * Drives the launcher's built-in file browser frame by frame in a scratch folder and checks what
 * it lists, what it refuses and what it hands back. A case opens a request, writes into the text
 * buffers of builtin_picker_state() as if typing, then presses a button by its label. The answer
 * arrives through the request's callback, which the fixture records in calls and result. The
 * picker state is shared by the whole program, so a request must be opened before anything is
 * drawn or pressed, and it is closed after each case.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_output.h"
#include "launcher/pickers/builtin_browser.h"
#include "page_frame.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

struct BuiltinBrowser : ::testing::Test {
    // The running test's name is part of the folder's name, so cases do not see each other's
    // files.
    ScratchFolder folder{"kit_browser_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())};
    PageFrame frame;
    LauncherTheme theme{};
    int calls = 0;
    // Starts as a text that neither a chosen path nor a cancel ("null") gives, so a callback that
    // never ran can be told apart.
    std::string result = "not called";

    void SetUp() override { launcher_theme_for_platform(theme, "nes"); }
    // The callback captures this fixture, so the request must not stay open once the fixture is
    // gone.
    void TearDown() override { close_builtin_picker(nullptr); }

    // An empty path stands for the scratch folder. The callback gets a null pointer on cancel and
    // stores it as "null", because a std::string cannot be built from one.
    void open(PickerKind kind, Strings patterns = {}, std::string path = "", std::string label = "") {
        PickerRequest request;
        request.kind = kind;
        request.patterns = std::move(patterns);
        request.path = path.empty() ? folder.path.string() : path;
        request.filter_label = std::move(label);
        request.on_result = [this](const char* p) {
            ++calls;
            result = p ? p : "null";
        };
        open_builtin_picker(nullptr, std::move(request));
        // The file field takes the keyboard on the first frame, which would
        // swallow the buttons the tests press.
        builtin_picker_state().focus_file_field = false;
    }
    std::string draw() {
        return frame.run([&] { draw_builtin_picker(theme, false); });
    }
    // Presses a button of the browser and draws the frame that acts on it.
    std::string press(const char* button) {
        // The button has to be drawn once before it can be looked up and clicked; the click is
        // acted on in the following frame.
        draw();
        frame.click(frame.item({}, {button}));
        draw();
        return draw();  // a message set by the press shows from the next frame
    }
    // Folders get a prefix and paths shrink to their last part, so the expected lists can show
    // order and kind without the scratch folder's path.
    Strings listed() {
        std::vector<BuiltinPickerEntry> entries;
        builtin_picker_list(entries);
        Strings names;
        for (const BuiltinPickerEntry& e : entries)
            names.push_back((e.is_folder ? "[Folder] " : "") + fs::path(e.path).filename().string());
        return names;
    }
};

// Folders come first and pass every filter; files follow, sorted without regard to case, which
// puts "B.Nes" between "apple" and "Banana". Hidden files are listed too.
TEST_F(BuiltinBrowser, TheFilterAndTheOrderOfTheListing) {
    for (const char* name : {"a.nes", "B.Nes", "c.FDS", "d.nes.bak", "alpha", "apple", "Banana", "ab", "abc", ".hidden.nes"})
        folder.file(name);
    fs::create_directories(folder.path / "Zeta");
    fs::create_directories(folder.path / "beta");
    struct Case {
        PickerKind kind;
        Strings patterns;
        Strings expected;
    };
    // Matching ignores case, so "*.nes" takes "B.Nes", but the tail must end the name, which
    // leaves out "d.nes.bak". A pattern without a leading star is compared literally: "ab" does
    // not take "abc", and "a*" takes nothing. A folder request lists no files at all.
    const Case cases[] = {
        {picker_open_file, {"*.nes", "*.fds"}, {"[Folder] beta", "[Folder] Zeta", ".hidden.nes", "a.nes", "B.Nes", "c.FDS"}},
        {picker_open_file, {}, {"[Folder] beta", "[Folder] Zeta", ".hidden.nes", "a.nes", "ab", "abc", "alpha", "apple",
                                "B.Nes", "Banana", "c.FDS", "d.nes.bak"}},
        {picker_open_file, {"*a"}, {"[Folder] beta", "[Folder] Zeta", "alpha", "Banana"}},  // a star, then any tail
        {picker_save_file, {"ab"}, {"[Folder] beta", "[Folder] Zeta", "ab"}},         // a whole name
        {picker_open_file, {"?.nes", "a*"}, {"[Folder] beta", "[Folder] Zeta"}},      // no other wildcards
        {picker_folder, {"*.nes"}, {"[Folder] beta", "[Folder] Zeta"}},
    };
    for (const Case& c : cases) {
        open(c.kind, c.patterns);
        EXPECT_EQ(listed(), c.expected);
    }
}

TEST_F(BuiltinBrowser, TheStartFolderFollowsTheRequestThenTheEnvironment) {
    const fs::path file = folder.file("games/saved.srm");
    // A path that names a file is split: the folder shown is its parent, and the file field holds
    // the full path. The folder picker uses the same parent but leaves the file field empty.
    open(picker_save_file, {}, file.string());
    EXPECT_EQ(std::string(builtin_picker_state().file), file.string());
    EXPECT_EQ(std::string(builtin_picker_state().folder), file.parent_path().string());
    EXPECT_STREQ(builtin_picker_state().title, "Save file");
    open(picker_folder, {}, file.string());
    EXPECT_STREQ(builtin_picker_state().file, "");
    EXPECT_EQ(std::string(builtin_picker_state().folder), file.parent_path().string());

    // Copied into a string because setenv may invalidate the pointer from getenv. The value is put
    // back at the end, since the environment is shared with the cases that follow.
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    unsetenv("PLINTH_APPIMAGE_PATH");
    setenv("HOME", (folder.path / "no_such_home").c_str(), 1);
    open(picker_open_file, {}, "/no/such/start");
    EXPECT_EQ(fs::path(builtin_picker_state().folder), fs::current_path());
    // The named AppImage does not exist, but its folder does, and that is enough: the folder is
    // used ahead of the current one.
    setenv("PLINTH_APPIMAGE_PATH", (folder.path / "games" / "missing.AppImage").c_str(), 1);
    open(picker_open_file, {}, "/no/such/start");
    EXPECT_EQ(fs::path(builtin_picker_state().folder), folder.path / "games");
    unsetenv("PLINTH_APPIMAGE_PATH");
    setenv("HOME", home.c_str(), 1);
}

// Builds its own request because open() clears the flag under test. The first frame uses the flag
// up, and the field is checked as the active item after the second.
TEST_F(BuiltinBrowser, TheFileFieldTakesTheKeyboardOnTheFirstFrameOnly) {
    PickerRequest request;
    request.path = folder.path.string();
    open_builtin_picker(nullptr, std::move(request));
    EXPECT_TRUE(builtin_picker_state().focus_file_field);
    draw();
    EXPECT_FALSE(builtin_picker_state().focus_file_field);
    draw();
    EXPECT_EQ(ImGui::GetActiveID(), frame.item({}, {"##builtin_picker_selected"}));
}

// The typed name has no folder part, yet the callback receives the full path, joined to the folder
// on show and not to the process's current one.
TEST_F(BuiltinBrowser, ATypedRelativeNameIsTakenInsideTheFolderShown) {
    const fs::path rom = folder.file("roms/game.nes");
    open(picker_open_file, {"*.nes"}, (folder.path / "roms").string());
    std::snprintf(builtin_picker_state().file, sizeof builtin_picker_state().file, "game.nes");
    press("Use selected file");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, rom.string());
}

// The two refusals differ in cause: notes.txt exists but misses the filter, missing.nes fits the
// filter but does not exist. The message quotes the filter label if the request has one and is
// general otherwise. Neither calls back.
TEST_F(BuiltinBrowser, OpenRefusesMissingAndUnmatchedFiles) {
    folder.file("notes.txt");
    open(picker_open_file, {"*.nes"}, "", "NES ROM (.nes)");
    std::snprintf(builtin_picker_state().file, sizeof builtin_picker_state().file, "%s",
                  (folder.path / "notes.txt").c_str());
    EXPECT_TRUE(shows(press("Use selected file"), "Select an existing file matching: NES ROM (.nes)"));
    open(picker_open_file, {"*.nes"});
    std::snprintf(builtin_picker_state().file, sizeof builtin_picker_state().file, "missing.nes");
    EXPECT_TRUE(shows(press("Use selected file"), "Select an existing file of the right type."));
    EXPECT_EQ(calls, 0);
}

TEST_F(BuiltinBrowser, SavingOverAnExistingFileAsksOnce) {
    const fs::path existing = folder.file("card.mcd");
    open(picker_save_file);
    auto& s = builtin_picker_state();
    std::snprintf(s.file, sizeof s.file, "card.mcd");
    // The first press only arms the overwrite and renames the button, so the second press has to
    // look for "Overwrite".
    EXPECT_TRUE(shows(press("Save here"), "That file already exists. Press Overwrite to replace it."));
    EXPECT_TRUE(s.overwrite_armed);
    press("Overwrite");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, existing.string());

    open(picker_save_file);
    // A refused name leaves the browser open, so the next names are tried on the same request. The
    // name that does not exist yet is saved at the first press, without the question.
    std::snprintf(builtin_picker_state().file, sizeof builtin_picker_state().file, "sub/new.mcd");
    EXPECT_TRUE(shows(press("Save here"), "That folder does not exist."));
    std::snprintf(builtin_picker_state().file, sizeof builtin_picker_state().file, "%s", "");
    EXPECT_TRUE(shows(press("Save here"), "Type a file name to save as."));
    std::snprintf(builtin_picker_state().file, sizeof builtin_picker_state().file, "fresh.mcd");
    press("Save here");
    EXPECT_EQ(result, (folder.path / "fresh.mcd").string());
}

TEST_F(BuiltinBrowser, AnUnreadableFolderListsEmptyWithoutAMessage) {
    fs::create_directories(folder.path / "locked");
    folder.file("locked/inside.nes");
    chmod((folder.path / "locked").c_str(), 0);
    const std::string locked = (folder.path / "locked").string();
    // Root reads every folder: the listing runs as nobody in a child.
    const ChildOutput child = run_in_child([&] {
        // The group is changed first, because after setuid the process no longer has the right to
        // do it. The change cannot be undone, which is why it happens in a child. The exit codes
        // 10 to 13 name the step that failed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 10;
        open(picker_open_file, {}, locked);
        // The stale entry shows that the listing empties the vector it is given, even when it
        // finds nothing.
        std::vector<BuiltinPickerEntry> entries{{"stale", false}};
        if (!builtin_picker_list(entries)) return 11;
        if (!entries.empty()) return 12;
        draw();
        return builtin_picker_state().message[0] ? 13 : 0;
    });
    // Gives the folder its permissions back so that it can be read and cleared away again.
    chmod(locked.c_str(), 0755);
    EXPECT_EQ(child.exit_code, 0);
}

TEST_F(BuiltinBrowser, AMissingFolderSaysSoAndTheMessageStaysUntilAnAction) {
    open(picker_folder);
    auto& s = builtin_picker_state();
    // Writing the buffer skips the check made when a request opens, which would have replaced a
    // missing folder with another start.
    std::snprintf(s.folder, sizeof s.folder, "%s", (folder.path / "gone").c_str());
    const std::string text = draw();
    EXPECT_TRUE(shows(text, "Unable to open this folder.")) << text;
    press("Use this folder");
    EXPECT_STREQ(s.message, "Open an existing folder first.");
    std::snprintf(s.folder, sizeof s.folder, "%s/", folder.path.c_str());
    press("Up");  // first drops only the trailing slash
    EXPECT_EQ(std::string(s.folder), folder.path.string());
    EXPECT_STREQ(s.message, "");
    // The root is its own parent, so "Up" must leave it as it is and not empty the field.
    std::snprintf(s.folder, sizeof s.folder, "/");
    press("Up");
    EXPECT_STREQ(s.folder, "/");
}

TEST_F(BuiltinBrowser, CancelAndConfirmCallBackOnceAndTheCallbackMayOpenAgain) {
    open(picker_folder);
    press("Cancel");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, "null");
    EXPECT_FALSE(builtin_picker_state().open);

    PickerRequest request;
    request.kind = picker_folder;
    request.path = folder.path.string();
    // The callback opens a new request while the old one is still being answered. The browser must
    // therefore finish closing before it calls back, or it would close the new request as well.
    request.on_result = [this](const char*) { open(picker_open_file); };
    open_builtin_picker(nullptr, std::move(request));
    press("Use this folder");
    EXPECT_TRUE(builtin_picker_state().open);
    EXPECT_EQ(builtin_picker_state().kind, picker_open_file);

    // A second request replaces the first without calling it.
    const int before = calls;
    open(picker_folder);
    EXPECT_EQ(calls, before);
}

}  // namespace
