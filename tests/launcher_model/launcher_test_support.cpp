/*
 * Supplies the temporary folders, file helpers and scoped folder changes that the launcher tests
 * stand on. The sandbox joins a temporary folder with a change of working directory, and its
 * destructor puts both the executable folder and the working directory back before the folder is
 * deleted.
 */
#include "launcher_test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, so the path is only valid after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "launcher_model_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<uint8_t> pattern_bytes(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    // The period of 251 is prime, so blocks of 256 bytes differ from their neighbours.
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t((i + seed) % 251);
    return bytes;
}

std::string command_word(const std::string& command) {
    std::string word;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256] = "";
        // The limit of 255 leaves room for the terminator.
        if (std::fscanf(pipe, "%255s", buffer) == 1) word = buffer;
        pclose(pipe);
    }
    return word;
}

WorkingDirectory::WorkingDirectory(const std::string& dir) {
    previous = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
}

WorkingDirectory::~WorkingDirectory() { std::filesystem::current_path(previous); }

#include "launcher/model/selection_files.h"

LauncherSandbox::LauncherSandbox() : cwd(dir.path) { launcher_set_executable_dir(dir.path.c_str()); }
LauncherSandbox::~LauncherSandbox() { launcher_set_executable_dir(nullptr); }
