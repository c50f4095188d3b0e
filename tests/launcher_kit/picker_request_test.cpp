/*
 * Checks what a file picker request contains, without opening a dialog. One test builds a request
 * directly; the other goes through the model, with a catcher installed that moves each request
 * into a list. The fixture installs the catcher and clears the disc hint before each test, then
 * undoes both, since they belong to the whole process and would leak into the next test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "launcher/model/launcher_model.h"
#include "launcher/pickers/picker_request.h"
#include "scratch_folder.h"

namespace {

// The catcher is a plain function with no context argument, so what it receives has to live
// outside the fixture. SetUp empties the list.
std::vector<PickerRequest> caught;

void catch_request(PickerRequest&& request, bool) { caught.push_back(std::move(request)); }

struct PickerRequests : ::testing::Test {
    // The test's name is part of the folder's name, which keeps tests that run at the same time
    // out of each other's files.
    ScratchFolder folder{"kit_requests_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())};
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();

    void SetUp() override {
        caught.clear();
        picker_set_request_catcher(catch_request);
        unsetenv("PLINTH_DISC_HINT");
    }
    void TearDown() override {
        picker_set_request_catcher(nullptr);
        unsetenv("PLINTH_DISC_HINT");
    }
    void select(const std::string& path) {
        // Cuts a path that is too long for the field and still ends it with a zero. An empty
        // string stands for no selection.
        std::snprintf(model->verdict.path, sizeof model->verdict.path, "%s", path.c_str());
    }
};

TEST_F(PickerRequests, AGameFileRequestSuggestsTheSelectionThenTheDiscHint) {
    const std::string rom = folder.file("game.nes").string();
    const std::string hint = folder.file("hint.cue").string();
    // The null entry in the middle is counted in the 3 passed below, yet it must be skipped,
    // leaving two patterns.
    const char* patterns[] = {"*.nes", nullptr, "*.fds"};
    struct Case {
        std::string selected;
        const char* hint;
        std::string expected;
    };
    // The selection wins while its file exists, and the hint is used only when it does not. The
    // file gone.nes is never created, so that row falls through to the hint.
    const Case cases[] = {
        {rom, hint.c_str(), rom},
        {folder.path.string() + "/gone.nes", hint.c_str(), hint},
        {"", folder.path.c_str(), ""},  // a hint naming a folder is ignored
        {"", nullptr, ""},
    };
    for (const Case& c : cases) {
        select(c.selected);
        if (c.hint) setenv("PLINTH_DISC_HINT", c.hint, 1);
        else unsetenv("PLINTH_DISC_HINT");
        const PickerRequest request = make_game_file_request(model.get(), "", patterns, 3, "Games", true);
        EXPECT_EQ(request.path, c.expected);
        EXPECT_EQ(request.title, "Select game file");
        EXPECT_EQ(request.patterns, (std::vector<std::string>{"*.nes", "*.fds"}));
        EXPECT_EQ(request.filter_label, "Games");
        EXPECT_TRUE(request.embedded);
    }
}

TEST_F(PickerRequests, TheModelsPickerIsTitledByItsNounAndCut) {
    const std::string noun(60, 'n');
    const char* host_patterns[] = {"*.nes"};
    // The model keeps bare pointers to the noun and the patterns, so both locals must stay alive
    // until the request has been made.
    model->content_noun = noun.c_str();
    model->content_patterns = host_patterns;
    model->content_pattern_count = 1;
    model->content_filter_label = "NES ROM (.nes)";
    request_rom_picker_for_model(model.get());
    model->content_noun = nullptr;
    // The pattern pointer is left set on purpose of the check below: a count of zero is enough to
    // give an empty list.
    model->content_pattern_count = 0;
    request_rom_picker_for_model(model.get());
    ASSERT_EQ(caught.size(), 2u);
    // "Select " takes 7 characters, which leaves 56 of the 60 for the noun.
    EXPECT_EQ(caught[0].title, "Select " + noun.substr(0, 56));  // 63 characters
    EXPECT_EQ(caught[0].patterns, std::vector<std::string>{"*.nes"});
    EXPECT_EQ(caught[0].filter_label, "NES ROM (.nes)");
    EXPECT_FALSE(caught[0].embedded);
    EXPECT_EQ(caught[1].title, "Select ROM");
    EXPECT_TRUE(caught[1].patterns.empty());
    // A cancel leaves the selection as it was.
    select("/kept.nes");
    // A null result is how a cancel arrives. The callback is still usable here because the catcher
    // kept the whole request.
    caught[1].on_result(nullptr);
    EXPECT_STREQ(model->verdict.path, "/kept.nes");
}

}  // namespace
