// The numbers the lobby settles before a match: the host's port text, and the
// input delay and prediction the host derives from the measured latencies.
#pragma once

// A port text the host may create a lobby on: 1 to 65535 in decimal digits
// only (no sign, no blank, nothing after the digits).
bool netplay_port_text_valid(const char* text);

// An advertised address a lobby can be created on: not empty and not one of
// the placeholders "Unavailable" and "Detecting...".
bool netplay_advertised_address_usable(const char* address);

inline constexpr int netplay_min_input_delay = 2;
inline constexpr int netplay_max_input_delay = 20;
inline constexpr int netplay_min_input_prediction = 2;
inline constexpr int netplay_max_input_prediction = 16;

// The committed input delay for the highest latency of the other members
// (ms). With rollback the steps follow round trips up to 200 ms; without it
// (delay-sync) the delay covers the one-way trip at 60 Hz plus a 3-frame pad.
int netplay_auto_input_delay(int highest_latency_ms, bool rollback);
// The rollback prediction window for an input delay: 4 frames past it.
int netplay_auto_input_prediction(int input_delay);
