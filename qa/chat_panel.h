// The chat overlay's panel: its settings, its content (chat lines, banner,
// viewer-effect counters) and the drawing of the lines into a 32-bit
// canvas. The overlay is switched off in this program, so the content stays
// empty and the window's overlay hook draws nothing.
#pragma once

#include <cstdint>

struct SDL_Renderer;

constexpr int chat_line_capacity = 48;

struct ChatLine {
    char user[32];
    char text[200];
    uint32_t colour;  // 0xRRGGBB
    uint64_t start_ms;
    uint32_t duration_ms;
};

struct ChatPanelSettings {
    uint8_t show = 1;
    uint8_t right = 0;  // 0 left, 1 right
    uint8_t top = 0;    // 0 bottom, 1 top
    int32_t lines = 8;
    uint32_t line_ms = 20000;
    int32_t scale = 0;
    int32_t offset = 3;  // percent of the picture height
};

struct ChatCanvas {
    uint32_t* pixels;  // 0xAARRGGBB, row after row
    int width;
    int height;
};

struct ChatPanel {
    ChatLine lines[chat_line_capacity];  // a ring
    int line_count;
    int newest;  // index of the newest line
    ChatLine banner;
    int32_t pad_effects[8];
    int32_t ram_effects[16];
    ChatCanvas canvas;
};

// One 8 x 8 cell of the text font at (x, y): printable ASCII 32..126, any
// other byte as the last glyph; colour 0xRRGGBB blended at alpha 0..255.
void chat_draw_glyph(const ChatCanvas& canvas, int x, int y, char c, uint32_t colour, uint8_t alpha);
// The panel's lines, newest first, into the panel's canvas at time now.
void chat_draw_panel(const ChatPanel& panel, const ChatPanelSettings& settings, uint64_t now_ms);
// The window's hook before the in-game overlay.
void chat_draw_overlay(SDL_Renderer* renderer);
