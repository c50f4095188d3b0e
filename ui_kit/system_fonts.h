// Fonts come from the system's packages (Lato, Noto), not from files beside
// the program: this finds one by its file name in the font folders.
#pragma once

#include <string>

// The full path of the first file called file_name (say "Lato-Regular.ttf")
// under $XDG_DATA_HOME/fonts, ~/.local/share/fonts, ~/.fonts and the fonts
// folder of every $XDG_DATA_DIRS entry (default /usr/local/share and
// /usr/share); empty when none holds it.
std::string system_font_path(const std::string& file_name);
