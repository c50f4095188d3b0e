/*
 * Scans one folder without descending into subfolders, adds up the regular files whose names match
 * the replay pattern, and deletes from the oldest on until the sum fits. A folder that cannot be
 * opened yields an empty list, so nothing is deleted.
 */
#include "runtime/replay_folder.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A segment "NAME-replay-WHEN-PID-NNNNNN.cycreplay" or one of its sidecars
// (".state", ".config.ini", ".mods.toml" after it).
bool is_replay_file(const std::string& name) {
    return name.find("-replay-") != std::string::npos && name.find(".cycreplay") != std::string::npos;
}

struct ReplayFile {
    fs::path path;
    fs::file_time_type written;
    uint64_t size;
};

}  // namespace

void replay_prune_folder(const char* folder, uint64_t kept_bytes) {
    std::error_code error;
    std::vector<ReplayFile> files;
    uint64_t total = 0;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error) || !is_replay_file(it->path().filename().string())) continue;
        const uint64_t size = it->file_size(error);
        const fs::file_time_type written = it->last_write_time(error);
        if (error) continue;
        files.push_back({it->path(), written, size});
        total += size;
    }
    std::sort(files.begin(), files.end(), [](const ReplayFile& a, const ReplayFile& b) {
        return a.written != b.written ? a.written < b.written : a.path < b.path;
    });
    for (const ReplayFile& file : files) {
        if (total <= kept_bytes) break;
        // A file that cannot be removed still counts, so newer ones may go in its place. With
        // files of 20, 10 and 8 MiB, oldest first, and a 32 MiB limit, removing the first leaves
        // 18 and the loop stops.
        if (fs::remove(file.path, error)) total -= file.size;
    }
}
