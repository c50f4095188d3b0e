// The QA command server as the window's frame loop drives it. The server
// reads and drives the window, so it sits above it and installs these at
// start-up (qa_install_server); a window without them runs with no server.
#pragma once

#include <cstdint>

struct SDL_Renderer;

struct WindowQaServer {
    void (*start)();      // choose the port, register the commands, listen
    void (*poll)();       // serve every complete request line
    void (*after_draw)(); // answer a waiting "ui" screenshot from this draw
    void (*close)();
    uint8_t (*filter_pad)(uint8_t pad);  // chat effects on player 1's pad byte
    void (*draw_overlay)(SDL_Renderer* renderer);  // the chat panel, under the in-game overlay
};

void window_install_qa_server(const WindowQaServer* server);
// Every draw of the picture ends with the server's overlay (none without a
// server).
void window_draw_qa_overlay();
