// One frame of the launcher: the backdrop, the header with the title and
// the page buttons, the current page in a scrolling body, the footer and
// the modal dialogs. Pages are built from the sections of the table below,
// offered per console by the profile's lists.
#pragma once

#include <imgui.h>

#include "launcher/pages/pages_shell.h"

void draw_launcher_frame(LauncherModel* model, const LauncherTheme& theme, float logical_width);
void draw_dashboard(LauncherModel* model, const LauncherTheme& theme, float logical_width);
void draw_launcher_backdrop(ImVec2 position, ImVec2 size);

const char* pui_backend_name();
// The table, ended by a row whose id is null.
const LauncherSection* pui_section_table();
const LauncherSection* pui_find_section(const char* id);
bool pui_section_visible(const LauncherSection* row, const LauncherModel* model);
