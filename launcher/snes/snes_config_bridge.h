// A Super Nintendo host's config.ini, read into the launcher's settings
// before the model starts and written back, key by key, when it closes.
// Both do nothing for any other system (this program's is the NES).
#pragma once

struct LauncherSettings;
struct LaunchDescriptor;

void pui_snes_config_import(LauncherSettings* settings, const LaunchDescriptor* descriptor);
// Writes only the values that differ from the baseline (the imported copy).
void pui_snes_config_export(const LauncherSettings* final_settings, const LauncherSettings* baseline,
                            const LaunchDescriptor* descriptor);
