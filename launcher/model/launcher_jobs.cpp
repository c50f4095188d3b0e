/*
 * Runs one long host job at a time on a detached thread and brings its outcome back to the
 * launcher model. A starter checks can_start and lets begin_job fill the single shared record; the
 * thread calls the host's callback and sets done. job_poll, which has to be called repeatedly,
 * copies progress into the model and at the end releases the record and passes the outcome to
 * finish_job, which may start a follow-up job. A newly chosen BIOS stays provisional through this:
 * a successful build commits it, a failed one restores the previous path.
 */
#include "launcher/model/launcher_jobs.h"

#include <pthread.h>

#include <cstring>
#include <mutex>
#include <string>

#include "launcher/model/content_verification.h"
#include "launcher/model/readiness.h"
#include "launcher/model/selection_files.h"

namespace {

// Static, because the detached thread holds a pointer to it and may outlive the model that started
// the job.
LauncherJob job_record;
std::mutex job_mutex;  // guards job_record while a job thread may run

constexpr float spinner_step = 0.02f;
constexpr size_t import_value_limit = 1024;
constexpr size_t import_path_limit = 512;

const char* text_or(const char* text, const char* fallback) { return text && text[0] ? text : fallback; }

// A job thread of an earlier start still runs (or its record waits to be
// polled by a model that is gone): the record must not be reused yet.
bool thread_running_locked() { return job_record.model && !job_record.done && !job_record.deferred_start; }

// Takes job_mutex itself, so a caller must not hold it. job_running covers this model's own job;
// the record covers a thread left behind by another model.
bool can_start(const LauncherModel* model) {
    if (!model || model->job_running) return false;
    std::lock_guard<std::mutex> lock(job_mutex);
    return !thread_running_locked();
}

void* job_thread_main(void* argument);

bool create_job_thread() {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    // Nobody joins the thread; its end is learned only from the done flag in the record.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool created = pthread_create(&thread, &attributes, job_thread_main, &job_record) == 0;
    pthread_attr_destroy(&attributes);
    return created;
}

// Undoes begin_job when no thread came up: clearing the record's model makes can_start accept the
// next job, and the model stops showing a running one.
void start_failed(LauncherModel* model) {
    {
        std::lock_guard<std::mutex> lock(job_mutex);
        job_record.model = nullptr;
    }
    model->job_running = 0;
    model->job_status[0] = '\0';
    launcher_text_copy(model->setup_notice, sizeof model->setup_notice, "Failed to start prepare thread.");
}

// Fills the record and the model's job state; the thread starts at once
// unless the job waits for job_start_deferred.
bool begin_job(LauncherModel* model, LauncherJobKind kind, const char* title, const char* status, const char* input,
               bool deferred = false) {
    {
        std::lock_guard<std::mutex> lock(job_mutex);
        // Clears done, the texts and the import fields of the previous job. This relies on the
        // caller having passed can_start, so that no thread is using the record.
        job_record = {};
        job_record.model = model;
        job_record.kind = kind;
        job_record.progress = -1;
        launcher_text_copy(job_record.input_path, sizeof job_record.input_path, input);
        job_record.deferred_start = deferred ? 1 : 0;
        // The callbacks are copied so that the thread works from the record alone and does not
        // reach into the model, which the UI keeps changing.
        job_record.calls = {model->prepare_disc, nullptr, model->prepare_bios, model->ensure_toolchain,
                            model->mod_provider};
        switch (kind) {
        case job_kind_disc_prepare: job_record.calls.with_progress = model->prepare_disc_with_progress; break;
        case job_kind_rebuild: job_record.calls.with_progress = model->rebuild_game; break;
        case job_kind_fmv_optimize: job_record.calls.with_progress = model->optimize_fmv; break;
        case job_kind_fmv_timing: job_record.calls.with_progress = model->apply_fmv_timing; break;
        default: break;
        }
        // run_callback falls back to prepare_disc when there is no callback with progress. Without
        // this line a rebuild lacking its callback would prepare the disc instead of reporting the
        // missing callback.
        if (kind != job_kind_disc_prepare) job_record.calls.prepare_disc = nullptr;
    }
    model->job_running = 1;
    model->job_spinner = 0;
    model->job_progress = -1;
    model->setup_notice[0] = '\0';
    // A null title keeps the one already shown, while "" clears it.
    if (title) launcher_text_copy(model->job_title, sizeof model->job_title, title);
    launcher_text_copy(model->job_status, sizeof model->job_status, status);
    if (deferred) return true;
    if (create_job_thread()) return true;
    start_failed(model);
    return false;
}

bool has_game_file(const LauncherModel* model) { return model->verdict.selected && model->verdict.path[0]; }

const char* missing_callback_text(int kind) {
    switch (kind) {
    case job_kind_rebuild: return "No rebuild callback.";
    case job_kind_fmv_optimize: return "No PGO optimize callback.";
    case job_kind_fmv_timing: return "No FMV timing optimize callback.";
    case job_kind_bios_prepare: return "No BIOS prepare callback.";
    case job_kind_toolchain: return "No toolchain ensure callback.";
    default: return "No prepare callback.";
    }
}

// Runs on the job thread without the mutex, which job_progress_callback takes itself; holding it
// here would deadlock on the first report. A kind whose callback is missing breaks out of the
// switch and ends as a failure with an explanatory message. Content import returns the provider's
// value as it is; the others are reduced to 1 or 0.
int run_callback(LauncherJob& job) {
    const LauncherJobCalls& calls = job.calls;
    char* out = job.output_path;
    const int out_size = int(sizeof job.output_path);
    char* message = job.message;
    const int message_size = int(sizeof job.message);
    switch (job.kind) {
    case job_kind_content_import: {
        const PlinthLauncherCModProvider* provider = calls.provider;
        if (!provider || !provider->content_import) break;
        return provider->content_import(provider->user_data, job.import_ids[0], job.import_ids[1], job.import_ids[2],
                                        job.import_value, job.input_path, job_progress_callback, &job, message,
                                        message_size);
    }
    case job_kind_bios_prepare:
        if (!calls.prepare_bios) break;
        return calls.prepare_bios(job.input_path, message, message_size, job_progress_callback, &job) ? 1 : 0;
    case job_kind_toolchain:
        if (!calls.ensure_toolchain) break;
        // An empty zip path is passed as null.
        return calls.ensure_toolchain(job.toolchain_mode, job.toolchain_zip_path[0] ? job.toolchain_zip_path : nullptr,
                                      message, message_size, job_progress_callback, &job)
                   ? 1
                   : 0;
    default:
        // The variant with progress is preferred; the plain prepare_disc is used only when the
        // host offers no other.
        if (calls.with_progress)
            return calls.with_progress(job.input_path, out, out_size, message, message_size, job_progress_callback,
                                       &job)
                       ? 1
                       : 0;
        if (calls.prepare_disc) return calls.prepare_disc(job.input_path, out, out_size, message, message_size) ? 1 : 0;
        break;
    }
    launcher_text_copy(message, size_t(message_size), missing_callback_text(job.kind));
    return 0;
}

// The job thread: the output, message and result are its own until it
// sets done under the mutex; the UI thread reads them only after that.
void* job_thread_main(void* argument) {
    LauncherJob& job = *static_cast<LauncherJob*>(argument);
    // Cleared first, so a callback that writes no path or message still leaves valid empty strings
    // for job_poll to copy.
    job.output_path[0] = '\0';
    job.message[0] = '\0';
    job.result = 0;
    const int result = run_callback(job);
    job.result = result;
    // These two callbacks have no output parameter, so success is marked in the path field;
    // finish_job judges both by result alone.
    if (result && (job.kind == job_kind_toolchain || job.kind == job_kind_bios_prepare))
        launcher_text_copy(job.output_path, sizeof job.output_path, "ok");
    // Taking the mutex for done also publishes the unguarded writes above: once job_poll sees done
    // under the same mutex, it sees the final output, message and result.
    std::lock_guard<std::mutex> lock(job_mutex);
    job.done = 1;
    return nullptr;
}

void failure_notice(LauncherModel* model, const char* message, const char* fallback) {
    launcher_text_copy(model->setup_notice, sizeof model->setup_notice, text_or(message, fallback));
}

// Makes an applied BIOS switch permanent by forgetting the path to return to, then saves the
// selection. Does nothing when no switch is applied, so callers need not check.
void commit_bios_switch(LauncherModel* model) {
    if (!model->bios_switch_applied) return;
    model->bios_switch_applied = 0;
    model->bios_switch_previous[0] = '\0';
    model->bios_switch_pending[0] = '\0';
    model->bios_switch_during_setup = 0;
    launcher_model_save_selection(model);
}

// Puts the previous BIOS path back after a failed or impossible build. The status is refreshed
// because it described the BIOS being dropped, and the selection is saved with the restored path.
// Does nothing when no switch is applied.
void revert_bios_switch(LauncherModel* model) {
    if (!model->bios_switch_applied) return;
    launcher_text_copy(model->settings.bios_path, sizeof model->settings.bios_path, model->bios_switch_previous);
    model->bios_switch_applied = 0;
    model->bios_switch_previous[0] = '\0';
    model->bios_switch_pending[0] = '\0';
    verify_refresh_bios_status(model);
    launcher_model_save_selection(model);
}

struct BuildTexts {
    const char* done;
    const char* restarting;
    const char* failed;
};

BuildTexts build_texts(int kind) {
    switch (kind) {
    case job_kind_fmv_optimize:
        return {"FMV optimize complete.", "FMV optimize complete \xE2\x80\x94 restarting\xE2\x80\xA6", "FMV optimize failed."};
    case job_kind_fmv_timing:
        return {"FMV timing applied.", "FMV timing applied \xE2\x80\x94 restarting\xE2\x80\xA6", "FMV timing apply failed."};
    default: return {"Build complete.", "Build complete \xE2\x80\x94 restarting\xE2\x80\xA6", "Rebuild failed."};
    }
}

const char* host_done_text(const LauncherModel* model, int kind) {
    switch (kind) {
    case job_kind_fmv_optimize: return model->optimize_fmv_text_2;
    case job_kind_fmv_timing: return model->apply_fmv_timing_text_2;
    default: return model->rebuild_done_text;
    }
}

// Called by job_poll once the record is released, job_running is 0 and the mutex is free, because
// the disc branch may start a rebuild that needs all three. Each kind writes its own texts, and
// the kinds that build, or prepare a disc or BIOS, also settle a provisional BIOS switch.
void finish_job(LauncherModel* model, int kind, int result, const char* output, const char* message) {
    char* status = model->job_status;
    const size_t status_size = sizeof model->job_status;
    // Builds and disc prepares must also name their output: a result of 1 with an empty path is
    // treated as a failure.
    const bool built = result && output[0];
    switch (kind) {
    case job_kind_rebuild:
    case job_kind_fmv_optimize:
    case job_kind_fmv_timing: {
        const BuildTexts texts = build_texts(kind);
        if (!built) {
            revert_bios_switch(model);
            status[0] = '\0';
            failure_notice(model, message, texts.failed);
            return;
        }
        // The built program's path is stored before the selection is saved and the restart is
        // asked for.
        launcher_text_copy(model->relaunch_path, sizeof model->relaunch_path, output);
        commit_bios_switch(model);
        launcher_model_save_selection(model);
        model->restart_needed = 1;
        launcher_text_copy(status, status_size, text_or(host_done_text(model, kind), texts.done));
        model->setup_notice[0] = '\0';
        // With an automatic restart the restarting text replaces the done text written just above.
        if (model->restart_after_build) {
            launcher_text_copy(status, status_size, texts.restarting);
            model->run_action = 3;
        }
        return;
    }
    case job_kind_toolchain:
        if (!result) {
            status[0] = '\0';
            failure_notice(model, message, "Toolchain install failed.");
            return;
        }
        model->setup_notice[0] = '\0';
        launcher_text_copy(status, status_size, "Build tools ready \xE2\x80\x94 continue with BIOS and disc.");
        model->toolchain_ready = 1;
        // A finished install moves the setup wizard on by one step, as mark_toolchain_ready does
        // when there is nothing to install.
        ++model->setup_step;
        return;
    case job_kind_bios_prepare:
        model->job_title[0] = '\0';
        if (!result) {
            revert_bios_switch(model);
            failure_notice(model, message, "BIOS prepare failed.");
            return;
        }
        commit_bios_switch(model);
        verify_refresh_bios_status(model);
        model->setup_notice[0] = '\0';
        launcher_text_copy(status, status_size, text_or(model->bios_ready_text, "BIOS ready."));
        return;
    case job_kind_content_import:
        model->job_title[0] = '\0';
        status[0] = '\0';
        launcher_text_copy(model->status_line, sizeof model->status_line,
                           result ? "Content imported. Changes apply on PLAY."
                                  : text_or(message, "Content import failed; previous selection retained."));
        return;
    default:
        if (!built) {
            revert_bios_switch(model);
            status[0] = '\0';
            failure_notice(model, message, "Disc prepare failed.");
            return;
        }
        model->prepare_done = 1;
        // The prepared output, not the file the user picked, becomes the selected content, so a
        // rebuild that follows takes it as its input.
        verify_select_content_file(model, output);
        model->setup_notice[0] = '\0';
        // The BIOS switch is left provisional on this road: the rebuild's own outcome commits or
        // reverts it.
        if (model->rebuild_after_prepare && model->rebuild_game) {
            launcher_text_copy(status, status_size,
                               text_or(model->prepare_disc_done_text, "Sources ready \xE2\x80\x94 starting build\xE2\x80\xA6"));
            job_start_rebuild(model);
            return;
        }
        commit_bios_switch(model);
        launcher_model_save_selection(model);
        model->restart_needed = 1;
        launcher_text_copy(status, status_size, text_or(model->prepare_disc_done_text, "Disc ready."));
        return;
    }
}

void mark_toolchain_ready(LauncherModel* model) {
    model->toolchain_ready = 1;
    ++model->setup_step;
}

// What follows a chosen BIOS that needs a build: the host's build of it,
// or the setup wizard, or back to the previous BIOS.
void build_for_bios(LauncherModel* model) {
    // With jobs disabled nothing can be built for the new BIOS, so the old one returns.
    if (!model->jobs_enabled) {
        revert_bios_switch(model);
        return;
    }
    // A host that can prepare a BIOS by itself needs neither toolchain nor disc here, so this road
    // is tried first. The empty path, the built-in BIOS, has nothing to prepare.
    if (model->prepare_bios && model->settings.bios_path[0]) {
        job_start_bios_prepare(model);
        return;
    }
    if (model->toolchain_step) {
        // The host is asked again on each pass, since the tools may have appeared since the last
        // check.
        if (model->toolchain_present && model->toolchain_present()) model->toolchain_ready = 1;
        if (!model->toolchain_ready) {
            // Without build tools the not-ready dialog or a forced setup leads to the wizard at
            // step 1, with the switch still applied. If neither holds and the wizard is closed,
            // the switch is reverted; if the wizard is already open, everything stays as it is and
            // the user continues there.
            if (model->bios_not_ready_open || model->force_setup) {
                model->bios_not_ready_open = 0;
                model->setup_shown = 1;
                model->setup_step = 1;
            } else if (!model->setup_shown) {
                revert_bios_switch(model);
            }
            return;
        }
    }
    // With a game file and a prepare callback the disc is prepared again under the new BIOS;
    // finish_job carries on from there.
    if (has_game_file(model) && (model->prepare_disc || model->prepare_disc_with_progress)) {
        launcher_model_save_selection(model);
        job_start_disc_prepare(model, model->verdict.path);
        return;
    }
    // No game file or no way to prepare one: the old BIOS returns and the wizard opens at step 2.
    revert_bios_switch(model);
    model->setup_shown = 1;
    model->setup_step = 2;
}

}  // namespace

