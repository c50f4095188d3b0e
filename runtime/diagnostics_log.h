// The diagnostics session log: a per-run text file for support that records
// the session, a heartbeat every 300 frames, launcher mod activity,
// warnings, and the exit code or a crash by SIGABRT, and that captures the
// process's standard output and standard error while it is open. It opens
// only when asked for (diag_request); this program never asks, so diag_log
// writes nothing and diag_warn goes to standard error alone.
#pragma once

#include <cstdint>

#include "runtime/launcher_mod_provider.h"

void diag_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void diag_warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool diag_log_is_open();
bool diag_open_if_requested();
void diag_request();
bool diag_open_now();
void diag_close_if_open();
void diag_heartbeat(uint64_t frame, uint64_t cycles, uint16_t pc);
void diag_exit_code(int code);
// The record to hand to the launcher instead of the given one (null stays
// null): a copy whose commit and feature-enable slots log what they do.
const PlinthLauncherCModProvider* diag_wrap_mod_catalog(const PlinthLauncherCModProvider* provider);
