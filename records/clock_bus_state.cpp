/*
 * Holds the single clock and bus record that the rest shares.
 */
#include "records/clock_bus_state.h"

ClockBusState clock_bus;
