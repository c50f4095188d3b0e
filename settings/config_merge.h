// Keeping a hand-edited config.ini: the program owns only the keys it writes
// in the sections it writes; every other line (comments, blank lines,
// unknown sections and keys, lines too long to be read) stays where it is.
#pragma once

#include <string>

// True when text can be a settings file: no NUL byte, and every line blank,
// a comment, a section header or a "key = value" line. A cartridge image, a
// save state, a picture or an input script is not one, so the window never
// replaces such a file with its settings.
bool config_text_is_settings(const std::string& text);

// The file text with the program's layout merged in: each owned key line
// whose value differs is replaced by the layout's line, owned keys the file
// lacks are added at the end of their section, and sections it lacks at the
// end of the file. Equal to existing when no value changed.
std::string config_merge(const std::string& existing, const std::string& layout);
