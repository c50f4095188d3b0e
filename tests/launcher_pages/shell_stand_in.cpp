// The shell's services the pages still take from here (pages_shell.h):
// pictures come from an injected loader (through the shell's texture
// backend), and picker requests are caught and queued instead of run.
#include "shell_stand_in.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "launcher/shell/textures.h"

namespace {

struct StandIn {
    std::vector<PickerRequest> picker_requests;
    PickerRequest builtin_request;
    bool builtin_open = false;
    ShellTextureLoader loader = nullptr;
    std::vector<uint32_t> freed;
    // A folder holding an executable stand-in for zenity, put on PATH while
    // a desktop picker is to be "installed"; the requests never run it.
    std::string picker_folder;
    std::string empty_folder;
};

void catch_request(PickerRequest&& request, bool builtin);

StandIn& stand_in() {
    static StandIn state = [] {
        StandIn made;
        picker_set_request_catcher(catch_request);
        const std::filesystem::path base =
            std::filesystem::temp_directory_path() / ("shell_stand_in_" + std::to_string(getpid()));
        made.picker_folder = (base / "with_picker").string();
        made.empty_folder = (base / "without_picker").string();
        std::filesystem::create_directories(made.picker_folder);
        std::filesystem::create_directories(made.empty_folder);
        const std::string zenity = made.picker_folder + "/zenity";
        if (FILE* file = std::fopen(zenity.c_str(), "w")) {
            std::fputs("#!/bin/sh\nexit 1\n", file);
            std::fclose(file);
        }
        chmod(zenity.c_str(), 0755);
        setenv("PATH", made.picker_folder.c_str(), 1);
        // Trivially destructible, so still there when the exit handler runs.
        static char made_folder[512];
        std::snprintf(made_folder, sizeof made_folder, "%s", base.c_str());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made_folder, ignored);
        });
        return made;
    }();
    return state;
}

void catch_request(PickerRequest&& request, bool builtin) {
    if (builtin) {
        stand_in().builtin_request = std::move(request);
        stand_in().builtin_open = true;
    } else {
        stand_in().picker_requests.push_back(std::move(request));
    }
}

PuiTexture load_through_loader(const char* path, int) {
    return stand_in().loader ? stand_in().loader(path) : PuiTexture{};
}

void note_freed(uint32_t id) { stand_in().freed.push_back(id); }

const PuiTextureBackend recording_backend = {load_through_loader, note_freed};

}  // namespace

std::vector<PickerRequest>& shell_stand_in_picker_requests() { return stand_in().picker_requests; }
PickerRequest& shell_stand_in_builtin_request() { return stand_in().builtin_request; }
bool& shell_stand_in_builtin_open() { return stand_in().builtin_open; }
void shell_stand_in_set_texture_loader(ShellTextureLoader loader) {
    stand_in().loader = loader;
    pui_set_texture_backend(loader ? &recording_backend : nullptr);
}
std::vector<uint32_t>& shell_stand_in_freed_textures() { return stand_in().freed; }
void shell_stand_in_set_native_picker(bool available) {
    setenv("PATH", (available ? stand_in().picker_folder : stand_in().empty_folder).c_str(), 1);
}
