/*
 * Checks the mod feature pages against a fake provider kept in memory: filtering, sorting,
 * selection, switching and the status texts. A test fills mods with features, calls a page
 * function with the model that points to mods.table, then reads back the recorded calls, the
 * status line or the text of a drawn frame. File dialog requests collect in a list shared between
 * tests, and a test answers one by calling its on_result().
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fake_mods.h"
#include "launcher/model/mod_provider_glue.h"
#include "launcher/pages/mod_feature_list.h"
#include "launcher/pages/mod_pages.h"
#include "launcher/pages/mod_resources.h"
#include "launcher/pages/mod_status.h"
#include "shell_stand_in.h"
#include "page_frame.h"
#include "page_host.h"

namespace {

// Keeps the order of the entries, so one comparison checks both what was kept and how it was
// sorted.
std::vector<std::string> ids(const std::vector<ModFeatureEntry>& entries) {
    std::vector<std::string> out;
    for (const ModFeatureEntry& e : entries) out.push_back(e.record.feature_id);
    return out;
}

struct ModPages : ::testing::Test {
    PageHost host{"mod_pages"};
    FakeMods mods;
    LauncherModel* model = nullptr;

    // The picker requests outlive a test; leftovers would upset the counts and indexes below. The
    // model holds just the address of mods.table, so a test can change the table later and the
    // pages see it.
    void SetUp() override {
        shell_stand_in_picker_requests().clear();
        host.nes();
        model = host.model.get();
        model->mod_provider = &mods.table;
    }
};

}  // namespace

// f3 comes first because its empty group sorts as empty text; under the displayed name General it
// would follow Camera. The other four share group and label, so pkg.a goes before pkg.b, and the
// ids then give f0, f2, f4, although f0 was added last.
TEST_F(ModPages, FeaturesSortByGroupLabelPackageAndFeatureKeepingTheProvidersOrderForTies) {
    mods.feature("pkg.b", "f1", "Zoom", "Camera");
    mods.feature("pkg.a", "f2", "Zoom", "Camera");
    mods.feature("pkg.a", "f3", "Alpha", "");
    mods.feature("pkg.a", "f4", "Zoom", "Camera");
    mods.feature("pkg.a", "f0", "Zoom", "Camera");  // same group, label and package as f4, earlier feature id
    int32_t selected = 0;
    const ModFeatureList list = build_mod_feature_list(&mods.table, &selected, "");
    EXPECT_EQ(ids(list.kept), (std::vector<std::string>{"f3", "f0", "f2", "f4", "f1"}));
    EXPECT_EQ(list.listed, 5);

    ModFeatureEntry a{}, b{};
    a.index = 0;
    b.index = 1;
    EXPECT_FALSE(mod_feature_less(a, b));  // all keys equal: neither is less, the stable sort keeps the order
    EXPECT_FALSE(mod_feature_less(b, a));
}

// Matching ignores case: GENERAL finds plain through its label, while exp, in the same unnamed
// group, is left out. Maturity 1 is searched as the word experimental.
TEST_F(ModPages, SearchLooksAtTheTextsAndTheMaturityWord) {
    mods.feature("pkg", "exp", "Bold", "").record.maturity = 1;
    mods.feature("pkg", "plain", "Generally nice", "");
    mods.feature("pkg", "other", "Quiet", "Sound");
    int32_t selected = 2;
    struct Case {
        const char* search;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"experimental", {"exp"}},
        {"GENERAL", {"plain"}},  // the unnamed group is shown as General, but is not searched as such
        {"sound", {"other"}},
        {"pkg quiet", {}},       // the parts are joined by blanks: "...Quiet other Sound..."
        {"zzz", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ids(build_mod_feature_list(&mods.table, &selected, c.search).kept), c.kept) << c.search;
    EXPECT_EQ(selected, 2);  // listed, so kept even while the search hides it
}

// selected is an index in the provider's order, not a place in the kept list: searching for b
// keeps one entry, yet the selection becomes 2. An unlisted index moves to the first kept entry,
// but one past the end is first pulled back to the last index, so 9 gives 2 and not 0.
TEST_F(ModPages, SelectionMovesOntoAListedFeature) {
    mods.feature("pkg", "a", "A", "");
    mods.feature("pkg", "r", "Restricted", "").record.restricted = 1;
    mods.feature("pkg", "b", "B", "");
    mods.table.restricted = 1;
    int32_t selected = 1;  // restricted while the restriction is active: not listed
    EXPECT_EQ(build_mod_feature_list(&mods.table, &selected, "").listed, 2);
    EXPECT_EQ(selected, 0);
    selected = 1;
    build_mod_feature_list(&mods.table, &selected, "b");
    EXPECT_EQ(selected, 2);  // the first kept entry
    selected = 9;
    build_mod_feature_list(&mods.table, &selected, "");
    EXPECT_EQ(selected, 2);  // out of range: the last index, which is listed
    // With no features the selection rests at 0, which then names nothing, so check the list
    // before using it.
    mods.features.clear();
    build_mod_feature_list(&mods.table, &selected, "");
    EXPECT_EQ(selected, 0);
}

// Switching off runs in provider order and stops at the first refusal. What was already off goes
// back on in reverse, b before a; c needs no undo because it never changed. The status line must
// still show the refusal afterwards.
TEST_F(ModPages, DisableAllUndoesItselfWhenTheProviderRefuses) {
    for (const char* id : {"a", "b", "c", "d"}) mods.feature("pkg", id, id, "").record.enabled = 1;
    mods.features[3].record.restricted = 1;  // locked while restricted: skipped
    mods.table.restricted = 1;
    mods.refuse_feature = "c";
    disable_all_mod_features(model);
    EXPECT_EQ(mods.switch_calls, (std::vector<std::string>{"a=0", "b=0", "c=0", "b=1", "a=1"}));
    EXPECT_STREQ(model->status_line, "cannot switch c");
    for (const FakeFeature& f : mods.features) EXPECT_EQ(f.record.enabled, 1) << f.record.feature_id;

    // With the refusal lifted, d is still skipped, and a skipped feature does not count as a
    // failure.
    mods.refuse_feature.clear();
    mods.switch_calls.clear();
    disable_all_mod_features(model);
    EXPECT_EQ(mods.switch_calls, (std::vector<std::string>{"a=0", "b=0", "c=0"}));
    EXPECT_STREQ(model->status_line, "All mod features disabled. Changes apply on PLAY.");
}

TEST_F(ModPages, SwitchingOnAFeatureAsksForItsRequiredFilesInTurn) {
    FakeFeature& f = mods.feature("pkg", "pack", "Pack", "");
    // Empty parts of the pattern text fall away, so this one yields two patterns.
    f.resources = {fake_resource("data", "Game data", true, "file", ",*.bin,,*.img,"),
                   fake_resource("opt", "Extras", false),
                   fake_resource("tex", "Textures", true, "folder"),
                   fake_resource("set", "Already set", true)};
    std::snprintf(mods.features[0].resources[3].path, 8, "%s", "/x");
    const ModFeatureRecord feature = mods.features[0].record;
    set_mod_feature_enabled(model, &feature, true);
    ASSERT_EQ(shell_stand_in_picker_requests().size(), 1u);
    // Taken as a copy, because on_result() adds the next request to the same list and may move its
    // elements while the callback is still running.
    PickerRequest first = shell_stand_in_picker_requests()[0];
    EXPECT_EQ(first.title, "Game data");
    EXPECT_EQ(first.patterns, (std::vector<std::string>{"*.bin", "*.img"}));
    EXPECT_EQ(first.kind, picker_open_file);
    first.on_result("/games/data.bin");
    EXPECT_STREQ(model->status_line, "Game data verified. Changes apply on PLAY.");
    ASSERT_EQ(shell_stand_in_picker_requests().size(), 2u);
    PickerRequest second = shell_stand_in_picker_requests()[1];
    EXPECT_EQ(second.title, "Textures");
    EXPECT_EQ(second.kind, picker_folder);
    // A null path means nothing was chosen: no path goes to the provider, and the status line says
    // what is left to do.
    second.on_result(nullptr);
    EXPECT_STREQ(model->status_line, "Textures not selected. Select it under Files before PLAY.");
    EXPECT_EQ(shell_stand_in_picker_requests().size(), 2u);  // the optional and the already set are not asked for
    EXPECT_EQ(mods.resource_calls, (std::vector<std::string>{"pack/data=/games/data.bin"}));
}

// A missing reason, an empty one and a missing provider end in the same general text. A reason of
// 300 characters keeps its first 255.
TEST_F(ModPages, ErrorStatusTakesTheProvidersReasonCutToTheLine) {
    struct Case {
        bool has;
        std::string reason;
        std::string status;
    };
    const Case cases[] = {
        {false, "", "The mod operation failed."},
        {true, "", "The mod operation failed."},
        {true, "disk full", "disk full"},
        {true, std::string(300, 'e'), std::string(255, 'e')},
    };
    for (const Case& c : cases) {
        mods.has_last_error = c.has;
        mods.last_error = c.reason;
        set_mod_error_status(model);
        EXPECT_EQ(std::string(model->status_line), c.status);
    }
    model->mod_provider = nullptr;
    set_mod_error_status(model);
    EXPECT_STREQ(model->status_line, "The mod operation failed.");
}

// The guard turns whatever the callback throws into a false result, the failure flag and a message
// in the job. An exception with an empty text gets the general message; one not derived from
// std::exception, like the thrown 7, has a message of its own.
TEST(ModPreparation, ExceptionsEndAsTheJobsMessage) {
    // Static, so the lambda can return its address without a capture; a capturing lambda would not
    // convert to the plain function pointer in prepare.
    static int target = 0;
    struct Case {
        void* (*prepare)(void*);
        bool ok;
        const char* message;
    };
    const Case cases[] = {
        {[](void*) -> void* { return &target; }, true, ""},
        {[](void*) -> void* { throw std::runtime_error(""); }, false, "The mod operation failed."},
        {[](void*) -> void* { throw std::runtime_error("no space"); }, false, "no space"},
        {[](void*) -> void* { throw 7; }, false, "The mod preparation callback raised an exception."},
    };
    for (const Case& c : cases) {
        LauncherModCommitJob job;
        void* out = nullptr;
        EXPECT_EQ(call_mod_prepare_guarded(&job, nullptr, c.prepare, &out), c.ok);
        EXPECT_STREQ(job.preparation_error, c.message);
        EXPECT_EQ(job.preparation_failed, c.ok ? 0 : 1);
        EXPECT_EQ(out, c.ok ? static_cast<void*>(&target) : nullptr);
    }
}

TEST_F(ModPages, FeaturesViewListsDetailsAndItsEmptyStates) {
    PageFrame frame;
    auto draw = [&] { return frame.run([&] { draw_mod_features(model, pui_current_theme()); }); };
    const std::string empty = draw();
    EXPECT_TRUE(shows(empty, "No mod features installed.")) << empty;
    EXPECT_TRUE(shows(empty, "Install or select a feature to configure it."));
    EXPECT_TRUE(shows(empty, "Install .kitbag"));

    FakeFeature& f = mods.feature("pkg.cam", "cam", "Free camera", "Camera");
    std::snprintf(f.record.package_name, sizeof f.record.package_name, "%s", "Camera Pack");
    std::snprintf(f.record.package_version, sizeof f.record.package_version, "%s", "1.2");
    std::snprintf(f.record.author, sizeof f.record.author, "%s", "Ann and Bo");
    std::snprintf(f.record.author_links[0].name, 64, "%s", "Bo");
    std::snprintf(f.record.author_links[0].url, 256, "%s", "https://example.org/bo");
    f.record.author_link_count = 1;
    f.record.maturity = 2;
    const std::string listed = draw();
    for (const char* expected : {"Camera", "Free camera", "Camera Pack  1.2", "DEV", "DEVELOPER", "From Camera Pack 1.2",
                                 "by: ", "Ann and ", "Bo"})
        EXPECT_TRUE(shows(listed, expected)) << expected << "\n" << listed;

    std::snprintf(model->mod_search, sizeof model->mod_search, "%s", "zzz");
    const std::string unmatched = draw();
    EXPECT_TRUE(shows(unmatched, "No matching features."));
    EXPECT_TRUE(shows(unmatched, "From Camera Pack 1.2"));  // the selection stays in the details

    // The search has to be empty again, or the row is not drawn and the click reaches nothing. The
    // click is queued, and the draw() after it carries it out.
    model->mod_search[0] = '\0';
    frame.click(frame.item({"##mod_feature_list"}, {"Camera", "pkg.cam", "cam", "##enabled"}));
    draw();
    EXPECT_EQ(mods.switch_calls, std::vector<std::string>{"cam=1"});
}

TEST_F(ModPages, QuickModsWithoutAProviderIsOnlyItsTitle) {
    model->mod_provider = nullptr;
    PageFrame frame;
    std::string title = frame.run([&] { draw_quick_mods(model); });
    // The captured text can end in line breaks, which would spoil an exact comparison.
    title.erase(title.find_last_not_of('\n') + 1);
    EXPECT_EQ(title, "Quick Mods");
    model->mod_provider = &mods.table;
    mods.feature("pkg", "q", "Quick one", "").record.quick = 1;
    mods.feature("pkg", "n", "Not quick", "");
    const std::string text = frame.run([&] { draw_quick_mods(model); });
    EXPECT_TRUE(shows(text, "Quick one"));
    EXPECT_FALSE(shows(text, "Not quick"));
}
