// QA commands on the window as a whole: liveness, status, counters, the
// view mode and window size, mod statistics and quit.
#include <SDL.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cartridge/fds.h"
#include "core/frame_runner.h"
#include "core/perf_counters.h"
#include "machine/machine.h"
#include "qa/tcp_commands.h"
#include "runtime/disk_save.h"
#include "runtime/hook_sites.h"
#include "runtime/mod_calls.h"
#include "runtime/present.h"
#include "runtime_ui/nes_menu.h"
#include "runtime_ui/states.h"
#include "session/session.h"
#include "window/controllers.h"
#include "window/window_notice.h"
#include "window/window_present.h"
#include "window/window_state.h"

namespace {

constexpr size_t headroom_report_capacity = 16384;
constexpr size_t state_fragment_limit = 2047;
// 64 bytes below state_fragment_limit, so that even a full pad list leaves some room for what
// follows it.
constexpr size_t state_pads_limit = 1983;

// Indexed by the mode numbers in view_mode_words; a new mode needs an entry here, and the upper
// bound of 4 in tcp_video must move with it.
const char* const view_mode_names[] = {"stock", "16:9", "21:9", "32:9", "fit"};

struct ViewModeWord {
    const char* word;
    int mode;
};
// Compared with text that normalise_mode has already changed, so words must be lower case with ':'
// as the separator; one containing x, - or _ could never match.
const ViewModeWord view_mode_words[] = {
    {"stock", 0}, {"4:3", 0},      {"off", 0},  {"0", 0},   {"16:9", 1}, {"21:9", 2},
    {"32:9", 3},  {"fit", 4},      {"adaptive", 4}, {"auto", 4},
};

const char* json_bool(bool value) { return value ? "true" : "false"; }

// "16X9", "16x9", "16-9" and "16_9" all mean 16:9.
void normalise_mode(char* text) {
    // Works in place, one character for one, so the length never changes. The cast to unsigned
    // char is needed because tolower is undefined for negative values other than EOF.
    for (char* p = text; *p; ++p) {
        if (*p == 'X' || *p == 'x' || *p == '-' || *p == '_') *p = ':';
        else *p = char(std::tolower(static_cast<unsigned char>(*p)));
    }
}

void append_pads(std::string& fragment) {
    fragment += ",\"pads\":[";
    for (int c = 0; c < open_controllers.count; ++c) {
        // Bit b is set while SDL button b is held: buttons 0 and 3 give 1 | 8 = 9.
        uint32_t buttons = 0;
        for (int b = 0; b < binding_button_count; ++b)
            if (SDL_GameControllerGetButton(open_controllers.handles[c], SDL_GameControllerButton(b))) buttons |= 1u << b;
        char entry[96];
        std::snprintf(entry, sizeof entry, "%s{\"guid\":\"%s\",\"buttons\":%u}", c ? "," : "", open_controllers.guid[c],
                      buttons);
        // Stops at the first entry that does not fit instead of cutting it, so the array stays
        // well formed and the commas stay right; that pad and those after it are left out of the
        // reply.
        if (fragment.size() + std::strlen(entry) > state_pads_limit) break;
        fragment += entry;
    }
    fragment += "]";
}

}  // namespace

void tcp_ping(int32_t id, const char*) {
    char fragment[40];
    std::snprintf(fragment, sizeof fragment, "\"frame\":%ld", long(session_state.frame));
    tcp_reply_ok(id, fragment);
}

void tcp_state(int32_t id, const char*) {
    const WindowState& ws = window_state;
    char notice_title[window_notice_title_capacity], notice_body[window_notice_body_capacity];
    const bool notice_up =
        window_notice_text(SDL_GetTicks64(), notice_title, sizeof notice_title, notice_body, sizeof notice_body);
    char title[160], body[400], binding[64], quoted_binding[140];
    json_quote(notice_title, title, sizeof title);
    json_quote(notice_body, body, sizeof body);
    config_binding_text(ws.settings.bindings.shortcut[shortcut_disk], binding, sizeof binding);
    json_quote(binding, quoted_binding, sizeof quoted_binding);
    // Zeroed so that without a renderer the flags are 0 and vsync_active is false. vsync_requested
    // comes from the settings instead, so the two can differ.
    SDL_RendererInfo info = {};
    if (ws.renderer) SDL_GetRendererInfo(ws.renderer, &info);
    const CurrentPicture picture = window_current_picture();
    const SessionStatus status = session_status();
    const bool disk = status.disk_program;
    char hle[128], disk_save[128];
    // Both texts are sent as empty strings unless the session reports a disk program.
    json_quote(disk ? fds_hle_status_text() : "", hle, sizeof hle);
    json_quote(disk ? save_disk_status_text() : "", disk_save, sizeof disk_save);
    // The five quoted strings come to at most 951 characters (159 + 399 + 127 + 127 + 139),
    // leaving 649 bytes for the keys and the other values. They carry their own quotes, which is
    // why the format has a bare %s for them.
    char head[1600];
    std::snprintf(head, sizeof head,
                  "\"frame\":%ld,\"menu_open\":%s,\"fds\":%s,\"side\":%d,\"sides\":%u,\"motor\":%s,"
                  "\"writing\":%s,\"toast\":{\"visible\":%s,\"title\":%s,\"body\":%s},\"hle\":%s,"
                  "\"disk_save\":%s,\"disk_binding\":%s,\"picture\":[%d,%d],\"dev_ui\":false,\"plinth_ui\":true,"
                  "\"native\":%s,\"vsync_requested\":%s,\"vsync_active\":%s,\"audio_synthesis\":\"%s\"",
                  long(status.frame), json_bool(status.menu_open), json_bool(disk), status.side, status.sides,
                  json_bool(status.motor), json_bool(status.writing), json_bool(notice_up),
                  title, body, hle, disk_save, quoted_binding,
                  picture.width, picture.height, json_bool(native_enabled), json_bool(ws.settings.vsync),
                  json_bool(info.flags & SDL_RENDERER_PRESENTVSYNC),
                  machine_audio_synthesis() ? "band-limited" : "legacy");
    std::string fragment = head;
    append_pads(fragment);
    char panel[200];
    // panel is appended as it stands, so states_status_json has to produce object members without
    // enclosing braces.
    states_status_json(panel, sizeof panel);
    fragment += ",";
    fragment += panel;
    if (fragment.size() > state_fragment_limit) fragment.resize(state_fragment_limit);
    tcp_reply_ok(id, fragment.c_str());
}

