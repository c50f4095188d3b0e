// The down-counting timers of the sound units (the APU's and the boards'):
// advanced many clocks at once.
#pragma once

#include <cstdint>

// A timer that counts down to 0 and then reloads `reload` on its next
// clock, advanced by `clocks`; returns how many times it reloaded.
inline uint32_t advance_reload_timer(uint16_t& timer, uint32_t reload, uint32_t clocks) {
    if (clocks <= timer) {
        timer = uint16_t(timer - clocks);
        return 0;
    }
    clocks -= uint32_t(timer) + 1;
    const uint32_t period = reload + 1;
    timer = uint16_t(reload - clocks % period);
    return 1 + clocks / period;
}
