// The capture log: the code the interpreter ran from RAM because no RAM view
// covered it, in a form from which a later build can compile views: every
// distinct instruction seen at each address with its count, 1 KB images of
// the memory around the code with the pcs entered in them, and the stores
// that changed bytes views rely on ("volatile" stores). `--capture-log FILE`
// turns it on; at the end of the run the file's previous content is merged
// with this run's and the file is rewritten, so the log accumulates.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

constexpr uint32_t capture_chunk_count = 34;        // 1 KB chunks of the capture space
constexpr uint32_t capture_image_bytes = 1026;      // the chunk and the two bytes after it
constexpr uint32_t capture_max_images = 256;        // per chunk
constexpr uint32_t capture_max_variants = 32768;    // per address

// Turns the log on once (false when its table cannot be allocated).
bool ramview_capture_enable();
bool ramview_capture_is_on();

// Called by the interpreter step for every instruction it runs outside ROM
// and outside $2000-$5FFF.
void capture_note(uint16_t pc);

// The adders (also used by the merge; the volatile one by the RAM views'
// store watch). index and chunk are capture-space numbers.
void capture_add_insn(uint32_t index, const uint8_t* bytes, int length, uint32_t count);
void capture_add_snapshot(uint32_t chunk, uint16_t pc, const uint8_t* image, const uint8_t* bytes, int length,
                          uint32_t count);
void capture_add_volatile(uint16_t address, uint8_t value, uint32_t image_hash, uint32_t count);

// Characters a line may hold: the longest this log writes (a code line
// naming all 1024 entry points) is about 5 KB.
constexpr size_t capture_line_limit = 64 * 1024;
// One line without its line feed (carriage returns dropped); a line longer
// than the limit reads as empty. False at the end of the file when nothing
// was read.
bool capture_read_line(FILE* file, std::string& line);
// Reads an existing log into the tables; a missing file merges nothing, and
// neither does anything but a regular file of at most log_file_cap bytes.
void capture_merge_file(const char* path);
// The whole log as text, as it would be written now.
std::string capture_log_text(const char* program_name);
// Merges the file at path, then replaces it (atomically) with the tables:
// the number of instruction variants written, or -1 when the log is off or
// the file cannot be written.
long ramview_capture_write(const char* path, const char* program_name);

// Captures refused for want of room.
uint32_t capture_dropped();
// Drops everything captured (tests; the log otherwise lives for the process).
void capture_clear();
