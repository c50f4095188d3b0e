/*
 * Connects the launcher to a provider's table of callbacks: option changes and feature queries go
 * to it directly, candidate lists are kept in one process-wide linked list, and a commit runs on
 * its own thread. For a commit, run_preparation calls prepare and, when that answers 0, arms the
 * job through begin; start then launches run_commit. The owner watches done, may set cancel, and
 * calls finish before the job can be armed again. The list takes no lock, so its functions must
 * all be called from one thread.
 */
#include "launcher/model/mod_provider_glue.h"

#include <cstring>
#include <exception>
#include <new>

#include "launcher/model/selection_files.h"

namespace {

// In characters, without the NUL: a value of 127 passes and one of 128 is refused.
constexpr size_t option_value_limit = 127;
// In bytes, with the NUL, so an id has at most 95 characters; it must equal the id arrays of
// ModOptionCacheNode.
constexpr size_t key_id_size = 96;
const char* const operation_failed = "The mod operation failed.";

// A null provider counts as unrestricted.
bool restricted_now(const PlinthLauncherCModProvider* provider) { return provider && provider->restricted; }

// A text of at most limit-1 characters: its NUL lies within limit bytes.
bool fits(const char* text, size_t limit) { return text && std::memchr(text, '\0', limit) != nullptr; }

// Overlong ids are refused, not cut, because two ids sharing their first 95 characters would
// otherwise become the same cache key. The feature id may be null or empty, the other two may not.
bool key_valid(const PlinthLauncherCModProvider* provider, const char* package_id, const char* feature_id,
               const char* option_id) {
    return provider && package_id && package_id[0] && fits(package_id, key_id_size) && option_id && option_id[0] &&
           fits(option_id, key_id_size) && (!feature_id || fits(feature_id, key_id_size));
}

bool list_valid(const ModOptionCandidates& list) {
    // The count is checked first because it bounds the loop over the eight rows. An empty label is
    // accepted, an empty candidate is not.
    if (list.count < 0 || list.count > 8 || !fits(list.label, sizeof list.label)) return false;
    for (int i = 0; i < list.count; ++i)
        if (!list.candidates[i][0] || !fits(list.candidates[i], sizeof list.candidates[i])) return false;
    return true;
}

// Owns its nodes; mod_option_cache_put appends at the tail and mod_option_cache_drop frees by
// provider.
ModOptionCacheNode* cache_head = nullptr;

// The provider is compared by address and never read. A null feature id equals an empty one, so
// both name the same package-scoped option.
bool node_matches(const ModOptionCacheNode& node, const PlinthLauncherCModProvider* provider, const char* package_id,
                  const char* feature_id, const char* option_id) {
    return node.provider == provider && std::strcmp(node.package_id, package_id) == 0 &&
           std::strcmp(node.feature_id, feature_id ? feature_id : "") == 0 &&
           std::strcmp(node.option_id, option_id) == 0;
}

void store_list(ModOptionCacheNode& node, const ModOptionCandidates& list) {
    // Clears the rows beyond the new count, so a shorter list leaves nothing of a longer one
    // behind.
    node.list = {};
    std::memcpy(node.list.label, list.label, sizeof list.label);
    node.list.count = list.count;
    for (int i = 0; i < list.count; ++i) std::memcpy(node.list.candidates[i], list.candidates[i], 64);
}

// An exception's message, or the general sentence when it has none.
void exception_text(const std::exception& error, char* out, size_t size) {
    const char* what = error.what();
    launcher_text_copy(out, size, what && what[0] ? what : operation_failed);
}

void provider_error_text(const char* (*last_error)(void*), void* user, char* out, size_t size) {
    // The callback is optional, and a null or empty answer also gives the general sentence, so a
    // failure always has a text to show.
    const char* text = last_error ? last_error(user) : nullptr;
    launcher_text_copy(out, size, text && text[0] ? text : operation_failed);
}

}  // namespace

// A null or empty feature id selects the package setter, any other the feature setter. The result
// is 1 only when that setter exists and answers nonzero; a refused value never reaches the
// provider.
int mod_provider_set_option(const PlinthLauncherCModProvider* provider, const char* package_id,
                            const char* feature_id, const char* option_id, const char* value) {
    if (!provider || !package_id || !option_id || !value || std::strlen(value) > option_value_limit) return 0;
    if (feature_id && feature_id[0]) {
        if (!provider->set_feature_option) return 0;
        return provider->set_feature_option(provider->user_data, package_id, feature_id, option_id, value) ? 1 : 0;
    }
    if (!provider->set_package_option) return 0;
    return provider->set_package_option(provider->user_data, package_id, option_id, value) ? 1 : 0;
}

int mod_feature_locked(const PlinthLauncherCModProvider* provider, const ModFeatureRecord* feature) {
    return feature && feature->restricted && restricted_now(provider);
}

