/*
 * Turns a failed mod-provider call into text in a fixed field, with a general sentence where no
 * reason is given.
 */
#include "launcher/pages/mod_status.h"

#include <cstdio>
#include <exception>

namespace {

constexpr const char* mod_operation_failed = "The mod operation failed.";

}  // namespace

void set_mod_error_status(LauncherModel* model) {
    const char* text = mod_operation_failed;
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    // A missing provider or callback, or a null or empty reason, keeps the general sentence.
    if (provider && provider->last_error) {
        const char* reason = provider->last_error(provider->user_data);
        if (reason && *reason) text = reason;
    }
    std::snprintf(model->status_line, sizeof model->status_line, "%s", text);
}

// On a throw, out is left unwritten, so the caller may read it only after true.
bool call_mod_prepare_guarded(LauncherModCommitJob* job, void* user, void* (*prepare)(void* user), void** out) {
    try {
        *out = prepare(user);
        return true;
    } catch (const std::exception& exception) {
        const char* what = exception.what();
        // Passed through "%s" so that a percent sign in the message is not read as a format.
        std::snprintf(job->preparation_error, sizeof job->preparation_error, "%s",
                      what && *what ? what : mod_operation_failed);
    } catch (...) {
        std::snprintf(job->preparation_error, sizeof job->preparation_error, "%s",
                      "The mod preparation callback raised an exception.");
    }
    job->preparation_failed = 1;
    return false;
}
