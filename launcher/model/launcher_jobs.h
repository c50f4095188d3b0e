// Background jobs: one at a time, on a detached thread, over one
// process-wide record guarded by one mutex. The host's callbacks do the
// work (prepare a disc, compile a BIOS, rebuild, install a toolchain,
// optimise FMV, import mod content); the launcher starts the job, shows
// its progress and turns its result into the next step and a message.
// This program supplies no job callbacks.
#pragma once

#include <cstdint>

#include "launcher/model/launcher_model.h"

enum LauncherJobKind : int32_t {
    job_kind_disc_prepare = 0,
    job_kind_rebuild = 1,
    job_kind_toolchain = 2,
    job_kind_fmv_optimize = 3,
    job_kind_fmv_timing = 4,
    job_kind_bios_prepare = 5,
    job_kind_content_import = 6,
};

// The host callbacks a job runs, taken from the model when it starts: the
// detached thread never reads the model, which may be gone before the
// callback returns.
struct LauncherJobCalls {
    PrepareDiscFunction prepare_disc;
    HostJobFunction with_progress;
    PrepareBiosFunction prepare_bios;
    EnsureToolchainFunction ensure_toolchain;
    const PlinthLauncherCModProvider* provider;
};

struct LauncherJob {
    LauncherModel* model;  // the owner; null when no job is pending
    char input_path[512];
    char output_path[512];
    char message[256];
    char status_text[256];
    char toolchain_zip_path[512];
    char import_ids[3][96];
    char import_value[1024];
    float progress;  // -1 unknown
    int32_t kind;    // LauncherJobKind
    int32_t toolchain_mode;  // 0 from the zip, 1 download, 2 download an update
    int32_t result;
    int32_t deferred_start;
    int32_t done;
    int32_t updated;
    LauncherJobCalls calls;
};

void job_start_disc_prepare(LauncherModel* model, const char* disc_path);
void job_start_rebuild(LauncherModel* model);
void job_request_rebuild(LauncherModel* model);
void job_start_fmv_optimize(LauncherModel* model);
void job_start_fmv_timing(LauncherModel* model);
void job_start_bios_prepare(LauncherModel* model);
void job_start_toolchain(LauncherModel* model);
void job_queue_content_import(LauncherModel* model, const char* id_1, const char* id_2, const char* id_3,
                              const char* value);
void job_start_deferred(LauncherModel* model);
int job_progress_callback(void* job, const char* text, float fraction);
void job_poll(LauncherModel* model);
void job_switch_bios_and_build(LauncherModel* model);
void job_build_for_bios_from_setup(LauncherModel* model);
void job_build_for_bios(LauncherModel* model);

void launcher_model_ask_fmv_optimize(LauncherModel* model);
void launcher_model_ask_fmv_timing(LauncherModel* model);
void launcher_model_close_fmv_optimize(LauncherModel* model);
void launcher_model_close_fmv_timing(LauncherModel* model);
int launcher_model_toolchain_step_done(const LauncherModel* model);
void launcher_model_keep_toolchain(LauncherModel* model);