// An unrestricted feature counts as enabled whatever its own flag says; a restricted one needs its
// flag set and a provider that is not restricted now.
int mod_feature_enabled(const PlinthLauncherCModProvider* provider, const ModFeatureRecord* feature) {
    if (!feature) return 0;
    if (!feature->restricted) return 1;
    return !restricted_now(provider) && feature->enabled;
}

// Answers for a whole package, and says 0 only when the provider is restricted, can list features,
// and lists at least one for this package with all of them restricted. Two restricted features
// give 0; one restricted and one unrestricted give 1.
int mod_feature_usable(const PlinthLauncherCModProvider* provider, const char* package_id) {
    if (!package_id || !restricted_now(provider)) return 1;
    bool any = false, unrestricted = false;
    const bool listed = mod_for_each_feature(provider, [&](ModFeatureRecord& feature) {
        if (std::strncmp(feature.package_id, package_id, sizeof feature.package_id) != 0) return true;
        any = true;
        unrestricted = !feature.restricted;
        // The first unrestricted feature settles the answer, so the walk ends there.
        return !unrestricted;
    });
    return !listed || !any || unrestricted ? 1 : 0;
}

// Takes the same decision as mod_feature_enabled for each record. With one unrestricted feature,
// one restricted and enabled, and one restricted and disabled, the count is 1 under a restricted
// provider and 2 otherwise.
int mod_feature_usable_count(const PlinthLauncherCModProvider* provider) {
    int usable = 0;
    mod_for_each_feature(provider, [&](ModFeatureRecord& feature) {
        if (!feature.restricted || (feature.enabled && !restricted_now(provider))) ++usable;
        return true;
    });
    return usable;
}

// Replaces, adds or, with a null list, removes the entry for a key. Removing a key that is not
// there still answers 1.
int mod_option_cache_put(const PlinthLauncherCModProvider* provider, const char* package_id, const char* feature_id,
                         const char* option_id, const ModOptionCandidates* list) {
    if (!key_valid(provider, package_id, feature_id, option_id) || (list && !list_valid(*list))) return 0;
    // Points at the pointer that leads to the current node, so unlinking needs no special case for
    // the head. When the loop finds no match, it is the null end of the list, where the new node
    // is attached.
    ModOptionCacheNode** link = &cache_head;
    int nodes = 0;
    for (; *link; link = &(*link)->next, ++nodes) {
        ModOptionCacheNode* node = *link;
        if (!node_matches(*node, provider, package_id, feature_id, option_id)) continue;
        if (list) {
            store_list(*node, *list);
        } else {
            *link = node->next;
            delete node;
        }
        return 1;
    }
    if (!list) return 1;
    // Reached only for a new key, after the walk has counted every node: a full cache still allows
    // replacing and removing.
    if (nodes >= mod_option_cache_capacity) return 0;
    ModOptionCacheNode* node = new (std::nothrow) ModOptionCacheNode{};
    if (!node) return 0;
    node->provider = provider;
    launcher_text_copy(node->package_id, sizeof node->package_id, package_id);
    launcher_text_copy(node->feature_id, sizeof node->feature_id, feature_id);
    launcher_text_copy(node->option_id, sizeof node->option_id, option_id);
    store_list(*node, *list);
    *link = node;
    return 1;
}

int mod_option_cache_get(const PlinthLauncherCModProvider* provider, const char* package_id, const char* feature_id,
                         const char* option_id, ModOptionCandidates* out) {
    // Cleared before any check, so a miss leaves a count of 0. A null out just tests whether the
    // key is present.
    if (out) *out = {};
    if (!key_valid(provider, package_id, feature_id, option_id)) return 0;
    for (const ModOptionCacheNode* node = cache_head; node; node = node->next) {
        if (!node_matches(*node, provider, package_id, feature_id, option_id)) continue;
        if (out) *out = node->list;
        return 1;
    }
    return 0;
}

// Must be called before a provider's address can be reused, or the next provider there would match
// the old entries.
void mod_option_cache_drop(const PlinthLauncherCModProvider* provider) {
    for (ModOptionCacheNode** link = &cache_head; *link;) {
        ModOptionCacheNode* node = *link;
        // After an unlink the link already leads to the next node; it moves on only past a node
        // that stays.
        if (node->provider == provider) {
            *link = node->next;
            delete node;
        } else {
            link = &node->next;
        }
    }
}

LauncherModCommitJob::~LauncherModCommitJob() {
    // The flag reaches the provider through report_progress alone, so a plain commit cannot see it
    // and the join waits for its full run.
    if (commit_with_progress) cancel.store(1, std::memory_order_release);
    // Destroying a std::thread that is still joinable ends the process.
    if (worker.joinable()) worker.join();
}