void tcp_headroom(int32_t id, const char*) {
    // The two buffers take about 48 KB, so they come from the heap rather than the stack. Quoting
    // can lengthen the report, since a newline or a quote becomes two characters; json_quote cuts
    // what does not fit in 32760 bytes.
    char* report = static_cast<char*>(std::malloc(headroom_report_capacity));
    char* quoted = static_cast<char*>(std::malloc(32760));
    if (!report || !quoted) {
        std::free(report);
        std::free(quoted);
        tcp_reply_error(id, "measurement report allocation failed");
        return;
    }
    hr_report_into(report, headroom_report_capacity);
    json_quote(report, quoted, 32760);
    std::string fragment = "\"report\":";
    fragment += quoted;
    std::free(report);
    std::free(quoted);
    tcp_reply_ok(id, fragment.c_str());
}

void tcp_video(int32_t id, const char* line) {
    char mode[16];
    if (json_get_string(line, "mode", mode, sizeof mode)) {
        normalise_mode(mode);
        // "21X9" is normalised to 21:9 and gives 2. When no word matches, -1 remains and the view
        // mode is not touched.
        int chosen = -1;
        for (const ViewModeWord& word : view_mode_words)
            if (std::strcmp(word.word, mode) == 0) chosen = word.mode;
        if (chosen < 0) {
            tcp_reply_error(id, "video: mode is stock, 16:9, 21:9, 32:9 or fit");
            return;
        }
        present_set_view_mode(chosen);
    }
    // Read back after any change, so the reply shows the mode in force, and a request without mode
    // is a plain query.
    const int current = present_view_mode();
    int drawable_w = 0, drawable_h = 0;
    if (window_state.renderer) SDL_GetRendererOutputSize(window_state.renderer, &drawable_w, &drawable_h);
    char fragment[200];
    std::snprintf(fragment, sizeof fragment,
                  "\"mode\":\"%s\",\"width\":%d,\"native_x0\":%d,\"drawable\":[%d,%d],\"compositor\":%s",
                  current >= 0 && current <= 4 ? view_mode_names[current] : "?", present_width(),
                  present_side_margin(), drawable_w, drawable_h, json_bool(present_has_compositor()));
    tcp_reply_ok(id, fragment);
}

void tcp_window_size(int32_t id, const char* line) {
    int64_t w = -1, h = -1;
    bool bad = false;
    tcp_int_arg(line, "w", w, bad);
    tcp_int_arg(line, "h", h, bad);
    // Checked while still 64-bit, so narrowing to int below cannot lose anything. The -1 starting
    // values fail here too.
    if (bad || w < 64 || w > 8192 || h < 60 || h > 8192) {
        tcp_reply_error(id, "window_size: w, h");
        return;
    }
    int width = int(w), height = int(h);
    // The size is clamped before SDL gets it, and window_keep_on_screen runs once the new size has
    // been set. The reply then uses what SDL_GetWindowSize reports, which can differ from the
    // request.
    window_clamp_to_display(&width, &height);
    SDL_SetWindowSize(window_state.window, width, height);
    window_keep_on_screen();
    SDL_GetWindowSize(window_state.window, &width, &height);
    char fragment[64];
    std::snprintf(fragment, sizeof fragment, "\"w\":%d,\"h\":%d", width, height);
    tcp_reply_ok(id, fragment);
}

void tcp_mod_stats(int32_t id, const char*) {
    HookSiteStats sites = {};
    hook_site_stats(-1, sites);
    ModIsolateStats calls = {};
    cyc_mod_isolate_stats(calls);
    PresentStats present = {};
    present_stats(&present);
    // uint64_t is unsigned long on some platforms, so the cast is needed to match %llu.
    auto u = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    char fragment[512];
    // This build declares no hook sites.
    std::snprintf(fragment, sizeof fragment,
                  "\"hook_sites\":0,\"armed\":%s,\"fired\":%llu,\"handled\":%llu,\"mismatched\":%llu,\"scopes\":%llu,"
                  "\"calls\":%llu,\"call_cycles\":%llu,\"call_failures\":%llu,\"composed\":%llu,\"pillarboxed\":%llu,"
                  "\"native\":%llu",
                  json_bool(hook_enabled_count() > 0), u(sites.run), u(sites.handled), u(sites.mismatched),
                  u(calls.scopes), u(calls.calls), u(calls.cycles), u(calls.failed), u(present.composed),
                  u(present.pillarboxed), u(present.native));
    tcp_reply_ok(id, fragment);
}

void tcp_mod_feature(int32_t id, const char*) {
    // The game offers no mod catalog in this program.
    tcp_reply_error(id, "mod_feature: this program has no mod catalog");
}

void tcp_quit(int32_t id, const char*) {
    // The reply is sent only after this call, so session_quit has to return for the client to get
    // its answer.
    session_quit();
    tcp_reply_ok(id, nullptr);
}
