// The window's command table in its registration order, and the choice of
// port.
#include "qa/tcp_commands.h"

#include <cstdio>
#include <cstdlib>

#include "records/input_file.h"
#include "window/window_ops.h"
#include "window/window_state.h"

namespace {

// Used only when debug.ini is found and nothing else has chosen a port.
constexpr int debug_ini_port = 4370;

// Each row is name, help text and handler. They register in this order, ahead of the chat
// overlay's and the game's commands.
const TcpCommand window_commands[] = {
    {"ping", "liveness; the frame counter", tcp_ping},
    {"zapper", "aim x/y, trigger, mouse true; optional window_x/window_y", tcp_zapper},
    {"state", "frame, menu, drive, toast, HLE, disk save, bindings, build", tcp_state},
    {"headroom", "cumulative device and guest cost counters", tcp_headroom},
    {"key", "hold an SDL key through the bindings: name, frames", tcp_key},
    {"pad", "hold virtual game controller buttons: buttons (a+start), frames", tcp_pad},
    {"action", "hold an action: name (a..right, disk, menu, ...), player, frames", tcp_action},
    {"disk", "the drive: do press|choose|eject|insert, side", tcp_disk},
    {"menu", "the runtime menu: open true|false, nav up|down|left|right|accept|back|toggle", tcp_menu},
    {"hle", "an HLE axis as the menu sets it: axis, value on|off|default", tcp_hle},
    {"screenshot", "layer picture (the game) | ui (what the window presents), path", tcp_screenshot},
    {"read_ram", "CPU address space bytes: addr, len", tcp_read_ram},
    {"write_ram", "QA poke one RAM byte: addr, val", tcp_write_ram},
    {"cheat",
     "QA cheat: text \"POKE|HOLD|HOLD_MAX|HOLD_MIN addr[-last] byte [IF addr op byte]\" or \"UNHOLD addr|ALL\"; no "
     "text lists holds",
     tcp_cheat},
    {"ring_dump", "the always-on event ring to a file: path, first, last", tcp_ring_dump},
    {"save_state", "write a save state (cyc_state): path", tcp_save_state},
    {"load_state", "load a save state: path", tcp_load_state},
    {"video", "the presented width: mode stock|16:9|21:9|32:9|fit (optional)", tcp_video},
    {"window_size", "resize the window (Fit follows its drawable): w, h", tcp_window_size},
    {"mod_stats", "hook sites, isolated calls, compositor counts", tcp_mod_stats},
    {"mod_feature", "a Mods feature on/off as the menu does: package, feature, enabled", tcp_mod_feature},
    {"quit", "close the window (the disk save is written first)", tcp_quit},
};

// --tcp, else CORVANE_CYC_TCP (empty counts as not set), else the debug
// port when debug.ini sits beside the default config.ini; 0 or below: none.
int chosen_port() {
    // Zero stands for not chosen and lets the next source decide. A negative port skips the later
    // sources and ends with no server, so --tcp -1 overrides both the variable and debug.ini.
    int port = window_options.tcp_port;
    if (port == 0) {
        const char* text = std::getenv("CORVANE_CYC_TCP");
        // Text that does not start with a number also gives 0 and falls through to debug.ini.
        port = text ? int(std::strtol(text, nullptr, 10)) : 0;
    }
    if (port == 0) {
        char path[window_path_capacity + 16];
        std::snprintf(path, sizeof path, "%s/debug.ini", config_default_folder());
        InputProblem problem;
        // Only the file's presence counts: it is opened and closed without being read here, and a
        // failed open leaves the port at 0.
        if (FILE* file = input_open(path, settings_file_cap, problem)) {
            std::fclose(file);
            port = debug_ini_port;
        }
    }
    return port;
}

}  // namespace

// Chooses the port, fills the command table, then listens. Without a port it returns before
// registering anything.
void window_tcp_start() {
    const int port = chosen_port();
    if (port <= 0) return;
    // An already filled table is left as it is, so calling this again does not register the same
    // commands twice.
    if (tcp_command_count() == 0) {
        for (const TcpCommand& row : window_commands) tcp_register_command(row.name, row.summary, row.handler);
        chat_register_commands();
        const GameHooks* hooks = window_state.hooks;
        // The hooks and this callback are both optional; the game gets its own user_data back.
        if (hooks && hooks->register_tcp_commands) hooks->register_tcp_commands(hooks->user_data);
    }
    // Listening comes last, so the commands are in place before a client can connect. A failure is
    // printed and the function returns, leaving the game to run without the server.
    if (!tcp_listen(port)) {
        std::fprintf(stderr, "[cyc tcp] cannot listen on port %d\n", port);
        return;
    }
    std::printf("[cyc tcp] listening on 127.0.0.1:%d\n", port);
    // Output to a pipe or file is buffered; the flush lets a waiting script see the line at once.
    std::fflush(stdout);
}