void job_start_disc_prepare(LauncherModel* model, const char* disc_path) {
    if (!can_start(model) || (!model->prepare_disc && !model->prepare_disc_with_progress) || !disc_path ||
        !disc_path[0])
        return;
    // Copied because disc_path may point into model->verdict, as it does when build_for_bios
    // calls, and selecting a file may rewrite that.
    const std::string path = disc_path;
    // A path that is already selected is not verified a second time.
    if (!model->verdict.selected || std::strcmp(model->verdict.path, path.c_str()) != 0)
        verify_select_content_file(model, path.c_str());
    launcher_model_save_selection(model);
    begin_job(model, job_kind_disc_prepare, "", text_or(model->prepare_disc_text, "Preparing disc image\xE2\x80\xA6"),
              path.c_str());
}

// Guarded like every starter: the record is shared with a thread that may
// still be writing it.
void job_start_rebuild(LauncherModel* model) {
    // The callback is not checked here: if it is missing, the thread reports the job as failed
    // with the matching text.
    if (!can_start(model)) return;
    begin_job(model, job_kind_rebuild, nullptr, text_or(model->rebuild_text, "Building game\xE2\x80\xA6"),
              model->verdict.path);
}

// The road for an explicit request: unlike job_start_rebuild, it insists on the callback and a
// selected game file, and clears the old title, which the rebuild itself would keep.
void job_request_rebuild(LauncherModel* model) {
    if (!can_start(model) || !model->rebuild_game) return;
    if (!has_game_file(model)) {
        launcher_text_copy(model->setup_notice, sizeof model->setup_notice, "Select a ROM before rebuilding.");
        return;
    }
    model->job_title[0] = '\0';
    job_start_rebuild(model);
}

