/*
 * Checks the launcher's background jobs: building a game, preparing a BIOS or disc, and importing
 * content. A job runs a host callback on its own thread, and the model learns of progress and
 * results when job_poll is called. The fake callbacks wait for release_job, which lets a test look
 * at a job while it is still running. The fakes share global state, so a test makes its JobHost
 * first, then sets answer or release_job, and then starts the job. A test that starts a job also
 * waits for its end before it leaves.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "launcher/model/launcher_jobs.h"
#include "launcher_test_support.h"

namespace {

// Host job callbacks: each waits until the test releases it, reports
// progress on the way, and answers with the configured result.
std::atomic<bool> release_job{false};
// Counted on the job's thread and read by the test, hence atomic. The plain int answer below is
// not, so it must be set before a job starts.
std::atomic<int> calls{0};
std::atomic<void*> running_job{nullptr};
int answer = 1;

void wait_for_release() {
    // The time limit lets a failing test end with an error where it would otherwise hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!release_job.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int fake_build(const char* input, char* output, int output_size, char* message, int message_size,
               LauncherProgressFunction progress, void* job) {
    ++calls;
    progress(job, "compiling", 0.25f);
    // Published after the progress call, so a test that sees running_job set knows that the
    // progress has already been recorded.
    running_job = job;
    wait_for_release();
    if (!answer) {
        std::snprintf(message, size_t(message_size), "Compiler missing.");
        return 0;
    }
    // The output path is the input with ".out" added, which lets a test see that the selected file
    // reached the callback.
    std::snprintf(output, size_t(output_size), "%s.out", input);
    return 1;
}

// Reports no progress and does not set running_job, so a test cannot wait for that pointer with a
// BIOS job.
int fake_bios(const char*, char*, int, LauncherProgressFunction, void*) {
    ++calls;
    wait_for_release();
    return answer;
}

struct JobHost {
    LauncherSandbox sandbox;
    LaunchDescriptor d = {};
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
    // A host made while another's job runs keeps the fakes' state.
    explicit JobHost(bool with_callbacks = true, bool reset_fakes = true) {
        // Resetting during another host's job would clear its call count and take back a release
        // already given.
        if (reset_fakes) {
            release_job = false;
            running_job = nullptr;
            calls = 0;
            answer = 1;
        }
        // The file is written before the init call below, which receives its path as the selected
        // content.
        write_text(sandbox.file("game.cue"), "disc");
        d.system_name = "PLAYSTATION";
        d.jobs_enabled = 1;
        d.host_takes_selection = 1;
        if (with_callbacks) {
            d.rebuild_game = fake_build;
            d.prepare_disc_with_progress = fake_build;
            d.prepare_bios = fake_bios;
            d.restart_after_build = 1;
        }
        launcher_model_init(model.get(), nullptr, &d, sandbox.file("game.cue").c_str());
    }
    // Polls like the run loop until the job is over (5 s at most).
    bool poll_until_done(LauncherModel* which = nullptr) {
        // Without an argument it polls this host's own model. The result is false if the time ran
        // out.
        LauncherModel* m = which ? which : model.get();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m->job_running && std::chrono::steady_clock::now() < deadline) {
            job_poll(m);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !m->job_running;
    }
};

}  // namespace

TEST(LauncherJobs, RebuildRunsWithProgressAndRestarts) {
    JobHost host;
    LauncherModel* model = host.model.get();
    job_request_rebuild(model);
    ASSERT_TRUE(model->job_running);
    EXPECT_STREQ(model->job_status, "Building game\xE2\x80\xA6");
    // The thread may not have reached the callback yet, so the test waits for it before it expects
    // progress.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!running_job && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    // What the thread reports shows in the model after a poll, not at once.
    job_poll(model);
    EXPECT_FLOAT_EQ(model->job_progress, 0.25f);
    EXPECT_STREQ(model->job_status, "compiling");
    job_progress_callback(running_job, nullptr, -1);  // an unknown fraction and no text change nothing
    job_poll(model);
    EXPECT_FLOAT_EQ(model->job_progress, 0.25f);
    EXPECT_STREQ(model->job_status, "compiling");
    release_job = true;
    ASSERT_TRUE(host.poll_until_done());
    // The callback's output becomes the path to start again.
    EXPECT_EQ(std::string(model->relaunch_path), host.sandbox.file("game.cue") + ".out");
    EXPECT_STREQ(model->job_status, "Build complete \xE2\x80\x94 restarting\xE2\x80\xA6");
    EXPECT_EQ(model->run_action, 3);
    // -1 means that no fraction is known, the same value the callback accepts above.
    EXPECT_EQ(model->job_progress, -1);
}

// Fault mended: job_start_rebuild had no running-job guard and zeroed the
// record while the running job's thread still wrote it.
TEST(LauncherJobs, OneJobAtATime) {
    JobHost host;
    LauncherModel* model = host.model.get();
    job_start_bios_prepare(model);
    EXPECT_FALSE(model->job_running);  // no BIOS path yet
    // A BIOS job needs a path in the settings. The fake does not open it, so the file need not
    // exist.
    std::snprintf(model->settings.bios_path, 512, "/bios/scph.bin");
    job_start_bios_prepare(model);
    ASSERT_TRUE(model->job_running);
    // These three starts must all be ignored while the BIOS job runs. The call count of 1 at the
    // end shows that none of them was held back and run later.
    job_start_rebuild(model);
    job_request_rebuild(model);
    job_start_disc_prepare(model, host.sandbox.file("game.cue").c_str());
    // A second model (a launcher restarted while the thread runs) must not
    // reuse the record either.
    JobHost second(true, false);
    job_start_rebuild(second.model.get());
    EXPECT_FALSE(second.model->job_running);
    // The title still belongs to the first job, so its record was not overwritten.
    EXPECT_EQ(std::string(model->job_title), "Prepare this BIOS");
    release_job = true;
    ASSERT_TRUE(host.poll_until_done());
    EXPECT_EQ(calls, 1);
    EXPECT_STREQ(model->job_status, "BIOS ready.");
    EXPECT_STREQ(model->job_title, "");
}

TEST(LauncherJobs, FailuresAndMissingCallbacks) {
    JobHost host;
    LauncherModel* model = host.model.get();
    answer = 0;
    // Released in advance, so the callback fails straight away without waiting.
    release_job = true;
    job_request_rebuild(model);
    ASSERT_TRUE(host.poll_until_done());
    // The callback's message goes to the notice, and the status line is emptied so that no stale
    // progress remains.
    EXPECT_STREQ(model->setup_notice, "Compiler missing.");
    EXPECT_STREQ(model->job_status, "");

    // Making this host resets the fakes, which is allowed because the first job is already over.
    JobHost bare(false);
    job_request_rebuild(bare.model.get());  // no rebuild callback: nothing starts
    EXPECT_FALSE(bare.model->job_running);
    job_start_rebuild(bare.model.get());  // started directly: the thread reports the gap
    ASSERT_TRUE(bare.poll_until_done());
    EXPECT_STREQ(bare.model->setup_notice, "No rebuild callback.");
}

TEST(LauncherJobs, PollingOnlyConsumesTheOwnersJob) {
    JobHost host;
    JobHost other;
    // Set after both hosts are made, because each constructor sets it back to false.
    release_job = true;
    job_request_rebuild(host.model.get());
    ASSERT_TRUE(host.model->job_running);
    other.model->job_running = 1;  // as if it had started one
    // Polling a model that does not own the job may turn its spinner but must not take the result,
    // even if the job ends meanwhile.
    for (int i = 0; i < 51; ++i) job_poll(other.model.get());
    EXPECT_TRUE(other.model->job_running);
    EXPECT_LE(other.model->job_spinner, 1.0f);
    EXPECT_LT(other.model->job_spinner, 0.05f);  // wrapped back near 0
    // The owner still gets its result after all those foreign polls.
    ASSERT_TRUE(host.poll_until_done());
    EXPECT_EQ(host.model->run_action, 3);
}

TEST(LauncherJobs, ContentImportIsQueuedThenStarted) {
    JobHost host;
    LauncherModel* model = host.model.get();
    // Static, because a lambda that is passed as a plain function pointer cannot capture a local
    // variable.
    static std::string imported;
    PlinthLauncherCModProvider provider = {};
    provider.content_import = [](void*, const char* id_1, const char*, const char*, const char* value,
                                 const char* game, ModProgressFunction, void*, char*, int) {
        imported = std::string(id_1) + "|" + value + "|" + game;
        return 1;
    };
    model->mod_provider = &provider;
    // An id of 96 characters is refused before anything is queued, and the reason goes to the
    // status line.
    job_queue_content_import(model, std::string(96, 'i').c_str(), "f", "r", "/data/pack.zip");
    EXPECT_FALSE(model->job_running);
    EXPECT_STREQ(model->status_line, "The selected resource path is too long or invalid.");
    job_queue_content_import(model, "pkg", "feat", "res", "/data/pack.zip");
    // The job counts as running from the moment it is queued, although its callback has not been
    // called yet.
    ASSERT_TRUE(model->job_running);
    EXPECT_STREQ(model->job_title, "Importing game content");
    job_poll(model);
    EXPECT_TRUE(model->job_running);  // waits for the run loop's deferred start
    // This is the step that starts the import. Without it the wait below would run into its time
    // limit.
    job_start_deferred(model);
    ASSERT_TRUE(host.poll_until_done());
    // The value passed on is the chosen resource, and the game is the file selected when the host
    // was made.
    EXPECT_EQ(imported, "pkg|/data/pack.zip|" + host.sandbox.file("game.cue"));
    EXPECT_STREQ(model->status_line, "Content imported. Changes apply on PLAY.");
}

TEST(LauncherJobs, ProgressCallbackKeepsTheLastKnownValues) {
    // A bare record without a thread or model, so the callback's own effect can be seen.
    LauncherJob job = {};
    job.progress = 0.5f;
    std::snprintf(job.status_text, sizeof job.status_text, "half");
    // An empty text is treated like a null one: "half" stays while the fraction moves from 0.5 to
    // 0.75.
    job_progress_callback(&job, "", 0.75f);
    EXPECT_STREQ(job.status_text, "half");
    EXPECT_FLOAT_EQ(job.progress, 0.75f);
    // The flag is raised even though just one of the two values changed.
    EXPECT_EQ(job.updated, 1);
}
