// The small "network settings" file in which the launcher remembers the lobby
// server's address and the address and port the user hosts on: one
// "key=value" line each for lobby_url, preferred_ip and preferred_port,
// relative to the working directory (the file name holds a space).
#pragma once

#include <cstddef>
#include <string>

inline constexpr const char* netplay_network_settings_folder = "saves/netplay";
inline constexpr const char* netplay_network_settings_path = "saves/netplay/network settings";

// The values the file names; an empty value means the file gave none.
struct NetplayNetworkSettingsValues {
    std::string lobby_url;
    std::string preferred_ip;
    std::string preferred_port;
};

// Reads the lines of the file's text. Lines end at their first line feed or
// carriage return; lines without "=", unknown keys (compared byte-exactly, so
// "lobby_url =" is not lobby_url) and empty values are skipped; a later line
// wins over an earlier one.
NetplayNetworkSettingsValues netplay_network_settings_parse(const std::string& text);

// The file's text for the three values, in the file's order. A value is cut at
// its first line break, so no value can add a line of its own to the file.
std::string netplay_network_settings_text(const char* lobby_url, const char* preferred_ip,
                                          const char* preferred_port);

// Writes the text to path through the atomic file write, creating the
// folder that holds it first. False with a sentence in msg on failure.
bool netplay_network_settings_write(const char* folder, const char* path, const std::string& text, char* msg,
                                    size_t msg_cap);