void job_start_fmv_optimize(LauncherModel* model) {
    if (!can_start(model) || !model->optimize_fmv) return;
    // The question is closed before the file check, so it does not stay open over the notice when
    // no disc is selected.
    model->fmv_optimize_confirm = 0;
    if (!has_game_file(model)) {
        launcher_text_copy(model->setup_notice, sizeof model->setup_notice, "Select a disc image before optimizing FMV.");
        return;
    }
    begin_job(model, job_kind_fmv_optimize, "Optimize FMV Playback",
              text_or(model->optimize_fmv_text_1,
                      "Optimizing FMV (instrument \xE2\x86\x92 train \xE2\x86\x92 rebuild)\xE2\x80\xA6"),
              model->verdict.path);
}

void job_start_fmv_timing(LauncherModel* model) {
    if (!can_start(model) || !model->apply_fmv_timing) return;
    // As with the optimize job, the question closes even when the start is then refused.
    model->fmv_timing_confirm = 0;
    if (!has_game_file(model)) {
        launcher_text_copy(model->setup_notice, sizeof model->setup_notice,
                           "Select a disc image before applying FMV timing.");
        return;
    }
    begin_job(model, job_kind_fmv_timing, "Apply FMV Timing Opt",
              text_or(model->apply_fmv_timing_text_1, "Regenerating sources and rebuilding\xE2\x80\xA6"),
              model->verdict.path);
}

