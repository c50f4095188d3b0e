// The ROM patch applied at PLAY (written to a cache named after the SHA-1
// of the source ROM and of the patch), the one-time MSU-1 ROM, save import
// and delete with a ".bak" copy, and the audio device and media settings.
#pragma once

#include "launcher/model/launcher_model.h"

void launcher_model_set_rom_patch_path(LauncherModel* model, const char* path);
void launcher_model_clear_rom_patch(LauncherModel* model);
void launcher_model_toggle_rom_patch(LauncherModel* model);
// 1 ready to launch, 0 refused with a sentence in patch_status.
int launcher_model_prepare_patched_rom(LauncherModel* model);
void launcher_model_write_msu1_rom(LauncherModel* model);
void launcher_model_skip_msu1_offer(LauncherModel* model);
void launcher_model_toggle_msu1(LauncherModel* model);
void launcher_model_set_msu1_folder(LauncherModel* model, const char* path);
void launcher_model_import_save(LauncherModel* model, const char* path);
void launcher_model_delete_save(LauncherModel* model);
void launcher_model_set_audio_device(LauncherModel* model, const char* name);
const char* launcher_model_get_audio_device_label(const LauncherModel* model);
void launcher_model_toggle_integer_scaling(LauncherModel* model);
void launcher_model_toggle_hd_texture_pack(LauncherModel* model);
void launcher_model_set_hd_pack_folder(LauncherModel* model, const char* path);

// The patched-ROM cache name: directory, source SHA-1 "-" patch SHA-1, and
// the source name's extension (".rom" without a short one). False when it
// does not fit out.
bool launcher_patch_cache_name(const char* directory, const char* source_path, const char* source_sha1,
                               const char* patch_sha1, char* out, size_t out_size);
// "dir/Name.msu1.ext" beside the selected ROM.
bool launcher_msu1_rom_name(const char* rom_path, char* out, size_t out_size);
