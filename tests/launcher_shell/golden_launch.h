// What both golden launchers share: the NES descriptor the game window's
// bridge hands the launcher, and the run itself.
#pragma once

#include "launcher/shell/launcher_entry.h"

LaunchDescriptor golden_nes_descriptor(const char* config_path);

// Runs the launcher window without a ROM given or with ROM, and prints the
// result line the tests read.
int golden_run(LauncherSettings& settings, LaunchDescriptor& descriptor, const char* rom);
