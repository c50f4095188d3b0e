/*
 * Applies a patch to the selected ROM in memory and writes the result to a separate file. The
 * patch for PLAY is applied anew at each preparation and ends in patched_rom_path, while the MSU-1
 * result becomes the selected content itself. Choosing or clearing a patch, or switching a chosen
 * one on or off, empties patched_rom_path, so launcher_model_prepare_patched_rom must run again
 * before a launch. Importing and deleting a save share one backup step, which must succeed before
 * the save is touched. The other setters change a single setting, some only where the model offers
 * it.
 */
#include "launcher/model/rom_patch_media.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "launcher/model/content_verification.h"
#include "launcher/model/launcher_hashes.h"
#include "launcher/model/selection_files.h"
#include "records/atomic_file.h"
#include "records/patch_formats.h"

namespace {

// Longest cache path accepted, however large the buffer: with the 1024 bytes used at preparation,
// 511 characters pass and 512 are refused.
constexpr size_t cache_name_limit = 511;
// The dot counts too, and the limit itself is refused, so an extension of a dot and 11 characters
// is the longest one kept.
constexpr size_t extension_limit = 13;

// Both kinds of separator count and the later one wins: in "a/b\c" the name is "c". Null when the
// path has neither.
const char* last_separator(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    return slash > backslash ? slash : backslash;
}

// The name's last extension with its dot, or "" when it has none.
const char* extension_of(const char* path) {
    // The dot is searched for after the separator only; otherwise "dir.v1/game" would yield
    // ".v1/game" as its extension.
    const char* separator = last_separator(path);
    const char* name = separator ? separator + 1 : path;
    const char* dot = std::strrchr(name, '.');
    return dot ? dot : "";
}

void set_status(LauncherModel* model, const char* text) {
    launcher_text_copy(model->patch_status, sizeof model->patch_status, text);
}

// Forgets the result in the model only; the cache file and the copies in the settings stay.
void clear_patched(LauncherModel* model) {
    model->patched_rom_path[0] = '\0';
    model->patched_sha1[0] = '\0';
}

// Copies the save to "<save>.bak" first; false when that copy failed.
bool back_up_save(const LauncherModel* model) {
    // Without a readable save there is nothing to lose, so true lets an import create the first
    // one.
    if (!launcher_file_readable(model->save_path)) return true;
    char backup[1100];
    const int length = std::snprintf(backup, sizeof backup, "%s.bak", model->save_path);
    // A name that was cut off counts as a failure, as the copy would land under another name.
    return length > 0 && size_t(length) < sizeof backup && launcher_copy_file(model->save_path, backup);
}

bool has_save_path(const LauncherModel* model) { return model->save_path && model->save_path[0]; }

}  // namespace

bool launcher_patch_cache_name(const char* directory, const char* source_path, const char* source_sha1,
                               const char* patch_sha1, char* out, size_t out_size) {
    const char* extension = extension_of(source_path);
    if (!extension[0] || std::strlen(extension) >= extension_limit) extension = ".rom";
    // Directory "cache", hashes "aa" and "bb" and source "Game.sfc" give "cache/aa-bb.sfc";
    // "cache/" gets no second slash, and an empty directory gives a relative path. With both
    // hashes in the name, another patch for the same ROM gets its own file.
    const int length = std::snprintf(out, out_size, "%s%s%s-%s%s", directory,
                                     directory[0] && !std::strchr("/\\", directory[std::strlen(directory) - 1]) ? "/" : "",
                                     source_sha1, patch_sha1, extension);
    // snprintf returns the length it wanted to write, so a cut name is noticed here.
    return length > 0 && size_t(length) <= cache_name_limit && size_t(length) < out_size;
}

// Only the last extension moves behind the mark: "dir/Game.v2.sfc" becomes "dir/Game.v2.msu1.sfc",
// and "Game" becomes "Game.msu1". The precisions in the format cut the pieces out of rom_path
// without copying them first.
bool launcher_msu1_rom_name(const char* rom_path, char* out, size_t out_size) {
    const char* separator = last_separator(rom_path);
    const int dir_length = separator ? int(separator - rom_path + 1) : 0;
    const char* name = rom_path + dir_length;
    const char* extension = extension_of(rom_path);
    const int stem_length = int(std::strlen(name) - std::strlen(extension));
    const int length =
        std::snprintf(out, out_size, "%.*s%.*s.msu1%s", dir_length, rom_path, stem_length, name, extension);
    return length > 0 && size_t(length) < out_size;
}

