// Small services of the launcher library: the command-line filter and skip
// rule a host can use before opening the launcher, the version text, the
// interface language, the text pass-through every visible text goes
// through, and the blank PlayStation memory card.
#pragma once

int launcher_filter_args(int* argc, char** argv);
int launcher_should_skip(int mode, int skip_setting);
void launcher_set_version_text(const char* text);
const char* launcher_get_version_text();
const char* launcher_ui_language();
const char* launcher_text(const char* text);
// 0 after creating a new file (never over an existing one), -1 otherwise.
int memcard_write_blank(const char* path);
