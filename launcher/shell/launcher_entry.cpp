/*
 * Runs the launcher from start to finish for a host and turns the outcome into a result code. A
 * netplay record named in the environment is answered with a status file before a window is
 * opened. Otherwise the settings are imported and copied into a model, the run loop works on that
 * model, and the window size and settings are written back afterwards. The restart argument is
 * kept in a static buffer, which the host reads after a restart result and before the next run.
 */
#include "launcher/shell/launcher_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

#include "launcher/bindings/binds_front.h"
#include "launcher/model/launcher_model.h"
#include "launcher/pickers/desktop_dialogs.h"
#include "launcher/shell/boot_timing.h"
#include "launcher/shell/launcher_window_ini.h"
#include "launcher/shell/platform_window.h"
#include "launcher/shell/run_loop.h"
#include "launcher/snes/snes_config_bridge.h"
#include "records/atomic_file.h"

namespace {

// Empty means none. It holds at most 511 bytes and a terminator; longer paths are cut.
char restart_arg[512];

constexpr long launch_record_limit = 4L * 1024 * 1024;
constexpr int run_action_play = 1;
constexpr int run_action_restart = 3;

// Null text is copied as an empty string, and a null or zero-sized target is left alone. Text that
// is too long is cut but still terminated.
void copy_text(char* out, size_t size, const char* text) {
    if (out && size) std::snprintf(out, size, "%s", text ? text : "");
}

// Settling a match needs the host's netplay service to accept the record
// and settle it; this program supplies no service able to, so every record
// is refused without being read.
const char handoff_refused[] =
    "this build of the game cannot start a match it did not negotiate itself; update the game";

int netplay_handoff(const char* record) {
    char path[1024];
    // The record points into the environment, so it is copied before unsetenv can invalidate it.
    // Removing the variable keeps a later run, or a child process, from taking the same hand-off
    // again.
    copy_text(path, sizeof path, record);
    unsetenv("PLINTH_NETPLAY_LAUNCH");
    std::fprintf(stderr, "netplay handoff: %s\n", handoff_refused);
    // 1023 path bytes, the 7 of ".status" and the terminator make 1031, so the name always fits.
    char status_path[1100];
    std::snprintf(status_path, sizeof status_path, "%s.status", path);
    const std::string status = pui_netplay_status_text(false, handoff_refused);
    atomic_write_file(status_path, status.data(), status.size());
    return pui_result_closed;
}

}  // namespace

std::string pui_netplay_status_text(bool ok, const char* reason) {
    if (ok) return "{\"ok\":true}\n";
    std::string text = "{\"ok\":false,\"why\":\"";
    for (const char* c = reason ? reason : ""; *c; ++c) {
        // As a plain char, a UTF-8 byte such as 0xC3 may be negative; it would then pass for a
        // control byte and be blanked.
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte < 32) text += ' ';
        else {
            // JSON needs these two escaped: a reason of say "hi" becomes say \"hi\".
            if (byte == '"' || byte == '\\') text += '\\';
            text += char(byte);
        }
    }
    return text + "\"}\n";
}

// A null on either side is unequal, even to another null.
bool pui_text_iequals(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

bool pui_is_snes_system(const LaunchDescriptor* descriptor) {
    return descriptor && pui_text_iequals(descriptor->system_name, "SUPER NINTENDO");
}

// The sense is reversed on the way: a host that keeps SDL means the platform layer does not own
// it.
void pui_set_host_keeps_sdl(bool keeps) { pui_platform_set_owns_sdl(!keeps); }

int pui_get_restart_arg(char* buffer, size_t size) {
    // On a 0 result the buffer is not written to.
    if (!buffer || size == 0 || !restart_arg[0]) return 0;
    copy_text(buffer, size, restart_arg);
    return 1;
}

int pui_run_window(const char* title, LauncherSettings* settings, const LaunchDescriptor* descriptor, const char*,
                   const char* content_path, char* out_path, size_t out_size) {
    // Cleared first, so an argument from an earlier run cannot be reported after this one.
    restart_arg[0] = '\0';
    const char* record = std::getenv("PLINTH_NETPLAY_LAUNCH");
    if (record && *record) return netplay_handoff(record);
    if (pui_picker_selftest()) return pui_result_nothing;
    pui_boot_mark("pui:run_window:enter");

    char ini_path[1024];
    // The path buffer is filled only when this is true, so later uses of ini_path are guarded by
    // it.
    const bool has_ini =
        descriptor && launcher_window_ini_path(descriptor->config_path, ini_path, sizeof ini_path);
    const LauncherWindowSize size = has_ini ? launcher_window_ini_read(ini_path)
                                            : LauncherWindowSize{launcher_window_default_width,
                                                                 launcher_window_default_height};
    PuiPlatform platform{};
    if (!pui_platform_open(&platform, title ? title : "Launcher", size.width, size.height)) return pui_result_nothing;
    pui_platform_set_icon(&platform, descriptor ? descriptor->window_icon_path : nullptr);
    // Must come before the model is initialised from the settings, or the imported values would
    // miss it.
    if (descriptor && !descriptor->opened_in_game) pui_snes_config_import(settings, descriptor);

    // The model is large (its binding tables): it lives on the heap.
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), settings, descriptor, content_path);
    model->is_snes = pui_is_snes_system(descriptor) ? 1 : 0;
    // What the SNES write-back compares with when the launcher closes.
    const LauncherSettings imported = model->settings;
    binds_load(model.get(), descriptor ? descriptor->config_path : nullptr,
               descriptor ? descriptor->config_path_2 : nullptr);
    pui_boot_mark("pui:model+binds_ready");

    LauncherTheme theme{};
    launcher_theme_for_platform(theme, descriptor ? descriptor->platform_id : nullptr);
    const int action = pui_backend_run(&platform, model.get(), theme);

    // Read before the platform is closed. The size is saved even when the user leaves, since that
    // return comes later.
    const LauncherWindowSize now = {platform.logical_width, platform.logical_height};
    if (has_ini && launcher_window_side_valid(now.width) && launcher_window_side_valid(now.height) &&
        !launcher_window_ini_write(ini_path, now))
        std::fprintf(stderr, "[launcher] cannot write %s\n", ini_path);
    pui_platform_close(&platform);
    pui_boot_mark("pui:platform_closed");

    // Returns before the settings are handed back and exported, so this run's changes reach
    // neither.
    if (model->leave_requested) return pui_result_leave;
    launcher_model_hand_back_settings(model.get(), settings);
    pui_snes_config_export(&model->settings, &imported, descriptor);
    if (action == run_action_play || action == run_action_restart) {
        const char* launch = launcher_model_get_launch_path(model.get());
        // Without a launch path of its own, the model's choice falls back to the content the host
        // passed in.
        if (out_path && out_size) copy_text(out_path, out_size, launch && *launch ? launch : content_path);
        if (action == run_action_play) return pui_result_launch;
        copy_text(restart_arg, sizeof restart_arg, model->relaunch_path);
        return pui_result_restart;
    }
    // Closing without a launch must not leave the host a match to start; play and restart return
    // above and keep it.
    if (settings) settings->netplay_match = NetplayMatch{};
    return pui_result_closed;
}