void launcher_model_set_rom_patch_path(LauncherModel* model, const char* path) {
    if (!model || !model->rom_patch_supported) return;
    launcher_text_copy(model->settings.rom_patch_path, sizeof model->settings.rom_patch_path, path);
    // Choosing a file also switches the patch on; a null or empty path was stored as empty and
    // switches it off.
    model->settings.rom_patch_enabled = model->settings.rom_patch_path[0] ? 1 : 0;
    clear_patched(model);
    model->patch_status[0] = '\0';
}

// Does not ask for rom_patch_supported, so settings left from elsewhere can be dropped as well.
void launcher_model_clear_rom_patch(LauncherModel* model) {
    if (!model) return;
    LauncherSettings& s = model->settings;
    s.rom_patch_enabled = 0;
    s.rom_patch_path[0] = s.patched_source_path[0] = s.patched_sha1[0] = s.patched_crc32[0] = '\0';
    clear_patched(model);
    model->patch_status[0] = '\0';
}

void launcher_model_toggle_rom_patch(LauncherModel* model) {
    if (!model || !model->rom_patch_supported) return;
    if (model->settings.rom_patch_path[0]) {
        model->settings.rom_patch_enabled = model->settings.rom_patch_enabled ? 0 : 1;
        // The result was made under the other switch state and must not outlive it.
        clear_patched(model);
    } else {
        model->settings.rom_patch_enabled = 0;
        set_status(model, "Select a patch file first.");
    }
}

// Checks the source, patches in memory, compares the result with the expected hash and writes the
// cache, each step returning with its own sentence on failure. The new path and hash enter the
// model only after the cache was written, so a refusal on the way publishes no new result.
int launcher_model_prepare_patched_rom(LauncherModel* model) {
    if (!model) return 1;
    LauncherSettings& s = model->settings;
    const ContentVerdict& v = model->verdict;
    // With no patch in use the launch goes ahead: the plain ROM is recorded as the source, and the
    // path and hashes of an earlier patch are emptied.
    if (!model->rom_patch_supported || !s.rom_patch_enabled) {
        clear_patched(model);
        launcher_text_copy(s.patched_source_path, sizeof s.patched_source_path, v.path);
        s.patched_sha1[0] = s.patched_crc32[0] = '\0';
        return 1;
    }
    // A patch fits one exact source, so an unverified ROM is turned away before any file is read.
    // The SHA-1 text is also needed for the cache name.
    if (!v.selected || v.code != verdict_verified || !v.sha1_text[0]) {
        set_status(model, "The source ROM must verify before applying a patch.");
        return 0;
    }
    if (!s.rom_patch_path[0] || !model->patch_cache_dir || !model->patch_cache_dir[0]) {
        set_status(model, "Patch file or cache directory is unavailable.");
        return 0;
    }
    std::vector<uint8_t> rom, patch, patched;
    if (!launcher_read_file(v.path, rom) || !launcher_read_file(s.rom_patch_path, patch)) {
        set_status(model, "Could not read the source ROM or patch file.");
        return 0;
    }
    PatchProblem problem;
    if (!patch_apply(rom.data(), rom.size(), patch.data(), patch.size(), patched, &problem)) {
        set_status(model, "Patch rejected: wrong source, invalid data, or checksum failure.");
        if (problem.reason[0])
            launcher_text_appendf(model->patch_status, sizeof model->patch_status, " %s", problem.reason);
        return 0;
    }
    uint8_t digest[20];
    // 40 hex digits and the terminator. The digest buffer is reused, so each hash is turned into
    // text before the next one is computed.
    char patch_sha1[41], patched_sha1[41];
    sha1(patch.data(), patch.size(), digest);
    sha1_hex(digest, patch_sha1);
    sha1(patched.data(), patched.size(), digest);
    sha1_hex(digest, patched_sha1);
    // A null or empty expectation accepts any result. The comparison is by text, so the expected
    // hash must use the same letter case as sha1_hex.
    if (model->patched_sha1_expected && model->patched_sha1_expected[0] &&
        std::strcmp(model->patched_sha1_expected, patched_sha1) != 0) {
        set_status(model, "This executable was built for a different patch release.");
        return 0;
    }
    std::snprintf(s.patched_crc32, sizeof s.patched_crc32, "%08x", crc32(patched.data(), patched.size()));
    char cache[1024];
    if (!launcher_patch_cache_name(model->patch_cache_dir, v.path, v.sha1_text, patch_sha1, cache, sizeof cache)) {
        set_status(model, "The patched-ROM cache path is too long.");
        return 0;
    }
    // An existing cache file is neither looked at nor reused; it is written anew at every
    // preparation.
    if (!atomic_write_file(cache, patched.data(), patched.size())) {
        set_status(model, "Could not write the patched-ROM cache.");
        return 0;
    }
    launcher_text_copy(model->patched_rom_path, sizeof model->patched_rom_path, cache);
    launcher_text_copy(model->patched_sha1, sizeof model->patched_sha1, patched_sha1);
    launcher_text_copy(s.patched_source_path, sizeof s.patched_source_path, v.path);
    launcher_text_copy(s.patched_sha1, sizeof s.patched_sha1, patched_sha1);
    set_status(model, "Patch prepared and checksum-verified.");
    return 1;
}

