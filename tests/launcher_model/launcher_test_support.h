// Temp folders and small files for the launcher model tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh folder under the system's temp folder, removed with its contents
// when the object goes.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
void write_text(const std::string& path, const std::string& text);
std::vector<uint8_t> read_bytes(const std::string& path);
std::string read_text(const std::string& path);
bool file_exists(const std::string& path);
// Bytes 0, 1, 2, ... (mod 251) from a seed: a recognisable fixture.
std::vector<uint8_t> pattern_bytes(size_t size, uint8_t seed = 0);
// The first word a shell command prints.
std::string command_word(const std::string& command);

// Runs the body with the working directory changed to dir, then back.
struct WorkingDirectory {
    std::string previous;
    explicit WorkingDirectory(const std::string& dir);
    ~WorkingDirectory();
};

// A temp folder that is both the working directory and the launcher's
// idea of the executable's folder for the test's duration, so selection
// files land in it and nothing beside the test binary is read.
struct LauncherSandbox {
    TempDir dir;
    WorkingDirectory cwd;
    LauncherSandbox();
    ~LauncherSandbox();
    std::string file(const std::string& name) const { return dir.file(name); }
};
