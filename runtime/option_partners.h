// Options that only mean something beside another one (--shot-every
// beside --screenshot): given alone they would be ignored without a word,
// so the run says so on standard error and goes on.
#pragma once

#include "runtime/runtime_options.h"

void warn_options_without_partner(const RuntimeOptions& options);