int LauncherModCommitJob::begin(int (*commit_function)(void*, const char*), const char* (*last_error_function)(void*),
                                void* user, const char* target_text,
                                int (*commit_with_progress_function)(void*, const char*, ModProgressFunction, void*)) {
    if (!commit_function || active) return 0;
    try {
        // The one step that can throw comes first, so a failed copy leaves the job unarmed. The
        // copy also lets the caller's text go away while the worker runs.
        target = target_text ? target_text : "";
    } catch (const std::exception& failure) {
        exception_text(failure, error, sizeof error);
        return 0;
    }
    commit = commit_function;
    commit_with_progress = commit_with_progress_function;
    last_error = last_error_function;
    user_data = user;
    cancel.store(0, std::memory_order_release);
    {
        // Progress of -1 with an empty text means nothing has been reported yet.
        std::lock_guard<std::mutex> lock(mutex);
        progress = -1;
        progress_text[0] = '\0';
    }
    error[0] = '\0';
    ok = 0;
    done.store(0, std::memory_order_release);
    active = 1;
    // Arming creates no thread; that happens in start.
    start_requested = 1;
    return 1;
}

// Stores the request without calling the provider; run_preparation takes its own arguments and
// does the work.
int LauncherModCommitJob::set_preparation(const PlinthLauncherCModProvider* provider, const char* target_text,
                                          void* data) {
    try {
        preparation_target = target_text ? target_text : "";
    } catch (const std::exception& failure) {
        exception_text(failure, preparation_error, sizeof preparation_error);
        return 0;
    }
    preparation_provider = provider;
    preparation_data = data;
    preparation_pending = 1;
    preparation_failed = 0;
    return 1;
}

int LauncherModCommitJob::run_preparation(const PlinthLauncherCModProvider* provider, const char* target_text,
                                          uint8_t quick_flag) {
    preparation_error[0] = '\0';
    if (!provider) return 3;
    try {
        // A provider without prepare is treated as one that answered 0, which leads on to the
        // commit.
        const int prepared = provider->prepare ? provider->prepare(provider->user_data, target_text) : 0;
        if (prepared == 1) return 1;
        if (prepared != 0) {
            provider_error_text(provider->last_error, provider->user_data, preparation_error, sizeof preparation_error);
            return 3;
        }
        // Tested before quick is written, so a job already under way keeps its own value.
        if (active || !provider->commit) return 3;
        quick = quick_flag;
        return begin(provider->commit, provider->last_error, provider->user_data, target_text,
                     provider->commit_with_progress)
                   ? 2
                   : 3;
    } catch (const std::exception& failure) {
        exception_text(failure, preparation_error, sizeof preparation_error);
    } catch (...) {
        launcher_text_copy(preparation_error, sizeof preparation_error,
                           "The mod preparation callback raised an exception.");
    }
    preparation_failed = 1;
    return 3;
}

// Needs a successful begin first and no joinable worker: assigning over a running std::thread ends
// the process.
void LauncherModCommitJob::start() { worker = std::thread(&LauncherModCommitJob::run_commit, this); }

int LauncherModCommitJob::report_progress(void* job, const char* text, float fraction) {
    auto* self = static_cast<LauncherModCommitJob*>(job);
    // Checked before the lock and again after the update, so a cancel that arrives in between
    // stops the provider at this call, not the next.
    if (self->cancel.load(std::memory_order_acquire)) return 0;
    std::lock_guard<std::mutex> lock(self->mutex);
    // A fraction outside 0..1 becomes -1; so does NaN, because both comparisons fail. 0.5 is kept,
    // 1.5 is not.
    self->progress = fraction >= 0 && fraction <= 1 ? fraction : -1;
    launcher_text_copy(self->progress_text, sizeof self->progress_text, text);
    return self->cancel.load(std::memory_order_acquire) ? 0 : 1;
}

// The worker: only the provider's commit runs here; ok and the error text
// are written before done is published, and read only after it is seen.
void LauncherModCommitJob::run_commit() {
    // An exception leaving a thread's function would end the process, so each one becomes a failed
    // result. The last_error call lies inside the try for the same reason.
    try {
        const int result = commit_with_progress
                               ? commit_with_progress(user_data, target.c_str(), &LauncherModCommitJob::report_progress,
                                                      this)
                               : commit(user_data, target.c_str());
        ok = result ? 1 : 0;
        if (!ok) provider_error_text(last_error, user_data, error, sizeof error);
    } catch (const std::exception& failure) {
        ok = 0;
        exception_text(failure, error, sizeof error);
    } catch (...) {
        ok = 0;
        launcher_text_copy(error, sizeof error, "The mod operation raised an exception.");
    }
    done.store(1, std::memory_order_release);
}

// One lock covers both reads, so the text and the fraction come from the same report.
float LauncherModCommitJob::read_progress(char* text, size_t size) {
    std::lock_guard<std::mutex> lock(mutex);
    launcher_text_copy(text, size, progress_text);
    return progress;
}

void LauncherModCommitJob::finish() {
    // Blocks until run_commit returns, so it is best called once done is seen. Clearing active
    // lets begin accept a new commit; ok and error stay readable until then.
    if (worker.joinable()) worker.join();
    active = 0;
}
