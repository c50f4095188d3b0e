#include "runtime/battery_save.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "cartridge/save_regions.h"
#include "records/atomic_file.h"
#include "records/input_file.h"

namespace {

bool saves_on = true;

// The resolved path with every existing folder's links followed; the part
// that does not exist yet is joined by name, so two spellings of a file that
// is still to be made resolve alike.
bool resolve(const char* path, std::string& out) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error) return false;
    out = resolved.string();
    return true;
}

const char* last_separator(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    return slash > backslash ? slash : backslash;
}

bool make_folder(const std::string& folder) { return mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST; }

// Creates every missing folder of the path.
bool make_folders(const std::string& folder) {
    for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
        if (!make_folder(folder.substr(0, at))) return false;
    return make_folder(folder);
}

// The folder could hold saves: it is a writable folder, or it does not
// exist yet and its nearest existing parent is one. Nothing is made here: the
// folder is made by the first save stored in it.
bool folder_can_hold_saves(const std::string& folder) {
    std::string at = folder;
    struct stat info;
    while (stat(at.c_str(), &info) != 0) {
        if (errno != ENOENT) return false;
        const size_t slash = at.rfind('/');
        if (slash == std::string::npos || slash == 0) return false;
        at.resize(slash);
    }
    return S_ISDIR(info.st_mode) && access(at.c_str(), W_OK | X_OK) == 0;
}

std::string folder_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return !slash ? "." : slash == path ? "/" : std::string(path, size_t(slash - path));
}

// $XDG_DATA_HOME/icebrand/saves, else ~/.local/share/icebrand/saves.
bool user_saves_folder(std::string& out) {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home && data_home[0] == '/') {
        out = std::string(data_home) + "/icebrand/saves";
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return false;
        out = std::string(home) + "/.local/share/icebrand/saves";
    }
    return folder_can_hold_saves(out);
}

}  // namespace

bool paths_differ(const char* a, const char* b) {
    if (!a || !b) return false;
    // Two files that exist are told apart by device and inode (a hard link
    // is the same file); a file still to be made is told by where it will be.
    struct stat info_a, info_b;
    if (stat(a, &info_a) == 0 && stat(b, &info_b) == 0)
        return info_a.st_dev != info_b.st_dev || info_a.st_ino != info_b.st_ino;
    std::string resolved_a, resolved_b;
    if (!resolve(a, resolved_a) || !resolve(b, resolved_b)) return false;
    return resolved_a != resolved_b;
}

bool default_save_path_in(const char* program_folder, const char* rom_path, const char* extension,
                          char out[save_path_capacity]) {
    const char* separator = last_separator(rom_path);
    const char* name = separator ? separator + 1 : rom_path;
    // A name that starts with its only '.' (".hidden") keeps it: its stem
    // would be empty.
    const char* dot = std::strrchr(name, '.');
    const size_t name_length = dot && dot != name ? size_t(dot - name) : std::strlen(name);
    const int stem_length = int(std::min(name_length, save_stem_capacity));
    std::string folder = std::string(program_folder) + "/saves";
    if (!folder_can_hold_saves(folder) && !user_saves_folder(folder)) return false;
    const int length = std::snprintf(out, save_path_capacity, "%s/%.*s.%s", folder.c_str(), stem_length, name, extension);
    return length > 0 && size_t(length) < save_path_capacity;
}

bool default_save_path(const char* rom_path, const char* extension, char out[save_path_capacity]) {
    char folder[900];
    const ssize_t length = readlink("/proc/self/exe", folder, sizeof folder - 1);
    if (length > 0) {
        folder[length] = '\0';
        char* cut = const_cast<char*>(last_separator(folder));
        if (cut) *cut = '\0';
        else std::snprintf(folder, sizeof folder, ".");
    } else {
        std::snprintf(folder, sizeof folder, ".");
    }
    return default_save_path_in(folder, rom_path, extension, out);
}

uint8_t* read_whole_file(const char* path, size_t& length, bool& missing) {
    length = 0;
    InputProblem problem;
    std::vector<uint8_t> bytes;
    const bool read = input_read_all(path, state_file_cap, bytes, problem);
    missing = problem.missing;
    if (!read) return nullptr;
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!buffer) return nullptr;
    if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    length = bytes.size();
    return buffer;
}

bool battery_save_load(const char* path, unsigned region) {
    const size_t size = cart_save_size(region);
    if (size == 0) {
        std::fprintf(stderr, "save region %u has no nonvolatile storage\n", region);
        return false;
    }
    // Any size is opened, so that a wrong one gets the message below; the
    // read stops one byte past the expected size.
    InputProblem problem;
    FILE* file = input_open(path, UINT64_MAX, problem);
    if (!file) {
        if (problem.missing) return true;  // nothing saved yet
        std::fprintf(stderr, "cannot read save %s: %s\n", path, problem.reason);
        return false;
    }
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size));
    bool ok = bytes && std::fread(bytes, 1, size, file) == size && std::fgetc(file) == EOF && !std::ferror(file);
    ok = ok && cart_save_import(region, bytes, size);
    std::free(bytes);
    std::fclose(file);
    if (!ok) std::fprintf(stderr, "invalid save %s: expected exactly %zu bytes\n", path, size);
    return ok;
}

bool save_folder_exists(const char* save_path) {
    struct stat info;
    return stat(folder_of(save_path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool save_folders_given_exist(std::initializer_list<const char*> paths) {
    for (const char* path : paths) {
        if (path && !save_folder_exists(path)) {
            std::fprintf(stderr, "cannot save to %s: its folder does not exist\n", path);
            return false;
        }
    }
    return true;
}

bool save_folder_make(const char* save_path) { return make_folders(folder_of(save_path)); }

bool battery_save_store(const char* path, unsigned region, bool make_folder_first) {
    const size_t size = cart_save_size(region);
    if (size == 0) return false;
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size));
    const bool exported = bytes && cart_save_export(region, bytes, size);
    // The file already holding these bytes is left alone: a run that
    // changed nothing (or was refused before it ran) touches no file.
    std::vector<uint8_t> on_disk;
    InputProblem problem;
    if (exported && input_read_all(path, size, on_disk, problem) && on_disk.size() == size &&
        std::memcmp(on_disk.data(), bytes, size) == 0) {
        std::free(bytes);
        return true;
    }
    const bool ok = exported && (!make_folder_first || save_folder_make(path)) &&
                    atomic_write_file(path, bytes, size);
    std::free(bytes);
    if (!ok) std::fprintf(stderr, "cannot write save %s; previous file retained\n", path);
    return ok;
}

bool saves_enabled() { return saves_on; }
void set_saves_enabled(bool enabled) { saves_on = enabled; }
