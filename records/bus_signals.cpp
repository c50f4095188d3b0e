/*
 * Defines the bus signals shared between chips; the code-watch hook starts as a no-op, so it can
 * be called before one is installed.
 */
#include "records/bus_signals.h"

uint8_t bus_watch_map[bus_watch_map_size];
CodeWatchHook bus_code_watch = code_watch_noop;
BusPeek bus_peek_for_chips;
uint8_t bus_budget_only;

void code_watch_noop(uint32_t, uint8_t) {}
