/*
 * Drives the mod provider helpers and the commit job against fakes that record or script what a
 * provider does. The fake feature list answers through a C callback table, with user data leading
 * back to the C++ object. A commit job goes through begin, start, a wait for done, and finish, in
 * that order, before it can be begun again. Its worker and the test share only atomics while it
 * runs, and the fake's plain fields are changed between runs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "launcher/model/display_settings.h"
#include "launcher/model/mod_provider_glue.h"
#include "launcher_test_support.h"

namespace {

// A fake provider over a list of features; counts the option calls.
struct FakeMods {
    std::vector<ModFeatureRecord> features;
    int package_option_calls = 0;
    int feature_option_calls = 0;
    PlinthLauncherCModProvider table = {};

    FakeMods() {
        // The table points back at this object, so a FakeMods must stay where it was built: a
        // copy's callbacks would still reach the original.
        table.user_data = this;
        table.feature_count = [](void* user) { return int(static_cast<FakeMods*>(user)->features.size()); };
        table.feature_get = [](void* user, int index, ModFeatureRecord* out) {
            auto& list = static_cast<FakeMods*>(user)->features;
            // Returns 0 for a bad index and leaves the output untouched, as distinct from 1 for a
            // record copied out.
            if (index < 0 || size_t(index) >= list.size()) return 0;
            *out = list[size_t(index)];
            return 1;
        };
        table.set_package_option = [](void* user, const char*, const char*, const char*) {
            ++static_cast<FakeMods*>(user)->package_option_calls;
            // Any nonzero answer means success. Returning 7 here lets a test see that the helper
            // turns it into 1.
            return 7;
        };
        table.set_feature_option = [](void* user, const char*, const char*, const char*, const char*) {
            ++static_cast<FakeMods*>(user)->feature_option_calls;
            return 1;
        };
    }
    void add(const char* package, const char* id, bool enabled, bool restricted, bool vsync_off = false,
             const char* label = "") {
        ModFeatureRecord f = {};
        std::snprintf(f.package_id, sizeof f.package_id, "%s", package);
        std::snprintf(f.feature_id, sizeof f.feature_id, "%s", id);
        std::snprintf(f.label, sizeof f.label, "%s", label);
        f.enabled = enabled;
        f.restricted = restricted;
        f.vsync_off = vsync_off;
        features.push_back(f);
    }
};

ModOptionCandidates candidates(int count) {
    ModOptionCandidates list = {};
    std::snprintf(list.label, sizeof list.label, "Images");
    list.count = count;
    for (int i = 0; i < count; ++i) std::snprintf(list.candidates[i], 64, "*.p%d", i);
    return list;
}

// The acquire load pairs with the release store on the worker, so whatever the worker wrote before
// setting the flag is visible once this returns true. The five-second deadline makes a stuck
// worker fail the test instead of hanging it.
bool wait_for(const std::atomic<uint8_t>& flag) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!flag.load(std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

TEST(ModProvider, SetOption) {
    FakeMods mods;
    // A value of 128 characters is refused before the provider is called, which is why the call
    // count stays 0. One of 127 goes through, since it fits a 128-byte field with its terminator.
    const std::string long_value(128, 'v');
    EXPECT_EQ(mod_provider_set_option(&mods.table, "pkg", "feat", "opt", long_value.c_str()), 0);
    EXPECT_EQ(mods.feature_option_calls, 0);
    EXPECT_EQ(mod_provider_set_option(&mods.table, "pkg", "", "opt", "v"), 1);  // package scope, result normalised
    EXPECT_EQ(mods.package_option_calls, 1);
    EXPECT_EQ(mod_provider_set_option(&mods.table, "pkg", "feat", "opt", std::string(127, 'v').c_str()), 1);
    EXPECT_EQ(mods.feature_option_calls, 1);
    // With no provider, or with a provider that lacks the callback for the scope, the answer is 0
    // and nothing is called.
    EXPECT_EQ(mod_provider_set_option(nullptr, "pkg", nullptr, "opt", "v"), 0);
    mods.table.set_package_option = nullptr;
    EXPECT_EQ(mod_provider_set_option(&mods.table, "pkg", nullptr, "opt", "v"), 0);
}

TEST(ModProvider, NetplayRestrictedFeatures) {
    FakeMods mods;
    mods.add("a", "free", false, false);
    mods.add("a", "tied", true, true);
    mods.add("b", "only-tied", true, true);
    // This refers into the vector, so no feature may be added after it: growth would move the
    // records and leave it dangling.
    const ModFeatureRecord& tied = mods.features[1];
    EXPECT_EQ(mod_feature_enabled(&mods.table, &tied), 1);
    EXPECT_EQ(mod_feature_locked(&mods.table, &tied), 0);
    EXPECT_EQ(mod_feature_usable_count(&mods.table), 3);
    // From here the provider itself is restricted. The record still says enabled, but the helpers
    // report the tied feature as off and locked, while the free one is unaffected.
    mods.table.restricted = 1;
    EXPECT_EQ(mod_feature_enabled(&mods.table, &tied), 0);
    EXPECT_EQ(mod_feature_locked(&mods.table, &tied), 1);
    EXPECT_EQ(mod_feature_enabled(&mods.table, &mods.features[0]), 1);
    // Package a stays usable through its one free feature, b has nothing but a tied one, and a
    // package with no features at all counts as usable. The total counts features, not packages,
    // so it falls from 3 to 1.
    EXPECT_EQ(mod_feature_usable(&mods.table, "a"), 1);
    EXPECT_EQ(mod_feature_usable(&mods.table, "b"), 0);
    EXPECT_EQ(mod_feature_usable(&mods.table, "none"), 1);
    EXPECT_EQ(mod_feature_usable_count(&mods.table), 1);
    EXPECT_EQ(mod_feature_enabled(&mods.table, nullptr), 0);
}

TEST(ModProvider, OptionCacheLimits) {
    FakeMods mods;
    const ModOptionCandidates list = candidates(2);
    // Fills the cache to its limit of 128 entries. The next new key is refused, but a key already
    // present can still be replaced, because that takes no extra room.
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(mod_option_cache_put(&mods.table, "pkg", nullptr, ("opt" + std::to_string(i)).c_str(), &list), 1);
    EXPECT_EQ(mod_option_cache_put(&mods.table, "pkg", nullptr, "opt128", &list), 0);
    const ModOptionCandidates three = candidates(3);
    EXPECT_EQ(mod_option_cache_put(&mods.table, "pkg", nullptr, "opt5", &three), 1);  // replaced in place
    // Putting a null list removes the entry, and removing one that was never there still succeeds.
    EXPECT_EQ(mod_option_cache_put(&mods.table, "pkg", "feat", "unknown", nullptr), 1);
    // Starts with eight entries so that leftovers would show if a lookup failed to overwrite or
    // clear them.
    ModOptionCandidates out = candidates(8);
    // An empty feature name finds the entry stored under a null one: both mean package scope.
    EXPECT_EQ(mod_option_cache_get(&mods.table, "pkg", "", "opt5", &out), 1);
    EXPECT_EQ(out.count, 3);
    EXPECT_STREQ(out.candidates[2], "*.p2");
    EXPECT_EQ(mod_option_cache_get(&mods.table, "pkg", "feat", "unknown", &out), 0);
    EXPECT_EQ(out.count, 0);  // zeroed even when nothing is found
    ModOptionCandidates bad = candidates(2);
    // Every candidate within the count must have text, so one blank pattern rejects the whole
    // list.
    bad.candidates[1][0] = '\0';
    EXPECT_EQ(mod_option_cache_put(&mods.table, "pkg2", nullptr, "o", &bad), 0);
    bad = candidates(9);
    EXPECT_EQ(mod_option_cache_put(&mods.table, "pkg2", nullptr, "o", &bad), 0);
    // A package name of 96 characters is too long to be stored as a key. It is refused, not cut
    // short, since two long names could otherwise end up sharing an entry.
    EXPECT_EQ(mod_option_cache_put(&mods.table, std::string(96, 'p').c_str(), nullptr, "o", &list), 0);
    EXPECT_EQ(mod_option_cache_put(&mods.table, "pkg", nullptr, "opt6", nullptr), 1);  // unlinked
    EXPECT_EQ(mod_option_cache_get(&mods.table, "pkg", nullptr, "opt6", nullptr), 0);
    mod_option_cache_drop(&mods.table);
    EXPECT_EQ(mod_option_cache_get(&mods.table, "pkg", nullptr, "opt0", nullptr), 0);
}

TEST(ModProvider, VsyncOffFeatureNamesTheVsyncRow) {
    LauncherSandbox sandbox;
    FakeMods mods;
    // Both features ask for vsync off, but the first is disabled and must be skipped even though
    // it has a label. The second has no label, so its id is what gets shown.
    mods.add("a", "quiet", false, false, true, "Off but disabled");
    mods.add("a", "tearing-fix", true, false, true, "");
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), nullptr, nullptr, nullptr);
    EXPECT_EQ(launcher_model_find_vsync_off_mod(model.get()), nullptr);
    model->mod_provider = &mods.table;
    EXPECT_STREQ(launcher_model_find_vsync_off_mod(model.get()), "tearing-fix");
}

namespace {

// A commit that reports progress until it is asked to stop (or finishes
// after `steps` reports), as a provider's commit_with_progress would.
struct FakeCommit {
    // A million reports is far more than the cancel test waits for, so that run ends through the
    // cancel and not by running out of steps.
    std::atomic<int> steps{1000000};
    std::atomic<int> reports{0};
    std::atomic<uint8_t> started{0};
    bool result = true;
    const char* error = nullptr;
    enum class Throw { none, standard, other } thrown = Throw::none;
};

int progress_commit(void* user, const char*, ModProgressFunction progress, void* report_user) {
    auto* fake = static_cast<FakeCommit*>(user);
    // Set before either throw, so a waiting test sees that the worker got this far whichever way
    // the commit ends.
    fake->started.store(1, std::memory_order_release);
    // These leave through the job's worker thread, where an uncaught exception would end the
    // process, so the job has to catch both kinds.
    if (fake->thrown == FakeCommit::Throw::standard) throw std::runtime_error("disk full");
    if (fake->thrown == FakeCommit::Throw::other) throw 42;
    for (int i = 0; i < fake->steps; ++i) {
        ++fake->reports;
        // A zero from the progress function is the request to stop, and the commit answers it by
        // returning failure.
        if (!progress(report_user, "working", float(i % 100) / 100.0f)) return 0;
    }
    return fake->result;
}

int plain_commit(void* user, const char*) { return static_cast<FakeCommit*>(user)->result; }
const char* fake_error(void* user) { return static_cast<FakeCommit*>(user)->error; }

}  // namespace

TEST(ModCommitJob, ProgressCancelAndErrors) {
    FakeCommit fake;
    LauncherModCommitJob job;
    ASSERT_EQ(job.begin(plain_commit, fake_error, &fake, "target", progress_commit), 1);
    EXPECT_EQ(job.begin(plain_commit, fake_error, &fake, "other", nullptr), 0);  // one commit at a time
    EXPECT_EQ(job.target, "target");
    ASSERT_TRUE(job.start_requested);
    // Begin only records the job and raises this request; no thread exists until start is called.
    // The test clears the request and starts the job itself.
    job.start_requested = 0;
    job.start();
    ASSERT_TRUE(wait_for(fake.started));
    // The UI thread reads the progress pair while the worker writes it.
    char text[64] = "";
    for (int frame = 0; frame < 2000; ++frame) {
        job.read_progress(text, sizeof text);
        // Waits for text as well as 50 reports, so the check after the cancel has a message to
        // compare.
        if (fake.reports >= 50 && text[0]) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The worker notices this at its next progress report, so done has to be waited for before
    // finish is called.
    job.cancel.store(1, std::memory_order_release);
    ASSERT_TRUE(wait_for(job.done));
    job.finish();
    EXPECT_FALSE(job.active);
    EXPECT_EQ(job.ok, 0);
    // The fake gives no reason in this run, so the job uses its general message.
    EXPECT_STREQ(job.error, "The mod operation failed.");
    EXPECT_STREQ(text, "working");

    // A refused commit reports the provider's reason.
    fake.steps = 3;
    // With 3 steps the commit runs to its end and then returns failure, so the error comes from
    // the provider and not from a cancel. The null target is stored as an empty string.
    fake.result = false;
    fake.error = "Package conflict.";
    ASSERT_EQ(job.begin(plain_commit, fake_error, &fake, nullptr, progress_commit), 1);
    job.start();
    ASSERT_TRUE(wait_for(job.done));
    job.finish();
    EXPECT_STREQ(job.error, "Package conflict.");
    EXPECT_EQ(job.target, "");

    const struct {
        FakeCommit::Throw thrown;
        const char* error;
    } throws[] = {{FakeCommit::Throw::standard, "disk full"},
                  {FakeCommit::Throw::other, "The mod operation raised an exception."}};
    for (const auto& t : throws) {
        fake.thrown = t.thrown;
        ASSERT_EQ(job.begin(plain_commit, fake_error, &fake, "t", progress_commit), 1);
        job.start();
        ASSERT_TRUE(wait_for(job.done));
        job.finish();
        EXPECT_EQ(job.ok, 0);
        EXPECT_STREQ(job.error, t.error);
    }
}

TEST(ModCommitJob, ReportProgressValues) {
    LauncherModCommitJob job;
    // Null text is stored as empty, and 1.5 lies outside 0..1, so it reads back as -1, progress
    // unknown. The call still returns 1, which tells the commit to carry on.
    EXPECT_EQ(LauncherModCommitJob::report_progress(&job, nullptr, 1.5f), 1);
    char text[8] = "x";
    EXPECT_EQ(job.read_progress(text, sizeof text), -1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(LauncherModCommitJob::report_progress(&job, "half", 0.5f), 1);
    EXPECT_EQ(job.read_progress(text, sizeof text), 0.5f);
    job.cancel.store(1);
    // After a cancel the report returns 0 and is not stored, so the earlier 0.5 remains.
    EXPECT_EQ(LauncherModCommitJob::report_progress(&job, "late", 0.9f), 0);
    EXPECT_EQ(job.read_progress(text, sizeof text), 0.5f);
}

TEST(ModCommitJob, PreparationOutcomes) {
    FakeCommit fake;
    PlinthLauncherCModProvider provider = {};
    provider.user_data = &fake;
    provider.commit = plain_commit;
    provider.last_error = fake_error;
    static int prepared;
    // An answer of 1 gives result 1 with no commit begun, and 0 gives result 2 with the job
    // active. Other answers give 3: for 5 the provider's text is used, and for -1, where it has
    // none, the general message.
    const struct {
        int answer;
        int result;
        const char* error;
    } cases[] = {{1, 1, ""}, {0, 2, ""}, {5, 3, "Not enough space."}, {-1, 3, "The mod operation failed."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        LauncherModCommitJob job;
        prepared = c.answer;
        fake.error = c.answer == 5 ? "Not enough space." : nullptr;
        provider.prepare = [](void*, const char*) { return prepared; };
        EXPECT_EQ(job.set_preparation(&provider, "target", nullptr), 1);
        EXPECT_EQ(job.run_preparation(&provider, "target", 1), c.result);
        EXPECT_STREQ(job.preparation_error, c.error);
        EXPECT_EQ(job.active, c.result == 2);
        EXPECT_FALSE(job.worker.joinable());  // nothing starts before the run loop does
    }
    LauncherModCommitJob job;
    // The explicit int is needed because a body that only throws would be deduced as void and not
    // fit the callback's type.
    provider.prepare = [](void*, const char*) -> int { throw std::runtime_error("bad package"); };
    EXPECT_EQ(job.run_preparation(&provider, "target", 0), 3);
    EXPECT_TRUE(job.preparation_failed);
    EXPECT_STREQ(job.preparation_error, "bad package");
    provider.prepare = [](void*, const char*) -> int { throw "not a standard exception"; };
    EXPECT_EQ(job.run_preparation(&provider, "target", 0), 3);
    EXPECT_STREQ(job.preparation_error, "The mod preparation callback raised an exception.");
}
