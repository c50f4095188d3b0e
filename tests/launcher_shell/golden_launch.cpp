/*
 * Builds the NES launch descriptor from fixed texts and runs the launcher window on it, reporting
 * the outcome as one printed line.
 */
#include "golden_launch.h"

#include <cstdio>

LaunchDescriptor golden_nes_descriptor(const char* config_path) {
    LaunchDescriptor descriptor{};
    descriptor.title = "Icebrand";
    descriptor.max_players = 2;
    descriptor.system_name = "NINTENDO ENTERTAINMENT SYSTEM";
    descriptor.platform_id = "nes";
    descriptor.config_path = config_path;
    descriptor.content_noun = "ROM";
    return descriptor;
}

int golden_run(LauncherSettings& settings, LaunchDescriptor& descriptor, const char* rom) {
    char chosen[1024] = "";
    pui_set_host_keeps_sdl(false);
    const int result =
        pui_run_window("Icebrand - Launcher", &settings, &descriptor, ".", rom, chosen, sizeof chosen);
    std::printf("result=%d path=%s\n", result, chosen);
    // The launcher's own result travels only in the printed line; the return value is zero
    // whatever it was.
    return 0;
}
