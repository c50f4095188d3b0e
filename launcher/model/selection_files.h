// The one-line files that remember the user's choice between runs (rom.cfg,
// disc.cfg, bios.cfg; or the host's hooks when the host keeps the
// selection), and the small file and text helpers the model uses. Files
// are replaced whole through the atomic file write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "launcher/model/launcher_model.h"

void launcher_model_save_selection(const LauncherModel* model);
void launcher_model_remember_rom(const LauncherModel* model);
int launcher_model_count_disc_files_present(const LauncherModel* model);

// The first line of a cfg file (as named, then beside the executable) when
// it names a readable file. out holds at least 1024 bytes.
int launcher_read_cfg_path(const char* name, char* out);
int launcher_join_dir_file(const char* directory, const char* name, char* buffer, size_t size);
// "%s\n" of a non-empty text, or the file removed for a null or empty one.
void launcher_write_line_file(const char* directory, const char* name, const char* text);
// The whole file; 0 when it cannot be read or is above the content cap.
int launcher_read_file(const char* path, std::vector<uint8_t>& out);
// 0 when the copy is refused or failed (the destination is then unchanged).
int launcher_copy_file(const char* source, const char* destination);
void launcher_text_appendf(char* text, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void verify_required_appendf(char* text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void launcher_text_copy(char* buffer, size_t size, const char* text);
int launcher_same_base_name(const char* a, const char* b);
int launcher_ascii_iequals(const char* a, const char* b);

// The directory of the running executable ("" when unknown).
const char* launcher_executable_dir();
// True when path opens for binary reading.
bool launcher_file_readable(const char* path);
// Points the launcher's idea of the executable's directory elsewhere (a
// test's temp folder); null returns to the real one.
void launcher_set_executable_dir(const char* dir);
