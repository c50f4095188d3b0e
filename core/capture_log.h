// The capture log: code run from RAM without a view, noted for the next build.
#pragma once

#include <cstdint>

void capture_note(uint16_t pc);
