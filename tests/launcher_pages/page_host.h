// Launcher models for the page tests, built the way the launcher builds
// them: a launch descriptor like this program's host (or another console's),
// launcher_model_init, and a scratch folder as the working folder and the
// launcher's executable folder.
#pragma once

#include <memory>
#include <string>

#include "launcher/model/launcher_model.h"
#include "scratch_folder.h"

struct PageHost {
    ScratchFolder folder;
    std::string previous_directory;
    LaunchDescriptor descriptor{};
    LauncherSettings settings{};
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();

    explicit PageHost(const std::string& name);
    ~PageHost();
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // This program's host: the NES profile, integer scaling, rewind and
    // VSync offered, a ROM found at content_path (may be empty).
    void nes(const std::string& content_path = "");
    // Adds a disk-system BIOS the way this program's host describes one:
    // needed for a disk image (".fds"), not for a cartridge; an 8 KiB file
    // is usable.
    void disk_system_bios();
    // Builds the model from the descriptor and settings as they stand now.
    LauncherModel* build(const std::string& content_path = "");
};
