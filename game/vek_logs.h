// The diagnostics files chosen on the command line; each stays open for the
// run (null when not asked for). Write errors on them are ignored.
#pragma once

#include <cstdio>

struct VekLogs {
    FILE* scroll;   // "--scroll-log"
    FILE* oam;      // "--oam-log"
    FILE* flicker;  // "--flicker-log"
    FILE* ram;      // "--ram-log", binary
};
extern VekLogs vek_logs;

// Closes every log (tests, and before a log is opened again).
void vek_logs_close();
