/*
 * Writes a binary log of the machine's state, one record for each frame within a range.
 * frame_log_begin stores the file in the single frame_log state and writes the file start; after
 * that either frame_log_after_frame or, in mesen mode, the mid-frame hook calls
 * frame_log_write_record. The hook takes no argument, so frame_log_set_frame must name the frame
 * before it runs. frame_log_end closes the file and removes the hook.
 */
#include "runtime/frame_log.h"

#include <cstring>

#include "cartridge/cart_access.h"
#include "cartridge/fds_audio.h"
#include "cartridge/fds_disk.h"
#include "core/frame_runner.h"
#include "machine/machine.h"

namespace {

struct FrameLog {
    FILE* file;
    FrameRange range;
    bool mesen_mode;
    int64_t running_frame;
};

FrameLog frame_log = {nullptr, {}, false, 0};

void put_u32(uint8_t* at, uint32_t value) {
    // Low byte first whatever the host's byte order: version 2 becomes 02 00 00 00.
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

bool in_range(int64_t frame) {
    // A negative last leaves the range open: first 10 with last -1 takes in every frame from 10
    // on.
    return frame >= frame_log.range.first && (frame_log.range.last < 0 || frame <= frame_log.range.last);
}

}  // namespace

void frame_log_write_record(FILE* file, uint32_t frame_index) {
    size_t ciram_size = 0, prg_ram_size = 0, chr_ram_size = 0;
    const uint8_t* ciram = machine_ciram(ciram_size);
    const uint8_t* prg_ram = cart_prg_ram(prg_ram_size);
    const uint8_t* chr_ram = cart_chr_ram(chr_ram_size);
    // The sizes in the header must match the bytes written below, so a missing block counts as
    // zero.
    if (!prg_ram) prg_ram_size = 0;
    if (!chr_ram) chr_ram_size = 0;
    uint8_t header[frame_log_record_header_size];
    put_u32(header, frame_index);
    const uint64_t cycles = machine_cycles();
    put_u32(header + 4, uint32_t(cycles));
    put_u32(header + 8, uint32_t(cycles >> 32));
    put_u32(header + 12, 2048);
    put_u32(header + 16, uint32_t(ciram_size));
    put_u32(header + 20, uint32_t(prg_ram_size));
    put_u32(header + 24, uint32_t(chr_ram_size));
    put_u32(header + 28, frame_log_picture_bytes);
    const bool disk_program = fds_is_loaded();
    put_u32(header + 32, disk_program ? uint32_t(fds_audio_debug_size) : 0);
    std::fwrite(header, 1, sizeof header, file);
    std::fwrite(machine_palette_ram(), 1, 32, file);
    std::fwrite(machine_oam(), 1, 256, file);
    std::fwrite(machine_cpu_ram(), 1, 2048, file);
    std::fwrite(ciram, 1, ciram_size, file);
    if (prg_ram_size) std::fwrite(prg_ram, 1, prg_ram_size, file);
    if (chr_ram_size) std::fwrite(chr_ram, 1, chr_ram_size, file);
    const uint16_t* pixels = machine_frame_indices();
    uint8_t row[256 * 2];
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Each pixel is split into low and high byte, so the 512-byte row is the same on every
            // host.
            row[2 * x] = uint8_t(pixels[y * 256 + x]);
            row[2 * x + 1] = uint8_t(pixels[y * 256 + x] >> 8);
        }
        std::fwrite(row, 1, sizeof row, file);
    }
    if (disk_program) {
        uint8_t disk_audio[fds_audio_debug_size];
        std::fwrite(disk_audio, 1, fds_audio_debug_state(disk_audio), file);
    }
}

void frame_log_begin(FILE* file, FrameRange range, bool mesen_mode) {
    frame_log = {file, range, mesen_mode, 0};
    uint8_t start[12];
    std::memcpy(start, "CYCFRAME", 8);
    put_u32(start + 8, frame_log_version);
    std::fwrite(start, 1, sizeof start, file);
    if (mesen_mode) {
        mark_line = 240;
        mid_frame_callback = frame_log_mark_hook;
    }
}

void frame_log_set_frame(int64_t frame_index) { frame_log.running_frame = frame_index; }

void frame_log_after_frame(int64_t frame_index) {
    // In mesen mode the record is left to the mid-frame hook, or the frame would be logged twice.
    if (frame_log.file && !frame_log.mesen_mode && in_range(frame_index))
        frame_log_write_record(frame_log.file, uint32_t(frame_index));
}

void frame_log_mark_hook() {
    if (frame_log.file && in_range(frame_log.running_frame))
        frame_log_write_record(frame_log.file, uint32_t(frame_log.running_frame));
}

bool frame_log_end() {
    if (!frame_log.file) return true;
    // The error flag has to be read while the stream is still open; fclose then flushes what is
    // buffered and can fail by itself, so both results count.
    const bool ok = !std::ferror(frame_log.file);
    const bool closed = std::fclose(frame_log.file) == 0;
    if (frame_log.mesen_mode) {
        mid_frame_callback = nullptr;
        mark_line = -1;
    }
    frame_log.file = nullptr;
    return ok && closed;
}
