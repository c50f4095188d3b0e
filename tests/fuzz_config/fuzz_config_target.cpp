// One input is a config.ini as a user may have left it. Read it, save the
// settings read into it, read it again: the settings must be the same, the
// lines that are not "key = value" (comments, headers, blank lines, text the
// reader skips) must all still be there in their order, and a second save
// must change nothing. A file the writer refuses must keep its bytes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_config.h"
#include "settings/config_merge.h"
#include "settings/window_settings.h"

unsigned long long fuzz_config_written = 0;

namespace {

std::string scratch_path() {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/fuzz_config-" + std::to_string(getpid()) + ".ini";
}

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool is_key_line(const std::string& line) {
    size_t first = line.find_first_not_of(" \t\r\f\v");
    return line.size() <= 1023 && first != std::string::npos && line[first] != '#' && line[first] != ';' &&
           line[first] != '[' && line.find('=') != std::string::npos;
}

std::vector<std::string> other_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!is_key_line(line)) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool in_order_within(const std::vector<std::string>& wanted, const std::vector<std::string>& have) {
    size_t at = 0;
    for (const std::string& line : have)
        if (at < wanted.size() && line == wanted[at]) ++at;
    return at == wanted.size();
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_config: %s\n", what);
    std::abort();
}

WindowSettings read_settings(const std::string& path) {
    WindowSettings settings;
    window_settings_defaults(settings);
    if (!window_settings_read(settings, path.c_str(), nullptr, nullptr)) fail("a regular file could not be read");
    settings.zapper_keys_set = 0;  // which keys the file named, not a setting
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = scratch_path();
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(input.data(), std::streamsize(input.size()));
    }
    const WindowSettings first = read_settings(path);
    if (!window_settings_write(first, path.c_str(), nullptr)) {
        if (read_whole(path) != input) fail("a refused write changed the file");
        return 0;
    }
    fuzz_config_written += 1;
    const std::string saved = read_whole(path);
    if (!config_text_is_settings(input)) fail("something that is not a settings file was replaced");
    WindowSettings second = read_settings(path);
    if (std::memcmp(&first, &second, sizeof first) != 0) fail("the saved file reads back other settings");
    if (!in_order_within(other_lines(input), other_lines(saved))) fail("a line the program does not own was lost");
    if (!window_settings_write(second, path.c_str(), nullptr) || read_whole(path) != saved)
        fail("a second save with nothing changed changed the file");
    std::remove(path.c_str());
    return 0;
}
