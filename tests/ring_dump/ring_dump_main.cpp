// Records a few events after arming the at-exit ring dump and returns from
// main; check_ring_dump.cmake runs it and reads the file the dump wrote.
#include <cstdlib>

#include "core/clock.h"
#include "core/frame_runner.h"
#include "records/evring.h"

int main() {
    evring_arm_exit_dump();
    // A second arming with another path must keep the first one.
    if (const char* second = std::getenv("RING_DUMP_SECOND")) {
        setenv("CORVANE_CYC_RING_DUMP", second, 1);
        evring_arm_exit_dump();
    }
    clock_bus.hw.cycles = 42;
    evring_record(ring_fds_write, 0x4025, 0x2E);
    machine_frame_number = 1;
    clock_bus.hw.cycles = 97;
    evring_record_full(ring_state, 1, 1, 2072);
    return 0;
}
