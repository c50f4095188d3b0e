/*
 * Checks the host's port and address texts and turns a measured latency into input delay and
 * prediction frames, using plain functions without shared state.
 */
#include "launcher/netplay/lobby_match_rules.h"

#include <algorithm>
#include <cstring>

bool netplay_port_text_valid(const char* text) {
    // Five digits at most keep the sum within 99999, so it cannot overflow before the range test.
    if (!text || !text[0] || std::strlen(text) > 5)
        return false;
    int port = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        port = port * 10 + (*c - '0');
    }
    return port >= 1 && port <= 65535;
}

bool netplay_advertised_address_usable(const char* address) {
    return address && address[0] && std::strcmp(address, "Unavailable") != 0 &&
           std::strcmp(address, "Detecting...") != 0;
}

int netplay_auto_input_delay(int highest_latency_ms, bool rollback) {
    const int latency = std::max(highest_latency_ms, 0);
    if (rollback) {
        static constexpr struct {
            int up_to_ms;
            int frames;
        } steps[] = {{49, 4}, {79, 5}, {119, 7}, {159, 8}, {199, 9}};
        // The first step that fits wins: 79 ms gives 5 frames, 80 ms gives 7.
        for (const auto& step : steps)
            if (latency <= step.up_to_ms)
                return step.frames;
        return 10;
    }
    if (latency == 0)
        return 4;
    // ceil(latency / 33) + 3; the division runs in 64 bits so a huge latency
    // cannot overflow before the cap.
    const long long frames = (static_cast<long long>(latency) + 32) / 33 + 3;
    return static_cast<int>(std::min<long long>(frames, netplay_max_input_delay));
}

int netplay_auto_input_prediction(int input_delay) {
    // A delay of 7 gives 11; from 12 on, the cap of 16 holds.
    return std::min(std::max(input_delay, 2) + 4, netplay_max_input_prediction);
}
