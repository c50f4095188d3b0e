// Every file a run's command line names, with what the run does with it,
// checked before anything is read or written.
#pragma once

#include "runtime/runtime_options.h"

// False (after the refusal on standard error) when an output is the same
// file as an input or as another output, or is something it cannot be
// written to. The battery saves in use (null when none) are passed
// separately: the window picks a default one.
bool run_files_check(const RuntimeOptions& options, const char* cart_save, const char* datach_save);
