// The settings page's AUDIO section: volume and, where offered, sample
// rate, output device, SPU, MSU-1, language and a mod's audio buffer.
#pragma once

#include "launcher/model/launcher_model.h"
#include "ui_kit/launcher_theme.h"

void draw_audio_section(LauncherModel* model, const LauncherTheme& theme);
void draw_audio_controls(LauncherModel* model, const LauncherTheme& theme);
void draw_audio_buffer_option(LauncherModel* model, const LauncherTheme& theme);
// Whether the section grows past the fixed column height.
bool audio_section_grows(const LauncherModel* model);
