/*
 * Searches the user's font folders and then the shared ones, returning the first regular file
 * whose name matches exactly. The folder list is rebuilt from the environment and the disk walked
 * again on each call, so callers should keep the result.
 */
#include "ui_kit/system_fonts.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> font_folders() {
    std::vector<fs::path> folders;
    const char* home = std::getenv("HOME");
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home && *data_home) folders.emplace_back(fs::path(data_home) / "fonts");
    if (home && *home) {
        folders.emplace_back(fs::path(home) / ".local/share/fonts");
        folders.emplace_back(fs::path(home) / ".fonts");
    }
    const char* data_dirs = std::getenv("XDG_DATA_DIRS");
    std::istringstream dirs(data_dirs && *data_dirs ? data_dirs : "/usr/local/share:/usr/share");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty()) folders.emplace_back(fs::path(dir) / "fonts");
    return folders;
}

// Font folders are a few levels deep (truetype/lato/...); the bound keeps a
// link loop or a huge home folder from stalling the start.
constexpr int search_depth = 4;

}  // namespace

std::string system_font_path(const std::string& file_name) {
    // Only a bare file name can match a directory entry, so a name with a slash gives up before
    // any disk access.
    if (file_name.empty() || file_name.find('/') != std::string::npos) return {};
    for (const fs::path& folder : font_folders()) {
        std::error_code error;
        // A folder that does not exist sets the error, which skips the loop and moves on to the
        // next folder.
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            // Depth counts from 0 inside the font folder, so entries at depth 4 are still compared
            // but not entered.
            if (it.depth() >= search_depth) it.disable_recursion_pending();
            if (it->path().filename() == file_name && it->is_regular_file(error)) return it->path().string();
        }
    }
    return {};
}
