// Placing the files a run writes. Every output is checked before anything
// is opened: none may be the same file as an input or as another output,
// and each must be something its kind can be written to. Streamed outputs
// are then opened without blocking on a FIFO that nobody reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum class FileUseKind {
    input,      // only read
    stream,     // written as the run goes; a device or a pipe takes it as well
    picture,    // written whole, never read back; a device or a pipe takes it as well
    kept,       // written whole and read back by a later run: a regular file only
    kept_input, // read first, then rewritten whole (battery saves, merged logs)
};

struct FileUse {
    const char* option;  // "--hash-out", or a phrase such as "the cartridge image"
    const char* path;    // null when the option was not given
    FileUseKind kind;
    uint64_t read_cap = 0;  // for what is read: the most bytes it may hold (0 none)
};

// Prints the first refusal ("--hash-out s.txt: the same file as --input
// s.txt", "--wav-out out: is a directory", a file to read above its cap) on
// standard error and answers false; true when every file may be used as
// asked. A missing or unreadable input is left to its reader's message.
bool file_uses_check(const FileUse* uses, size_t count);

// Opens a streamed output for writing (a regular file is truncated). Null
// with a reason when it cannot be opened, including a FIFO with no reader.
FILE* output_open_stream(const char* path, char* reason, size_t reason_capacity);

// The diagnostic log an environment variable names, opened as a streamed
// output; null when the variable is unset or empty, or (with one line on
// standard error naming the variable) when the file cannot be opened.
FILE* output_open_env_log(const char* variable);

// Makes path as a new file and opens it for writing: never through a link
// and never over anything already there (O_CREAT|O_EXCL|O_NOFOLLOW), so a
// name guessed and planted in a shared folder cannot redirect the write.
FILE* output_create_new(const char* path);
// True when files may be made by name in folder without another user
// planting links or files there first: it is ours, and nobody else may
// write to it unless it is sticky. Otherwise false with the reason.
bool folder_is_private(const char* folder, char* reason, size_t capacity);

// What an existing file must be for a program-chosen write (a save slot, a
// thumbnail, the quick state, a QA client's path) to replace it: its first
// bytes, and its exact size when the kind has one.
struct FileKind {
    const char* what;   // "a save state"
    const char* magic;  // null: any first bytes
    size_t magic_length;
    uint64_t size;      // 0: any size
};

// True when nothing is at path, or a regular file (through any links) of
// the kind. Otherwise false with "PATH exists and is not WHAT: it was not
// replaced" in error: a link planted where a slot would be, pointing at the
// cartridge image, is never followed by the write. A dangling link counts
// as something else, as the write would create the file it names.
bool file_may_replace(const char* path, const FileKind& kind, char* error, size_t capacity);