void job_start_bios_prepare(LauncherModel* model) {
    if (!can_start(model) || !model->prepare_bios || !model->settings.bios_path[0]) return;
    begin_job(model, job_kind_bios_prepare, text_or(model->prepare_bios_title, "Prepare this BIOS"),
              text_or(model->prepare_bios_status, "Compiling your BIOS for this build\xE2\x80\xA6"),
              model->settings.bios_path);
}

// Ends in one of three ways: the step counts as done and the wizard advances, a notice says what
// is missing, or an install job starts. In the last case the wizard advances only when finish_job
// sees success.
void job_start_toolchain(LauncherModel* model) {
    if (!can_start(model)) return;
    if (!model->toolchain_step) {
        mark_toolchain_ready(model);
        return;
    }
    // An update the user declined through launcher_model_keep_toolchain no longer counts.
    const bool update = model->toolchain_update_offered && !model->toolchain_keep_current;
    // Existing tools are enough unless an update is wanted. The host is asked only when the model
    // does not already know they are ready.
    if (!update && (model->toolchain_ready || (model->toolchain_present && model->toolchain_present()))) {
        launcher_text_copy(model->job_status, sizeof model->job_status, "Using existing portable toolchain.");
        mark_toolchain_ready(model);
        model->setup_notice[0] = '\0';
        return;
    }
    if (!model->ensure_toolchain) {
        launcher_text_copy(model->setup_notice, sizeof model->setup_notice,
                           "Toolchain install is not available in this build.");
        return;
    }
    // Without automatic download the zip is the only source, so it must have been chosen.
    if (!model->toolchain_auto_download && !model->toolchain_zip_path[0]) {
        launcher_text_copy(model->setup_notice, sizeof model->setup_notice,
                           "Select a sledge-v1 toolchain zip, or enable automatic download.");
        return;
    }
    // 0 installs from the zip, 1 downloads for the first time, 2 downloads an update. The zip
    // takes precedence: with automatic download off the mode is 0 even when an update is wanted.
    const int mode = !model->toolchain_auto_download ? 0 : update ? 2 : 1;
    const char* status = mode == 0 ? "Installing toolchain from zip\xE2\x80\xA6"
                         : mode == 2 ? "Downloading toolchain update\xE2\x80\xA6"
                                     : "Downloading portable cmake/clang\xE2\x80\xA6";
    // Begun as deferred so that the mode and zip path are in the record before any thread reads
    // them.
    begin_job(model, job_kind_toolchain,
              update ? "Updating build tools\xE2\x80\xA6" : "Installing build tools\xE2\x80\xA6", status, "", true);
    {
        std::lock_guard<std::mutex> lock(job_mutex);
        job_record.toolchain_mode = mode;
        if (mode == 0)
            launcher_text_copy(job_record.toolchain_zip_path, sizeof job_record.toolchain_zip_path,
                               model->toolchain_zip_path);
        // Cleared before the thread exists: thread_running_locked takes a record with this flag
        // set for one without a thread, and would let another job reuse it.
        job_record.deferred_start = 0;
    }
    if (!create_job_thread()) start_failed(model);
}

