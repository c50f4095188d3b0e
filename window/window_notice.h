// What the window shows over the game while no menu is open: the drive
// panel while the disk controller shows it, else the last timed state
// message until its deadline. The overlay draws it; the QA server's "state"
// reports the same texts.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t window_notice_title_capacity = 64;   // 63 characters
constexpr size_t window_notice_body_capacity = 256;  // 255 characters

// False, with both texts empty, when there is nothing to show at now_ms
// (SDL milliseconds).
bool window_notice_text(uint64_t now_ms, char* title, size_t title_size, char* body, size_t body_size);
