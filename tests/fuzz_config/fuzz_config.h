// config.ini's round trip as a fuzz target: what the driver needs to know.
#pragma once

// Inputs the writer merged into (the rest were refused whole).
extern unsigned long long fuzz_config_written;