void job_queue_content_import(LauncherModel* model, const char* id_1, const char* id_2, const char* id_3,
                              const char* value) {
    if (!can_start(model) || !model->mod_provider || !model->mod_provider->content_import) return;
    // A patched ROM, where there is one, is the game the content is imported into.
    const char* game = model->patched_rom_path[0] ? model->patched_rom_path : model->verdict.path;
    if (!game[0]) {
        launcher_text_copy(model->status_line, sizeof model->status_line,
                           "Select your game image before importing content.");
        return;
    }
    const char* ids[3] = {id_1, id_2, id_3};
    // The limits count the NUL: a value of 1023 characters passes and one of 1024 is refused, and
    // a game path may have at most 511. All three ids must be present and fit their fields as
    // well; an empty id is accepted.
    bool valid = value && value[0] && std::strlen(value) < import_value_limit && std::strlen(game) < import_path_limit;
    for (const char* id : ids) valid = valid && id && std::strlen(id) < sizeof job_record.import_ids[0];
    if (!valid) {
        launcher_text_copy(model->status_line, sizeof model->status_line,
                           "The selected resource path is too long or invalid.");
        return;
    }
    // Only queued: the thread waits for job_start_deferred. job_running is already 1, so no other
    // job can start in between.
    begin_job(model, job_kind_content_import, "Importing game content",
              "Checking your files and preparing content...", game, true);
    std::lock_guard<std::mutex> lock(job_mutex);
    for (int i = 0; i < 3; ++i) launcher_text_copy(job_record.import_ids[i], sizeof job_record.import_ids[i], ids[i]);
    launcher_text_copy(job_record.import_value, sizeof job_record.import_value, value);
}

