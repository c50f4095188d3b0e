/*
 * Drives the file and folder dialogs with small shell scripts standing in for zenity and kdialog,
 * so no real window is needed. A test installs a script, calls the picker, then looks at the
 * result, the path, the callback and what the script recorded about its arguments and environment.
 * The later tests go through the request functions, where a dialog that fails or is missing gives
 * way to the built-in browser and a cancel does not. Environment variables, the time-out, the
 * failure flag and the browser state are shared by the whole process, so tests set them before use
 * and close a browser they opened.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_output.h"
#include "dialog_stubs.h"
#include "launcher/pickers/builtin_browser.h"
#include "launcher/pickers/desktop_dialogs.h"
#include "launcher/pickers/picker_request.h"

namespace {

using Strings = std::vector<std::string>;

// Gives each test the same start: dialogs allowed and the time-out set back to 0. The time-out is
// reset afterwards too, since one test shortens it to 300 ms.
struct DesktopDialogs : ::testing::Test {
    void SetUp() override {
        // A refused file's warning box must never wait for a click here.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // A value inherited from the developer's shell could send requests to the built-in
        // browser, and the stub programs would never run.
        unsetenv("PLINTH_UI_BUILTIN_FILE_PICKER");
        pui_set_picker_timeout_ms(0);
    }
    void TearDown() override { pui_set_picker_timeout_ms(0); }
};

// Turns the strings into the pointer array the C interface takes. The pointers borrow from the
// caller's strings, which outlive the call, and an empty list goes in as null with a count of 0.
int open_file(const Strings& patterns, const char* label, char* out, size_t size, const char* title = nullptr) {
    std::vector<const char*> array;
    for (const std::string& p : patterns) array.push_back(p.c_str());
    return pui_native_open_file(title, array.empty() ? nullptr : array.data(), int(array.size()), label, out, size);
}

// Compares whole lines, so looking for descriptor "1" does not match a line "10".
bool has(const Strings& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Searching backwards from position 0 can match nowhere but the start of a line. Callers add the
// equals sign, so "APPIMAGE=" does not match "APPIMAGE_EXTRACT=kept".
bool has_prefix(const Strings& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

TEST_F(DesktopDialogs, ZenityGetsTheArgumentListAndACleanedEnvironment) {
    DialogStubs stubs("clean_env");
    stubs.install("zenity", "echo /x/Game.CUE");
    const char* scrubbed[] = {"LD_PRELOAD", "LD_AUDIT", "GTK_PATH", "GIO_MODULE_DIR", "QT_PLUGIN_PATH",
                              "FONTCONFIG_FILE", "PYTHONPATH", "PERL5LIB", "APPDIR", "APPIMAGE", "ARGV0", "OWD",
                              "GST_PLUGIN_PATH"};
    for (const char* name : scrubbed) setenv(name, "/nonexistent/kit_value", 1);
    // This name merely begins like one on the list. It must survive, which shows that names are
    // not removed by prefix.
    setenv("APPIMAGE_EXTRACT", "kept", 1);
    setenv("LD_LIBRARY_PATH", "/nonexistent/launcher_libs", 1);
    setenv("PLINTH_HOST_LD_LIBRARY_PATH", "/nonexistent/host_libs", 1);

    char out[512];
    EXPECT_EQ(open_file({"*.cue", "*.bin"}, "Discs", out, sizeof out, "Pick a disc"), 1);
    EXPECT_STREQ(out, "/x/Game.CUE");
    EXPECT_EQ(stubs.argv("zenity"),
              (Strings{"--file-selection", "--title=Pick a disc", "--file-filter=Discs | *.cue *.bin"}));
    const Strings environment = stubs.environment("zenity");
    for (const char* name : scrubbed) EXPECT_FALSE(has_prefix(environment, std::string(name) + "=")) << name;
    EXPECT_TRUE(has(environment, "APPIMAGE_EXTRACT=kept"));
    EXPECT_FALSE(has_prefix(environment, "PLINTH_HOST_LD_LIBRARY_PATH="));
    // Exactly one entry is wanted: with both the launcher's value and the host's present, which
    // one the dialog used would depend on their order.
    EXPECT_EQ(std::count_if(environment.begin(), environment.end(),
                            [](const std::string& l) { return l.rfind("LD_LIBRARY_PATH=", 0) == 0; }),
              1);
    EXPECT_TRUE(has(environment, "LD_LIBRARY_PATH=/nonexistent/host_libs"));

    // Without the host's library path the child has none at all.
    unsetenv("PLINTH_HOST_LD_LIBRARY_PATH");
    open_file({"*.cue"}, nullptr, out, sizeof out);
    EXPECT_FALSE(has_prefix(stubs.environment("zenity"), "LD_LIBRARY_PATH="));

    // The variables were set in the test process itself and would otherwise reach the tests that
    // follow.
    for (const char* name : scrubbed) unsetenv(name);
    unsetenv("APPIMAGE_EXTRACT");
    unsetenv("LD_LIBRARY_PATH");
}

TEST_F(DesktopDialogs, TheDialogInheritsNoDescriptorOfTheLauncher) {
    DialogStubs stubs("descriptors");
    // The script lists the descriptors of its own shell into a file, and still prints a path so
    // that the call counts as a choice.
    stubs.install("zenity", "ls /proc/$$/fd > '" + (stubs.folder.path / "fds").string() + "'; echo /x/a");
    const int inherited = open("/dev/null", O_RDONLY);  // no close-on-exec flag
    // Numbers 0 to 2 are the standard streams, which the dialog has for itself, so finding one of
    // them there would prove nothing.
    ASSERT_GE(inherited, 3);
    char out[512];
    EXPECT_EQ(open_file({}, nullptr, out, sizeof out), 1);
    close(inherited);
    const Strings fds = stubs.lines("fds");
    EXPECT_FALSE(fds.empty());
    EXPECT_FALSE(has(fds, std::to_string(inherited)));
    // Standard output must be in the list, which shows that the listing worked and the missing
    // number is a real result.
    EXPECT_TRUE(has(fds, "1"));
}

TEST_F(DesktopDialogs, EachProgramAndActionGetsItsOwnArguments) {
    DialogStubs stubs("arguments");
    stubs.install("zenity", "echo /x/a");
    stubs.install("kdialog", "echo /x/a");
    char out[512];
    // One row is a call and the exact argument list it must produce. The calls are stored and run
    // later in the loop, writing into the shared buffer they hold by reference.
    struct Case {
        const char* what;
        std::function<int()> run;
        const char* program;
        Strings expected;
    };
    const char* roms[] = {"*.ips", "*.bps"};
    // The rows fix the defaults as well. A null title becomes "Select file", "Save file" or
    // "Select folder", and an open without patterns offers "*". A start folder given to zenity
    // gains a slash, from "/srv/msu" to "/srv/msu/", and none at all becomes "./", while kdialog
    // gets a plain ".".
    const Case cases[] = {
        {"open, no patterns", [&] { return pui_zenity_open_file(nullptr, nullptr, 0, nullptr, out, sizeof out); },
         "zenity", {"--file-selection", "--title=Select file", "--file-filter=*", "--file-filter=All files | *"}},
        {"open, label, no patterns",
         [&] { return pui_zenity_open_file("Patch", nullptr, 0, "ROM patches", out, sizeof out); }, "zenity",
         {"--file-selection", "--title=Patch", "--file-filter=ROM patches | *", "--file-filter=All files | *"}},
        {"kdialog open", [&] { return pui_kdialog_open_file("Patch", roms, 2, "ROM patches", out, sizeof out); },
         "kdialog", {"--getopenfilename", ".", "*.ips *.bps | ROM patches", "--title", "Patch"}},
        {"kdialog open, nothing", [&] { return pui_kdialog_open_file(nullptr, nullptr, 0, nullptr, out, sizeof out); },
         "kdialog", {"--getopenfilename", ".", "*", "--title", "Select file"}},
        {"save", [&] { return pui_zenity_save_file(nullptr, roms, 2, nullptr, out, sizeof out); }, "zenity",
         {"--file-selection", "--save", "--confirm-overwrite", "--title=Save file", "--file-filter=*.ips *.bps"}},
        {"kdialog save", [&] { return pui_kdialog_save_file("Card", roms, 1, nullptr, out, sizeof out); }, "kdialog",
         {"--getsavefilename", ".", "*.ips", "--title", "Card"}},
        {"folder without start", [&] { return pui_zenity_pick_folder(nullptr, nullptr, out, sizeof out); }, "zenity",
         {"--file-selection", "--directory", "--title=Select folder", "--filename=./"}},
        {"folder with start", [&] { return pui_zenity_pick_folder("Music", "/srv/msu", out, sizeof out); }, "zenity",
         {"--file-selection", "--directory", "--title=Music", "--filename=/srv/msu/"}},
        {"kdialog folder", [&] { return pui_kdialog_pick_folder(nullptr, "", out, sizeof out); }, "kdialog",
         {"--getexistingdirectory", ".", "--title", "Select folder"}},
        {"game file", [&] { return pui_zenity_open_game_file(out, sizeof out); }, "zenity",
         {"--file-selection", "--title=Select game file", "--file-filter=*", "--file-filter=All files | *"}},
        {"kdialog game file", [&] { return pui_kdialog_open_game_file(out, sizeof out); }, "kdialog",
         {"--getopenfilename", ".", "*", "--title", "Select game file"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.run(), 1) << c.what;
        EXPECT_EQ(stubs.argv(c.program), c.expected) << c.what;
    }
}

TEST_F(DesktopDialogs, TheDesktopChoosesWhichProgramRunsFirst) {
    // A row pairs the two desktop variables with what kdialog does, then says whether zenity must
    // have run and what the call returns.
    struct Case {
        const char* session;
        const char* current;
        const char* kdialog_action;
        bool zenity_runs;
        int result;
    };
    // A session name that is not empty decides alone: "gnome" leads to zenity even though the
    // current desktop says KDE. An empty or unset session leaves the choice to the current
    // desktop, where LXQt and plasma count as kdialog desktops and X-Cinnamon does not.
    const Case cases[] = {
        {"KDE", nullptr, "echo /k/a", false, 1},
        {"gnome", "KDE", "echo /k/a", true, 1},
        {"", "X-Cinnamon", "echo /k/a", true, 1},
        {"", "LXQt", "echo /k/a", false, 1},
        {nullptr, "plasma", "echo /k/a", false, 1},
        {"KDE", nullptr, "exit 3", true, 1},   // a failed kdialog: zenity next
        {"KDE", nullptr, "exit 1", false, 0},  // a cancel is an answer
    };
    for (const Case& c : cases) {
        // New stubs for each row keep the record of an earlier run from answering for this one.
        DialogStubs stubs("desktop");
        stubs.install("zenity", "echo /z/a");
        stubs.install("kdialog", c.kdialog_action);
        if (c.session) setenv("XDG_SESSION_DESKTOP", c.session, 1);
        else unsetenv("XDG_SESSION_DESKTOP");
        if (c.current) setenv("XDG_CURRENT_DESKTOP", c.current, 1);
        char out[512];
        EXPECT_EQ(open_file({}, nullptr, out, sizeof out), c.result) << c.current;
        EXPECT_EQ(stubs.ran("zenity"), c.zenity_runs) << (c.session ? c.session : "-") << " " << (c.current ? c.current : "-");
    }
    unsetenv("XDG_CURRENT_DESKTOP");
}

TEST_F(DesktopDialogs, TheOutcomeIsChosenCancelledOrFailed) {
    // A row is a script, the result it must give (1 chosen, 0 cancelled, -1 failed), the path left
    // in the buffer and the message expected.
    struct Case {
        const char* action;
        int result;
        const char* path;
        const char* reported;  // in the standard error line, or null for none
    };
    // Only the first line of output is the path, and a carriage return at its end is dropped. Exit
    // code 1 is a cancel. Any other code, a signal, or success with an empty line is a failure,
    // and a path printed before a failing exit is ignored.
    const Case cases[] = {
        {"printf '/x/first\\n/x/second\\n'", 1, "/x/first", nullptr},
        {"printf '/x/crlf\\r\\n'", 1, "/x/crlf", nullptr},
        {"exit 1", 0, "", nullptr},
        {"echo /x/ignored; exit 2", -1, "", "exited 2"},
        {"echo; exit 0", -1, "", "exited 0 without printing a path"},
        {"echo 'no such display' >&2; exit 5", -1, "", "exited 5; falling back to the built-in browser \xE2\x80\x94 no such display"},
        {"kill -9 $$", -1, "", "was killed by signal 9"},
    };
    for (const Case& c : cases) {
        DialogStubs stubs("outcome");
        stubs.install("zenity", c.action);
        // Old text in the buffer shows that a cancel or a failure empties it, instead of leaving
        // something a caller could take for a path.
        char out[512] = "stale";
        int result = 0;
        testing::internal::CaptureStderr();
        result = pui_native_save_file(nullptr, nullptr, 0, nullptr, out, sizeof out);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result) << c.action;
        EXPECT_STREQ(out, c.path) << c.action;
        if (c.reported) {
            // The search accepts text after the expected part, so most rows give just the start of
            // the reason. The row with exit code 5 also checks that the dialog's own error text is
            // passed on.
            EXPECT_NE(errors.find(std::string("[launcher] file picker: zenity ") + c.reported), std::string::npos)
                << errors;
        } else {
            // A choice and a cancel are normal answers and must log nothing.
            EXPECT_EQ(errors, "") << c.action;
        }
    }
}

TEST_F(DesktopDialogs, AnOpenedFileMustMatchAStarDotPattern) {
    struct Case {
        Strings patterns;
        const char* chosen;
        int result;
    };
    // Case is ignored and the last extension counts, so "Game.CUE" passes and "game.cue.bak" does
    // not. A dot in a folder name is no extension. "*", "*.*" and an empty list let everything
    // through, while a bare name such as "game.nes" matches nothing, not even the file of that
    // name.
    const Case cases[] = {
        {{"*.cue", "*.bin"}, "/x/Game.CUE", 1},
        {{"*.cue", "*.bin"}, "/x/game.cue.bak", 0},
        {{"*.cue", "*.bin"}, "/x/readme", 0},
        {{"*.cue", "*.bin"}, "/x.cue/readme", 0},
        {{"*"}, "/x/readme", 1},
        {{"", "*.*"}, "/x/readme", 1},
        {{"game.nes"}, "/x/game.nes", 0},
        {{}, "/x/anything", 1},
    };
    for (const Case& c : cases) {
        DialogStubs stubs("extension");
        stubs.install("zenity", std::string("echo '") + c.chosen + "'");
        char out[512];
        testing::internal::CaptureStderr();
        EXPECT_EQ(open_file(c.patterns, nullptr, out, sizeof out), c.result) << c.chosen;
        const std::string errors = testing::internal::GetCapturedStderr();
        // A refused file looks like a cancel to the caller: result 0 and an empty buffer.
        EXPECT_STREQ(out, c.result == 1 ? c.chosen : "");
        // Comparing the two truth values checks both directions: the warning appears for a refused
        // file and stays away for an accepted one.
        EXPECT_EQ(errors.find("That file type is not allowed") != std::string::npos, c.result == 0) << errors;
    }
}

TEST_F(DesktopDialogs, OutputPastThePipeSizeNeitherHangsNorSpills) {
    DialogStubs stubs("flood");
    // 200 KiB on each pipe after the path: the child would block on a full
    // pipe if the launcher stopped reading.
    stubs.install("zenity", "echo /x/kept.nes; head -c 204800 /dev/zero | tr '\\0' a; head -c 204800 /dev/zero >&2");
    char out[512];
    testing::internal::CaptureStderr();
    EXPECT_EQ(open_file({"*.nes"}, nullptr, out, sizeof out), 1);
    // The flood on standard error is captured to keep it out of the test log, then thrown away.
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(out, "/x/kept.nes");
}

TEST_F(DesktopDialogs, AHungDialogIsKilledAtTheTimeOutAndTheBrowserOpens) {
    DialogStubs stubs("hung");
    stubs.install("zenity", "sleep 30");
    // The script sleeps for 30 seconds and the limit is 300 ms. Finishing in under 10 seconds
    // therefore means the dialog was not waited for, with ample room for a slow machine.
    pui_set_picker_timeout_ms(300);
    picker_native_failed = 0;
    bool called = false;
    PickerRequest request;
    request.patterns = {"*.nes"};
    // The callback refers to a local variable and moves on with the request into the browser, so
    // the browser has to be closed before this test returns.
    request.on_result = [&](const char*) { called = true; };
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    open_picker_request(nullptr, std::move(request));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(errors.find("zenity did not answer within"), std::string::npos) << errors;
    // The time-out is not an answer. The request is still pending, now with the browser, which has
    // taken over its patterns.
    EXPECT_FALSE(called);
    EXPECT_EQ(picker_native_failed, 1);
    EXPECT_TRUE(builtin_picker_state().open);
    EXPECT_EQ(builtin_picker_state().patterns, Strings{"*.nes"});
    // Closing the browser ends the request and makes the callback that was held back until now.
    close_builtin_picker(nullptr);
    EXPECT_TRUE(called);
    picker_native_failed = 0;
}

TEST_F(DesktopDialogs, APathTooLongForTheBufferIsRefusedNotCut) {
    DialogStubs stubs("long_path");
    // The path is 1 + 600 + 4 = 605 characters long.
    const std::string long_path = "/" + std::string(600, 'p') + ".nes";
    stubs.install("zenity", "echo '" + long_path + "'");
    int calls = 0;
    // A text as the starting value keeps "never called" apart from "called with null".
    const char* delivered = "not called";
    std::string kept;
    PickerRequest request;
    request.on_result = [&](const char* path) {
        ++calls;
        delivered = path;
    };
    testing::internal::CaptureStderr();
    open_picker_request(nullptr, std::move(request));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(delivered, nullptr);  // a cancel, not a cut path
    EXPECT_NE(errors.find("too long"), std::string::npos) << errors;
    // The dialog did answer, so the refusal ends the request here and no second picker opens.
    EXPECT_FALSE(builtin_picker_state().open);
}

TEST_F(DesktopDialogs, TheFrontEndRunsTheDialogOrTheBrowser) {
    struct Case {
        const char* forced;  // PLINTH_UI_BUILTIN_FILE_PICKER, null unset
        bool builtin;
    };
    // Unset, empty, "0", "false" and "FALSE" leave the dialog in use, and other values force the
    // browser. The spelling is compared exactly, so "False" forces it too.
    const Case cases[] = {{nullptr, false}, {"", false},   {"0", false},    {"false", false},
                          {"FALSE", false}, {"1", true},   {"no", true},    {"False", true}};
    for (const Case& c : cases) {
        DialogStubs stubs("front_end");
        stubs.install("zenity", "echo /x/chosen.nes");
        if (c.forced) setenv("PLINTH_UI_BUILTIN_FILE_PICKER", c.forced, 1);
        // The text "none" means no callback yet and "null" means a cancel, so both can be told
        // from a path.
        std::string got = "none";
        request_file_picker(nullptr, "T", {"*.nes"}, nullptr, [&](const char* path) { got = path ? path : "null"; });
        EXPECT_EQ(builtin_picker_state().open, c.builtin) << (c.forced ? c.forced : "unset");
        // With the browser open the callback has not run yet. This has to be checked before the
        // close below, which would deliver an answer.
        EXPECT_EQ(got, c.builtin ? "none" : "/x/chosen.nes");
        close_builtin_picker(nullptr);
        unsetenv("PLINTH_UI_BUILTIN_FILE_PICKER");
    }
    // No program at all: the browser, and no failure recorded.
    DialogStubs none("front_end_none");
    // The search path is now one folder with no stub installed, so neither zenity nor kdialog can
    // be found.
    setenv("PATH", none.folder.path.c_str(), 1);
    picker_native_failed = 0;
    request_folder_picker(nullptr, "Backups", [](const char*) {});
    EXPECT_TRUE(builtin_picker_state().open);
    EXPECT_EQ(builtin_picker_state().kind, picker_folder);
    // The flag records a dialog that was started and failed. Having none to start leaves it at 0.
    EXPECT_EQ(picker_native_failed, 0);
    close_builtin_picker(nullptr);
}

TEST_F(DesktopDialogs, ACancelledDialogCallsBackOnceWithNullAndOpensNoBrowser) {
    DialogStubs stubs("cancel");
    stubs.install("zenity", "exit 1");
    int calls = 0;
    const char* delivered = "x";
    // The callback runs before this call returns, so the counter can be read straight afterwards.
    request_folder_picker(nullptr, "Backups", [&](const char* path) {
        ++calls;
        delivered = path;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(delivered, nullptr);
    EXPECT_FALSE(builtin_picker_state().open);
    // The folder dialog opened in the process's current folder.
    EXPECT_EQ(stubs.argv("zenity").back(), "--filename=./");
}

TEST_F(DesktopDialogs, TheSelfTestRunsWithoutAWindow) {
    struct Case {
        const char* value;
        bool runs;
    };
    // This switch knows fewer words for "off" than the one for the built-in picker: "FALSE" in
    // capitals turns the self-test on.
    const Case switches[] = {{"", false}, {"0", false}, {"false", false}, {"FALSE", true}, {"1", true}};
    for (const Case& c : switches) {
        setenv("PLINTH_UI_PICKER_SELFTEST", c.value, 1);
        const ChildOutput child = run_in_child([] {
            // Changed inside the child, so the parent's search path stays as it was for the stub
            // run further down.
            setenv("PATH", "/nonexistent", 1);
            return pui_picker_selftest();
        });
        // The self-test's return value becomes the exit code: 1 when it ran, even without a dialog
        // program, and 0 when switched off.
        EXPECT_EQ(child.exit_code, c.runs ? 1 : 0) << c.value;
        if (c.runs) {
            EXPECT_EQ(child.out,
                      "[picker-selftest] native_available=0\n[picker-selftest] result=-1 path=[]\n"
                      "[picker-selftest] builtin_fallback=yes\n");
        }
    }
    DialogStubs stubs("selftest");
    stubs.install("zenity", "echo /x/picked.nes");
    setenv("PLINTH_UI_PICKER_SELFTEST", "1", 1);
    // The child inherits the environment, so it finds the stub installed just above.
    const ChildOutput child = run_in_child([] { return pui_picker_selftest(); });
    EXPECT_EQ(child.out,
              "[picker-selftest] native_available=1\n[picker-selftest] result=1 path=[/x/picked.nes]\n"
              "[picker-selftest] builtin_fallback=no\n");
    unsetenv("PLINTH_UI_PICKER_SELFTEST");
}

TEST_F(DesktopDialogs, PatternsJoinWithBlanksAndFitTheirBuffer) {
    char out[256];
    // Null and empty entries are skipped without leaving a double blank behind.
    const char* some[] = {"*.nes", nullptr, "", "*.fds"};
    pui_join_picker_patterns(out, some, 4);
    EXPECT_STREQ(out, "*.nes *.fds");
    // A null array gives the pattern for everything, whatever the count says.
    pui_join_picker_patterns(out, nullptr, 3);
    EXPECT_STREQ(out, "*");
    const std::string wide(200, 'w');
    const char* long_ones[] = {wide.c_str(), wide.c_str()};
    pui_join_picker_patterns(out, long_ones, 2);
    // The joined text would be 200 + 1 + 200 = 401 characters. It is cut to 255, which leaves the
    // last of the 256 bytes for the terminator.
    EXPECT_EQ(std::string(out).size(), 255u);
}

}  // namespace
