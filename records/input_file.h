// Opening the files the runtime reads. An input is opened without blocking
// (a FIFO with no writer would otherwise hang the open), must be a regular
// file, and is refused above a size cap chosen per kind of input, so a
// directory, a device or a huge sparse file is a clear error instead of a
// hang or an allocation of the whole size. Depends on the C library alone,
// so the core can use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Caps well beyond any file this program writes or a user would write by
// hand: an NES 2.0 header can declare about 92 MiB of PRG and CHR, a save
// state of the largest board with every mod state is a few MiB, and an
// input script of a whole day of play at one line per frame stays below
// 64 MiB.
constexpr uint64_t image_file_cap = 128ull << 20;
constexpr uint64_t state_file_cap = 64ull << 20;
constexpr uint64_t script_file_cap = 64ull << 20;
constexpr uint64_t log_file_cap = 256ull << 20;  // --miss-log and --capture-log, merged across runs
// config.ini and the other settings files beside the program: hand-edited
// text, kept whole with the user's own lines and comments.
constexpr uint64_t settings_file_cap = 64ull << 20;

struct InputProblem {
    bool missing = false;  // the path names nothing (not an error for files made later)
    char reason[160] = "";
};

// The file's kind as a noun phrase ("a directory", "a FIFO") for the mode of
// something that is not a regular file.
const char* file_kind_name(unsigned mode);

// Opens path for reading. Null, with the reason, when it cannot be opened,
// is not a regular file, or holds more than cap bytes; size gets its length.
FILE* input_open(const char* path, uint64_t cap, InputProblem& problem, uint64_t* size = nullptr);
// The whole file through input_open; false (out empty) on any failure.
bool input_read_all(const char* path, uint64_t cap, std::vector<uint8_t>& out, InputProblem& problem);

enum class LineRead { line, end, too_long };
// The next line without its line end ("\n", "\r\n"). A line longer than
// limit characters is consumed to its end and answered too_long.
LineRead input_read_line(FILE* file, std::string& line, size_t limit);
