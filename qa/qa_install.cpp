/*
 * Gives the window the address of one static table of QA callbacks, which stays valid for the
 * whole run.
 */
#include "qa/qa_install.h"

#include "qa/chat_panel.h"
#include "qa/tcp_commands.h"
#include "qa/tcp_server.h"
#include "window/window_qa.h"

void qa_install_server() {
    static const WindowQaServer server = {window_tcp_start, tcp_poll, tcp_ui_screenshot_after_draw, tcp_close,
                                          chat_filter_pad, chat_draw_overlay};
    window_install_qa_server(&server);
}
