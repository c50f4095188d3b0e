// The desktop's own file dialogs without linking a toolkit: zenity (GTK
// desktops) or kdialog (KDE desktops) run as a child with a fixed argument
// list, no shell, an environment cleaned of the variables through which
// the launcher's own library, plug-in and AppImage settings would reach
// the dialog, no inherited descriptors and a time-out. The chosen path is
// the first line of the child's standard output.
//
// Results: 1 a path was chosen (in out); 0 cancelled, or refused (out
// empty); -1 the dialog could not be used (out empty), and the caller
// opens the built-in browser instead.
#pragma once

#include <cstddef>

int pui_find_on_path(const char* program);
// 1 when zenity, or else kdialog, is on PATH.
int pui_native_picker_available();
int pui_desktop_is_kde_like();
// The non-empty patterns joined by blanks into out (256 bytes); "*" when none.
void pui_join_picker_patterns(char* out, const char* const* patterns, int count);
// argv ends with a null entry; argv[0] is looked up on PATH.
int pui_run_picker_command(const char* const* argv, char* out, size_t out_size);

int pui_zenity_open_file(const char* title, const char* const* patterns, int count, const char* label, char* out,
                         size_t out_size);
int pui_kdialog_open_file(const char* title, const char* const* patterns, int count, const char* label, char* out,
                          size_t out_size);
int pui_zenity_save_file(const char* title, const char* const* patterns, int count, const char* label, char* out,
                         size_t out_size);
int pui_kdialog_save_file(const char* title, const char* const* patterns, int count, const char* label, char* out,
                          size_t out_size);
int pui_zenity_pick_folder(const char* title, const char* start_folder, char* out, size_t out_size);
int pui_kdialog_pick_folder(const char* title, const char* start_folder, char* out, size_t out_size);
int pui_zenity_open_game_file(char* out, size_t out_size);
int pui_kdialog_open_game_file(char* out, size_t out_size);

int pui_native_open_file(const char* title, const char* const* patterns, int count, const char* label, char* out,
                         size_t out_size);
bool pui_native_open_file_ok(const char* title, const char* const* patterns, int count, const char* label,
                             char* out, size_t out_size);
int pui_native_save_file(const char* title, const char* const* patterns, int count, const char* label, char* out,
                         size_t out_size);
bool pui_native_save_file_ok(const char* title, const char* const* patterns, int count, const char* label,
                             char* out, size_t out_size);
int pui_native_pick_folder(const char* title, const char* start_folder, char* out, size_t out_size);
int pui_native_pick_folder_default(const char* title, char* out, size_t out_size);
bool pui_native_pick_folder_ok(const char* title, char* out, size_t out_size);
bool pui_native_pick_game_file_ok(char* out, size_t out_size);

// With "PLINTH_UI_PICKER_SELFTEST" switched on, runs one open dialog and
// prints three "[picker-selftest]" lines on standard output; 1 when it ran.
int pui_picker_selftest();

// How long a dialog may stay open before it counts as hung, is killed and
// the built-in browser opens instead (10 minutes unless a test sets less).
void pui_set_picker_timeout_ms(int milliseconds);
