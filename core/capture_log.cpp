// Placeholder until the capture log lands.
#include "core/capture_log.h"

void capture_note(uint16_t) {}
