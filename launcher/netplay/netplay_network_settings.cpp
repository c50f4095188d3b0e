/*
 * Turns three network settings into key=value text and back, and saves that text to disk. The text
 * builder cuts each value to its first line, which lets the parser read the same values back.
 * Writing creates the folder chain first, then hands the text to the atomic file write, whose
 * result alone decides success.
 */
#include "launcher/netplay/netplay_network_settings.h"

#include "records/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

std::string first_line(const char* value) {
    std::string text = value ? value : "";
    return text.substr(0, text.find_first_of("\r\n"));
}

// Every folder of the path in turn; those that exist already are fine.
void make_folders(const char* folder) {
    std::string path = folder;
    // The search starts at 1 so that a leading slash yields no empty path. "saves/netplay" makes
    // "saves" first, then the whole path once no slash is left.
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0755);
        if (slash == std::string::npos)
            break;
    }
}

}  // namespace

NetplayNetworkSettingsValues netplay_network_settings_parse(const std::string& text) {
    NetplayNetworkSettingsValues values;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        line = line.substr(0, line.find('\r'));
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals);
        // Only the first "=" splits the line, so "lobby_url=a=b" gives the value "a=b".
        std::string value = line.substr(equals + 1);
        if (value.empty())
            continue;
        if (key == "lobby_url")
            values.lobby_url = value;
        else if (key == "preferred_ip")
            values.preferred_ip = value;
        else if (key == "preferred_port")
            values.preferred_port = value;
    }
    return values;
}

std::string netplay_network_settings_text(const char* lobby_url, const char* preferred_ip,
                                          const char* preferred_port) {
    return "lobby_url=" + first_line(lobby_url) + "\npreferred_ip=" + first_line(preferred_ip) +
           "\npreferred_port=" + first_line(preferred_port) + "\n";
}

bool netplay_network_settings_write(const char* folder, const char* path, const std::string& text, char* msg,
                                    size_t msg_cap) {
    make_folders(folder);
    // Cleared because mkdir leaves an error behind for folders that already exist, which the
    // message below would otherwise report.
    errno = 0;
    if (atomic_write_file(path, text.data(), text.size()))
        return true;
    std::snprintf(msg, msg_cap, "Could not save the network settings to \"%s\" (%s).", path,
                  errno ? std::strerror(errno) : "write failed");
    return false;
}
