// Identification of the selected game file: read whole (up to a cap), a
// cartridge header dropped, hashed with CRC-32, SHA-1 and SHA-256, compared
// with the build's references and the host's known dumps, archives picked
// by mistake recognised, and a verdict with a full sentence stored in the
// model. Also the BIOS status, the disc slots and the disc description of
// disc systems.
#pragma once

#include <cstddef>

#include "launcher/model/launcher_model.h"

void verify_select_content_file(LauncherModel* model, const char* path);
void verify_select_disc_slot(LauncherModel* model, int slot);
void verify_set_disc_slot_file(LauncherModel* model, int slot, const char* path);
int verify_find_other_discs(LauncherModel* model);
void verify_refresh_bios_status(LauncherModel* model);
int verify_format_status_line(const LauncherModel* model, char* buffer, size_t size);
size_t verify_format_report(const LauncherModel* model, char* buffer, size_t size);
constexpr size_t verify_required_size = 640;
void verify_format_required(const LauncherModel* model, char* text);
// The file name without directory and last extension, in lower case.
size_t launcher_path_stem_lower(const char* path, char* out);

// Files above this are refused before anything is read: well beyond any
// cartridge or disk image, and the runtime's own limit on game images.
uint64_t launcher_content_size_cap();
