// The launcher's side of the mod provider table: the option setter, the
// rules on netplay-restricted features, the cache of text-option file
// candidates, and LauncherModCommitJob, which runs a commit on a worker
// thread with progress, cancel and an error text. Everything but the
// worker runs on the launcher's UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "runtime/launcher_mod_provider.h"

// Calls visit(record) for each feature the provider lists, a zeroed record
// filled by feature_get each time, until visit answers false. False when
// the provider cannot list features.
template <typename Visit>
bool mod_for_each_feature(const PlinthLauncherCModProvider* provider, Visit visit) {
    if (!provider || !provider->feature_count || !provider->feature_get) return false;
    const int count = provider->feature_count(provider->user_data);
    for (int i = 0; i < count; ++i) {
        ModFeatureRecord feature = {};
        if (provider->feature_get(provider->user_data, i, &feature) && !visit(feature)) break;
    }
    return true;
}

int mod_provider_set_option(const PlinthLauncherCModProvider* provider, const char* package_id,
                            const char* feature_id, const char* option_id, const char* value);
int mod_feature_locked(const PlinthLauncherCModProvider* provider, const ModFeatureRecord* feature);
int mod_feature_enabled(const PlinthLauncherCModProvider* provider, const ModFeatureRecord* feature);
int mod_feature_usable(const PlinthLauncherCModProvider* provider, const char* package_id);
int mod_feature_usable_count(const PlinthLauncherCModProvider* provider);

// File-picker candidates of a text option.
struct ModOptionCandidates {
    char label[128];  // the filter name
    int32_t count;    // 0..8
    char candidates[8][64];
};
static_assert(sizeof(ModOptionCandidates) == 644);

struct ModOptionCacheNode {
    const PlinthLauncherCModProvider* provider;
    char package_id[96];
    char feature_id[96];  // empty for a package-scoped option
    char option_id[96];
    ModOptionCandidates list;
    ModOptionCacheNode* next;
};
constexpr int mod_option_cache_capacity = 128;

int mod_option_cache_put(const PlinthLauncherCModProvider* provider, const char* package_id, const char* feature_id,
                         const char* option_id, const ModOptionCandidates* list);
int mod_option_cache_get(const PlinthLauncherCModProvider* provider, const char* package_id, const char* feature_id,
                         const char* option_id, ModOptionCandidates* out);
void mod_option_cache_drop(const PlinthLauncherCModProvider* provider);

// One mod commit on a worker thread, owned by the launcher's run loop:
// idle -> armed (begin or run_preparation) -> running (start) -> done (the
// worker) -> idle (the owner joins and clears active). The worker's
// results (done, ok, the error text) are published through `done` with
// release order and read only after `done` is seen with acquire order;
// cancel crosses the other way the same way.
struct LauncherModCommitJob {
    std::thread worker;
    std::atomic<uint8_t> done{0};
    std::atomic<uint8_t> cancel{0};
    std::mutex mutex;  // guards the progress pair
    float progress = -1;
    char progress_text[1024] = "";
    uint8_t active = 0;
    uint8_t start_requested = 0;
    uint8_t ok = 0;
    int (*commit)(void* user, const char* target) = nullptr;
    int (*commit_with_progress)(void* user, const char* target, ModProgressFunction progress,
                                void* report_user) = nullptr;
    const char* (*last_error)(void* user) = nullptr;
    void* user_data = nullptr;
    std::string target;
    char error[1024] = "";
    // Preparation.
    const PlinthLauncherCModProvider* preparation_provider = nullptr;
    std::string preparation_target;
    void* preparation_data = nullptr;
    uint8_t preparation_pending = 0;
    uint8_t quick = 0;
    uint8_t preparation_failed = 0;
    char preparation_error[1024] = "";

    LauncherModCommitJob() = default;
    LauncherModCommitJob(const LauncherModCommitJob&) = delete;
    LauncherModCommitJob& operator=(const LauncherModCommitJob&) = delete;
    ~LauncherModCommitJob();

    int begin(int (*commit_function)(void*, const char*), const char* (*last_error_function)(void*), void* user,
              const char* target_text,
              int (*commit_with_progress_function)(void*, const char*, ModProgressFunction, void*));
    int set_preparation(const PlinthLauncherCModProvider* provider, const char* target_text, void* data);
    // 1 nothing to commit, 2 armed, 3 failed (reason in preparation_error).
    int run_preparation(const PlinthLauncherCModProvider* provider, const char* target_text, uint8_t quick_flag);
    void start();
    // 1 to go on, 0 to stop; the provider's progress callback.
    static int report_progress(void* job, const char* text, float fraction);
    void run_commit();
    // The progress pair as the UI thread reads it every frame.
    float read_progress(char* text, size_t size);
    // The owner's end of a finished commit: joins the worker and clears active.
    void finish();
};

