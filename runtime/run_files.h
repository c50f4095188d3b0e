// Every file a run's command line names, with what the run does with it,
// checked before anything is read or written.
#pragma once

#include "runtime/runtime_session.h"

// False (after the refusal on standard error) when an output is the same
// file as an input or as another output, or is something it cannot be
// written to. Besides the options, the session gives the battery saves in
// use, the window's settings file and pad script, the disk system's BIOS
// with the sidecars read beside it, and the game's log options.
bool run_files_check(const RuntimeSession& session);