// Starts the thread for a queued job and does nothing when none is waiting for this model.
void job_start_deferred(LauncherModel* model) {
    if (!model || !model->job_running) return;
    {
        std::lock_guard<std::mutex> lock(job_mutex);
        if (job_record.model != model || !job_record.deferred_start) return;
        // Tested and cleared under one lock, so a second call finds the flag gone and cannot start
        // a second thread on the same record.
        job_record.deferred_start = 0;
    }
    if (create_job_thread()) return;
    start_failed(model);
    // An import reports on the status line, so the notice written by start_failed is repeated
    // there.
    launcher_text_copy(model->status_line, sizeof model->status_line, model->setup_notice);
}

// Called by the host's job on its own thread; it writes only to the record and leaves the model to
// job_poll. It returns 1 on every road, so a job is never asked to stop. An empty text keeps the
// previous status while the fraction is still updated.
int job_progress_callback(void* job, const char* text, float fraction) {
    auto* record = static_cast<LauncherJob*>(job);
    if (!record) return 1;
    std::lock_guard<std::mutex> lock(job_mutex);
    record->progress = fraction;
    if (text && text[0]) launcher_text_copy(record->status_text, sizeof record->status_text, text);
    record->updated = 1;
    return 1;
}

void job_poll(LauncherModel* model) {
    if (!model || !model->job_running) return;
    // Advances per call, not by time: at 0.02 a step the spinner wraps after about 50 polls.
    model->job_spinner += spinner_step;
    if (model->job_spinner > 1) model->job_spinner = 0;
    // Local copies let finish_job run after the mutex is released and the record is free for
    // another job.
    char output[512], message[256];
    int kind = 0, result = 0;
    {
        std::lock_guard<std::mutex> lock(job_mutex);
        if (job_record.model != model) return;
        if (job_record.updated) {
            // A negative fraction means unknown and leaves the last known progress standing.
            if (job_record.progress >= 0) model->job_progress = job_record.progress;
            if (job_record.status_text[0])
                launcher_text_copy(model->job_status, sizeof model->job_status, job_record.status_text);
            job_record.updated = 0;
        }
        if (!job_record.done) return;
        launcher_text_copy(output, sizeof output, job_record.output_path);
        launcher_text_copy(message, sizeof message, job_record.message);
        kind = job_record.kind;
        result = job_record.result;
        // Releases the record: from here can_start accepts a new job, which would overwrite it.
        job_record.model = nullptr;
    }
    // Must be cleared before finish_job, or can_start would refuse the rebuild that follows a disc
    // prepare.
    model->job_running = 0;
    model->job_progress = -1;
    finish_job(model, kind, result, output, message);
}

