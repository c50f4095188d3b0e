#include "launcher/shell/launcher_style.h"

#include <string>

#include "launcher/netplay/netplay_widgets.h"
#include "launcher/pages/mod_pages.h"
#include "launcher/pages/pages_shell.h"
#include "launcher/text/launcher_fonts.h"

namespace {

// The hooks' plain-function forms of the shell's widgets.
void hook_section_title(const LauncherTheme&, const char* title) { draw_section_title(title); }
void hook_folder_picker(LauncherModel* model, const char* title, void (*callback)(const char*)) {
    request_folder_picker(model, title, callback);
}

}  // namespace

void launcher_build_fonts(const LauncherTheme& theme, float ui_scale) {
    // Resolved once: a missing font is reported once, not at every rebuild.
    static const std::string fonts[4] = {pui_font_path(0), pui_font_path(1), pui_font_path(2), pui_font_path(3)};
    pui_build_fonts(theme, fonts[0].c_str(), fonts[1].c_str(), fonts[2].c_str(), fonts[3].c_str(), ui_scale);
}

void launcher_fill_page_hooks() {
    LauncherPageHooks& hooks = launcher_page_hooks();
    hooks.draw_section_title = hook_section_title;
    hooks.request_folder_picker = hook_folder_picker;
    hooks.draw_quick_mods = draw_quick_mods;
}