// Failures show no message in the launcher: a file that cannot be read returns silently, the patch
// and write errors go to stderr, and the offer flags stay as they were.
void launcher_model_write_msu1_rom(LauncherModel* model) {
    if (!model || !model->msu1_offer_shown || !model->verdict.selected || !model->msu1_patch_path ||
        !model->msu1_patch_path[0])
        return;
    std::vector<uint8_t> rom, patch, patched;
    if (!launcher_read_file(model->verdict.path, rom) || !launcher_read_file(model->msu1_patch_path, patch)) return;
    // IPS carries no checksum of its source, so success here does not prove that the patch belongs
    // to this ROM.
    if (!patch_apply_ips(rom.data(), rom.size(), patch.data(), patch.size(), patched)) {
        std::fprintf(stderr, "launcher: IPS patch failed (%s)\n", model->msu1_patch_path);
        return;
    }
    char name[600];
    if (!launcher_msu1_rom_name(model->verdict.path, name, sizeof name)) return;
    if (!atomic_write_file(name, patched.data(), patched.size())) {
        std::fprintf(stderr, "launcher: cannot write %s\n", name);
        return;
    }
    std::fprintf(stderr, "launcher: wrote MSU-1 patched ROM: %s\n", name);
    // Set before the new ROM is selected, so that the selection already sees the offer as settled.
    model->msu1_offer_skipped = 1;
    verify_select_content_file(model, name);
}

void launcher_model_skip_msu1_offer(LauncherModel* model) {
    if (!model || !model->msu1_offer_shown) return;
    model->msu1_offer_shown = 0;
    model->msu1_offer_skipped = 1;
}

void launcher_model_toggle_msu1(LauncherModel* model) {
    if (model && model->msu1_supported) model->settings.msu1_enabled = model->settings.msu1_enabled ? 0 : 1;
}

void launcher_model_set_msu1_folder(LauncherModel* model, const char* path) {
    if (model) launcher_text_copy(model->settings.msu1_folder, sizeof model->settings.msu1_folder, path);
}

// Choosing the save itself as the source changes nothing, since launcher_copy_file refuses to copy
// a file onto itself.
void launcher_model_import_save(LauncherModel* model, const char* path) {
    if (!model || !has_save_path(model) || !path || !path[0]) return;
    // A failed backup keeps the save: it is the only copy.
    if (!back_up_save(model)) return;
    launcher_copy_file(path, model->save_path);
}

void launcher_model_delete_save(LauncherModel* model) {
    if (!model || !has_save_path(model) || !launcher_file_readable(model->save_path)) return;
    // The save is removed only once its copy exists; a failed backup leaves it in place.
    if (back_up_save(model)) std::remove(model->save_path);
}

void launcher_model_set_audio_device(LauncherModel* model, const char* name) {
    if (model) launcher_text_copy(model->settings.audio_device, sizeof model->settings.audio_device, name);
}

// An empty name means the system's default device, so the label is never null.
const char* launcher_model_get_audio_device_label(const LauncherModel* model) {
    return model && model->settings.audio_device[0] ? model->settings.audio_device : "(system default)";
}

void launcher_model_toggle_integer_scaling(LauncherModel* model) {
    if (model && model->integer_scaling_offered) model->settings.integer_scaling = model->settings.integer_scaling ? 0 : 1;
}

void launcher_model_toggle_hd_texture_pack(LauncherModel* model) {
    if (model && model->hd_pack_offered) model->settings.hd_pack_enabled = model->settings.hd_pack_enabled ? 0 : 1;
}

void launcher_model_set_hd_pack_folder(LauncherModel* model, const char* path) {
    if (model) launcher_text_copy(model->settings.hd_pack_folder, sizeof model->settings.hd_pack_folder, path);
}
