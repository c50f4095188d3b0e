// The "CYCFRAME" frame log: the magic, a u32 version 2, then per logged
// frame a 36-byte header and the machine's memories and picture, for
// comparing runs frame by frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "runtime/runtime_options.h"

constexpr size_t frame_log_record_header_size = 36;
constexpr uint32_t frame_log_version = 2;
constexpr uint32_t frame_log_picture_bytes = 256 * 240 * 2;

void frame_log_write_record(FILE* file, uint32_t frame_index);

// Takes the open file and writes the magic and version. In mesen mode the
// record is taken when the PPU starts line 240 (the frame runner's mid-frame
// hook), otherwise after the frame.
void frame_log_begin(FILE* file, FrameRange range, bool mesen_mode);
void frame_log_set_frame(int64_t frame_index);    // the frame about to run
void frame_log_after_frame(int64_t frame_index);  // vblank mode
void frame_log_mark_hook();
// Closes the file; false when a write failed.
bool frame_log_end();
