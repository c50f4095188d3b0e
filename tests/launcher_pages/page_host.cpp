/*
 * Sets up the world a page test runs in: the scratch folder becomes both the working folder and
 * the launcher's executable folder, and the destructor undoes both. Tests fill in the descriptor
 * and settings first, then nes() or build() hands them to launcher_model_init.
 */
#include "page_host.h"

#include <filesystem>
#include <string>

#include "launcher/model/selection_files.h"

PageHost::PageHost(const std::string& name) : folder(name), previous_directory(std::filesystem::current_path()) {
    std::filesystem::current_path(folder.path);
    launcher_set_executable_dir(folder.path.c_str());
}

PageHost::~PageHost() {
    // Runs before the members are destroyed, so the scratch folder is no longer the working folder
    // when ScratchFolder removes it.
    launcher_set_executable_dir(nullptr);
    std::filesystem::current_path(previous_directory);
}

void PageHost::nes(const std::string& content_path) {
    descriptor.title = "Icebrand";
    descriptor.system_name = "NINTENDO ENTERTAINMENT SYSTEM";
    descriptor.max_players = 2;
    descriptor.integer_scaling_offered = 1;
    descriptor.rewind_offered = 1;
    descriptor.vsync_offered = 1;
    settings.volume = 80;
    settings.window_scale = 3;
    settings.vsync_mode = 1;
    settings.rewind_enabled = 1;
    build(content_path);
}

LauncherModel* PageHost::build(const std::string& content_path) {
    // An empty path goes in as null, meaning no content.
    launcher_model_init(model.get(), &settings, &descriptor, content_path.empty() ? nullptr : content_path.c_str());
    return model.get();
}

namespace {

constexpr uintmax_t disk_system_bios_size = 8192;

int describe_test_bios(void*, const char* bios_path, const char* content_path, BiosStatusInfo* out) {
    const std::string content = content_path ? content_path : "";
    // The length check keeps size() - 4 from wrapping on short or missing paths; "game.fds" gives
    // ".fds", so a BIOS is needed.
    out->not_needed = content.size() < 4 || content.substr(content.size() - 4) != ".fds";
    std::error_code error;
    // On failure file_size returns the largest uintmax_t instead of throwing, so a missing file
    // never equals 8192.
    out->usable = bios_path && *bios_path && std::filesystem::file_size(bios_path, error) == disk_system_bios_size;
    return 1;
}

}  // namespace

void PageHost::disk_system_bios() {
    // nes() leaves these three fields alone, so this can come before it, as long as it precedes
    // the build.
    descriptor.needs_bios = 1;
    descriptor.bios_label = "FDS BIOS";
    descriptor.describe_bios = describe_test_bios;
}
