// The runtime's command line: what each option sets, whether it makes the
// run headless, and the refusals. The runtime main acts on the options.
#pragma once

#include <cstdio>

#include "runtime/runtime_options.h"

// Parses argv[1..argc-1]. Returns -1 to go on, or the exit status (2) after
// printing the refusal on standard error. Window-only options go to the
// window, unknown ones are offered to the game module.
int cli_parse(int argc, char** argv, RuntimeOptions& options);
void cli_print_usage(FILE* stream, const char* program);
