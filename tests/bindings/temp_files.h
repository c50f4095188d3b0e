// A scratch folder per test and whole-file helpers for the file tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

// A folder named after the running test, created empty and deleted with the object. It must be
// constructed inside a test, since the name comes from current_test_info.
class TempFolder {
public:
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Parameterized tests have slashes in their names, which would otherwise create nested
        // folders.
        for (char& c : name)
            if (c == '/') c = '_';
        // The process id keeps test programs running at the same time apart.
        dir_ = std::filesystem::temp_directory_path() / ("icebrand_bindings_" + std::to_string(::getpid())) / name;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~TempFolder() { std::filesystem::remove_all(dir_); }
    std::string path(const std::string& file) const { return (dir_ / file).string(); }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

// Binary mode keeps line endings exact for byte comparisons. A missing file reads as an empty
// string.
inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline bool file_exists(const std::string& path) { return std::filesystem::exists(path); }