// Applies the pending BIOS at once but provisionally, then looks for a way to build for it. With
// nothing pending it goes straight to the build.
void job_switch_bios_and_build(LauncherModel* model) {
    if (!model) return;
    if (model->bios_switch_pending[0]) {
        // Only the first of several switches records the path to return to: going from A to B and
        // then to C before a build succeeds still reverts to A.
        if (!model->bios_switch_applied)
            launcher_text_copy(model->bios_switch_previous, sizeof model->bios_switch_previous,
                               model->settings.bios_path);
        launcher_text_copy(model->settings.bios_path, sizeof model->settings.bios_path, model->bios_switch_pending);
        model->bios_switch_pending[0] = '\0';
        model->bios_switch_applied = 1;
        model->bios_switch_open = 0;
        verify_refresh_bios_status(model);
    }
    // The build is not started while another job runs; the path chosen above stays applied.
    if (model->job_running) return;
    build_for_bios(model);
}

// The setup wizard's entry also respects launcher_model_generate_refusal: a non-zero answer stops
// the build before it begins.
void job_build_for_bios_from_setup(LauncherModel* model) {
    if (model && !model->job_running && !launcher_model_generate_refusal(model)) build_for_bios(model);
}

void job_build_for_bios(LauncherModel* model) {
    if (model && !model->job_running) build_for_bios(model);
}

// Only raises the question; job_start_fmv_optimize lowers it again and does the work.
void launcher_model_ask_fmv_optimize(LauncherModel* model) {
    if (model && !model->job_running && model->optimize_fmv) model->fmv_optimize_confirm = 1;
}

void launcher_model_ask_fmv_timing(LauncherModel* model) {
    if (model && !model->job_running && model->apply_fmv_timing) model->fmv_timing_confirm = 1;
}

void launcher_model_close_fmv_optimize(LauncherModel* model) {
    if (model) model->fmv_optimize_confirm = 0;
}

void launcher_model_close_fmv_timing(LauncherModel* model) {
    if (model) model->fmv_timing_confirm = 0;
}

// Tells whether the wizard may go on from the toolchain step, which is not the same as the tools
// being installed. Ready tools with no open update give 1, but so does having a source to install
// from: automatic download or a chosen zip. A running job gives 0, while a null model or a host
// without this step gives 1.
int launcher_model_toolchain_step_done(const LauncherModel* model) {
    if (!model || !model->toolchain_step) return 1;
    if (model->job_running) return 0;
    if ((!model->toolchain_update_offered || model->toolchain_keep_current) && model->toolchain_ready) return 1;
    return model->toolchain_auto_download || model->toolchain_zip_path[0];
}

// Declines an offered update and advances the wizard without a job. It needs tools that are ready
// and an update on offer, since otherwise there is nothing to keep or to decline.
void launcher_model_keep_toolchain(LauncherModel* model) {
    if (!model || !model->toolchain_step || !model->toolchain_ready || !model->toolchain_update_offered) return;
    model->toolchain_keep_current = 1;
    ++model->setup_step;
    model->setup_notice[0] = '\0';
    launcher_text_copy(model->job_status, sizeof model->job_status,
                       "Keeping current toolchain \xE2\x80\x94 continue with BIOS and disc.");
}
