// The interpreter miss log (--miss-log): which ROM addresses started an
// instruction on the interpreter, by 4 KB PRG bank, merged with the file an
// earlier run left so that the counts add up across runs. The translator
// takes it as further entry points.
#pragma once

#include <cstdint>

// Allocates the frame runner's accounting tables (zeroed); false when memory
// runs out.
bool miss_log_begin();
// Merges, rewrites the file and prints the summary line. False when the file
// cannot be written.
bool miss_log_write(const char* path, const char* program_name);
void miss_log_release();
