// The runtime executable.
#include "runtime/diagnostics_log.h"
#include "runtime/runtime_main.h"

int main(int argc, char** argv) {
    const int status = runtime_main(argc, argv);
    diag_exit_code(status);
    return status;
}
