// The runtime executable.
#include "entry/runtime_main.h"
#include "runtime/diagnostics_log.h"

// Hands the exit status to the diagnostics before returning it.
int main(int argc, char** argv) {
    const int status = runtime_main(argc, argv);
    diag_exit_code(status);
    return status;
}
