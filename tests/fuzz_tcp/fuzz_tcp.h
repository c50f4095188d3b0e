// The QA line handler as a fuzz target: what the driver needs to know.
#pragma once

// Inputs whose lines the handler took apart (every input is).
extern unsigned long long fuzz_tcp_loaded;
