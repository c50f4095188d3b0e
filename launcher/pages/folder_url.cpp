#include "launcher/pages/folder_url.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool url_byte_kept(unsigned char byte) {
    return (byte < 0x80 && std::isalnum(byte)) || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
           byte == '/';
}

// "C:/..." keeps its colon so that the URL still names the drive.
bool drive_colon(const std::string& s, size_t i) { return i == 1 && s[i] == ':' && s.size() > 2 && s[2] == '/'; }

// A path that begins with exactly two slashes names a network share
// ("//server/share"); POSIX leaves its meaning to the system, and the
// standard library folds it into one slash when it normalises.
bool network_path(const std::string& path) {
    return path.size() >= 2 && path[0] == '/' && path[1] == '/' && (path.size() == 2 || path[2] != '/');
}

}  // namespace

std::string folder_to_file_url(const std::string& path) {
    std::string s = fs::path(path).lexically_normal().string();
    if (network_path(path)) s.insert(0, "/");
    std::string url;
    if (s.empty()) url = "file:///";
    else if (s.rfind("//", 0) == 0) url = "file:";
    else if (s[0] == '/') url = "file://";
    else url = "file:///";
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(s[i]);
        if (url_byte_kept(byte) || drive_colon(s, i)) {
            url += char(byte);
        } else {
            url += '%';
            url += hex[byte >> 4];
            url += hex[byte & 15];
        }
    }
    return url;
}

bool resolve_folder_for_open(const char* folder, std::string& url, std::string& message) {
    url.clear();
    message.clear();
    if (!folder || !*folder) {
        message = "No folder selected.";
        return false;
    }
    try {
        std::error_code error;
        const fs::path absolute = fs::absolute(fs::path(folder), error);
        if (error) {
            message = error.message();
            return false;
        }
        const fs::file_status status = fs::status(absolute, error);
        if (!error && fs::is_directory(status)) {
            url = folder_to_file_url(absolute.string());
            return true;
        }
        message = error ? error.message() : "The selected folder does not exist.";
        return false;
    } catch (const std::exception& exception) {
        url.clear();
        message = std::string("Invalid folder path: ") + exception.what();
        return false;
    }
}
