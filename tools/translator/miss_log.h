// The runtime's --miss-log files as entry points: every ROM instruction start
// the interpreter ran, with the 4 KB bank it ran from.
#pragma once

#include <string>
#include <vector>

#include "tools/translator/code_finder.h"

// Appends the entries of one file; false with a sentence in error when the
// file cannot be read. Lines the runtime would not write are skipped.
bool read_miss_log(const std::string& path, uint32_t bank_count, std::vector<EntryPoint>& out, std::string& error);
