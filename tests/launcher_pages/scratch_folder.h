// A fresh folder under the system's temporary folder for one test, removed
// again when the test ends. The process id is part of its name: CTest runs
// the tests of one fixture side by side, each in a process of its own.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

struct ScratchFolder {
    std::filesystem::path path;
    explicit ScratchFolder(const std::string& name)
        : path(std::filesystem::temp_directory_path() / ("launcher_pages_" + name + "_" + std::to_string(getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // Writes a file (and its folders) below the scratch folder.
    std::filesystem::path file(const std::string& relative, const std::string& bytes = "x") const {
        const std::filesystem::path at = path / relative;
        std::filesystem::create_directories(at.parent_path());
        std::ofstream(at, std::ios::binary) << bytes;
        return at;
    }
};
