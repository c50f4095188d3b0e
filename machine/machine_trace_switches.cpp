// The chips read no environment: the switches that diagnostic variables
// turn on are read here, once per session, and handed to the boards.
#include <cstdlib>

#include "cartridge/board.h"
#include "machine/machine.h"

void machine_trace_switches_from_environment() {
    board_options.trace_mmc3_counter = std::getenv("CYC_MMC3_TRACE") != nullptr;
    board_options.trace_mmc5_fetches = std::getenv("CYC_MMC5_TRACE") != nullptr;
}
