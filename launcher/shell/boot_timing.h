// Start-up timing of the launcher: one stderr line per mark while
// KTZ_BOOT_TIMING (or PSX_LAUNCHER_BOOT_TIMING) is set and not "0...".
#pragma once

// Prints "[boot-timing] +DELTA ms  total TOTAL ms  LABEL"; null or empty
// label prints "?". The switch is decided once, on the first call.
void pui_boot_mark(const char* label);
