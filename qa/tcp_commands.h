// The game window's QA commands, one handler per command, and the start of
// the server with the window's table.
#pragma once

#include <cstdint>

#include "qa/tcp_json.h"
#include "qa/tcp_server.h"

// Reads an integer argument; a malformed one marks the request bad, an
// absent one keeps value.
inline void tcp_int_arg(const char* line, const char* name, int64_t& value, bool& bad) {
    if (json_read_int(line, name, &value) == JsonNumber::bad) bad = true;
}

// Port from --tcp, CORVANE_CYC_TCP or debug.ini; registers the window's,
// the chat overlay's and the game's commands and listens.
void window_tcp_start();

void tcp_ping(int32_t id, const char* line);
void tcp_state(int32_t id, const char* line);
void tcp_headroom(int32_t id, const char* line);
void tcp_video(int32_t id, const char* line);
void tcp_window_size(int32_t id, const char* line);
void tcp_mod_stats(int32_t id, const char* line);
void tcp_mod_feature(int32_t id, const char* line);
void tcp_quit(int32_t id, const char* line);

void tcp_zapper(int32_t id, const char* line);
void tcp_key(int32_t id, const char* line);
void tcp_pad(int32_t id, const char* line);
void tcp_action(int32_t id, const char* line);
void tcp_disk(int32_t id, const char* line);
void tcp_menu(int32_t id, const char* line);
void tcp_hle(int32_t id, const char* line);

void tcp_read_ram(int32_t id, const char* line);
void tcp_write_ram(int32_t id, const char* line);
void tcp_cheat(int32_t id, const char* line);
void tcp_ring_dump(int32_t id, const char* line);
void tcp_save_state(int32_t id, const char* line);
void tcp_load_state(int32_t id, const char* line);

void tcp_screenshot(int32_t id, const char* line);
// Answers a waiting "ui" screenshot from what was just drawn.
void tcp_ui_screenshot_after_draw();

void chat_register_commands();
// Player 1's pad byte on its way to the machine: chat effects would change
// it; with the feature off it passes unchanged.
uint8_t chat_filter_pad(uint8_t pad);
