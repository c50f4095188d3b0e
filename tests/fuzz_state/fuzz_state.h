// Shared between the save-state fuzz target and its driver.
#pragma once

#include <cstdint>
#include <vector>

// The image the target resets the machine to before every input.
const std::vector<uint8_t>& fuzz_state_baseline();
// An image of the machine as it is now.
std::vector<uint8_t> fuzz_state_image();
extern unsigned long long fuzz_state_loaded;
