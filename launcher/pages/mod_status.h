// How a failed mod-provider call reaches the user: the provider's own
// reason in the launcher's status line, and a preparation that throws
// ends as the commit job's message instead of unwinding the launcher.
#pragma once

#include "launcher/model/launcher_model.h"
#include "launcher/model/mod_provider_glue.h"

// The provider's last_error text, or "The mod operation failed.", into the
// status line (cut to the line). Call it right after the failed call, while
// last_error still describes it. model must not be null.
void set_mod_error_status(LauncherModel* model);

// out = prepare(user); false with the job's preparation message and failed
// flag set when prepare throws.
bool call_mod_prepare_guarded(LauncherModCommitJob* job, void* user, void* (*prepare)(void* user), void** out);
