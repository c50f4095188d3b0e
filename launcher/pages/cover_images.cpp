/*
 * Finds and orders the cover pictures for one game key. The key is checked before it touches a
 * path, then the folder is walked once without going into subfolders, each entry is tested by
 * cover_entry_taken, and the result is sorted with cover_image_less. File system errors end in an
 * empty or shorter list and not in an exception for the caller.
 */
#include "launcher/pages/cover_images.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string ascii_lower(std::string text) {
    // tolower is undefined for negative values, which bytes above 127 can be in a signed char,
    // hence the cast.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The key becomes a folder name, so it must not climb out of the cover
// folder or name a hidden one.
bool cover_key_valid(const std::string& key) {
    // Refusing a leading dot also rules out "." and "..", which consist of characters allowed
    // below.
    if (key.empty() || key.size() > 64 || key[0] == '.') return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        const unsigned char byte = static_cast<unsigned char>(c);
        return byte < 0x80 && (std::isalnum(byte) || c == '-' || c == '.' || c == '_');
    });
}

bool cover_extension(const fs::path& path) {
    const std::string extension = ascii_lower(path.extension().string());
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".tga";
}

bool cover_entry_taken(const fs::directory_entry& entry) {
    std::error_code error;
    // Links are tested first because is_regular_file follows them and would accept a link to a
    // picture.
    if (entry.is_symlink(error) || error) return false;
    if (!entry.is_regular_file(error) || error) return false;
    if (!cover_extension(entry.path())) return false;
    const uintmax_t size = entry.file_size(error);
    return !error && size <= cover_image_max_bytes;
}

}  // namespace

int cover_image_kind(const std::string& path) {
    const std::string name = ascii_lower(fs::path(path).filename().string());
    // The first word found decides, so "front_disc.png" is a front.
    if (name.find("front") != std::string::npos) return 0;
    if (name.find("back") != std::string::npos) return 1;
    if (name.find("disc") != std::string::npos) return 2;
    return 3;
}

bool cover_image_less(const std::string& a, const std::string& b) {
    const int kind_a = cover_image_kind(a);
    const int kind_b = cover_image_kind(b);
    if (kind_a != kind_b) return kind_a < kind_b;
    return a < b;
}

std::vector<std::string> list_cover_images(const std::string& folder, const std::string& key) {
    std::vector<std::string> paths;
    if (!cover_key_valid(key)) return paths;
    try {
        std::error_code error;
        const fs::path directory = fs::absolute(fs::path(folder) / key, error).lexically_normal();
        if (error) return paths;
        fs::directory_iterator it(directory, fs::directory_options::skip_permission_denied, error);
        if (error) return paths;
        // An error while advancing ends the walk with what it has found.
        while (it != fs::directory_iterator()) {
            if (cover_entry_taken(*it)) paths.push_back(it->path().string());
            // The comma runs the step first and then tests its error. What was collected so far is
            // still sorted and returned.
            if (it.increment(error), error) break;
        }
        std::sort(paths.begin(), paths.end(), cover_image_less);
        return paths;
    } catch (const std::exception&) {
        return {};
    }
}
