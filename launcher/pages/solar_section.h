// The SOLAR SENSOR section: where an emulated cartridge light sensor takes
// its light from (live sunlight for a place, or a fixed level).
#pragma once

#include "launcher/model/launcher_model.h"
#include "ui_kit/launcher_theme.h"

bool solar_section_visible(const LauncherModel* model);
void draw_solar_section(LauncherModel* model, const LauncherTheme& theme);
