// The audio of a headless run as a WAV file: a 44-byte header, then signed
// 16-bit little-endian mono samples. The header is written with no samples
// at the start and again with the total at the end; a pipe, which cannot be
// sought back to, gets a single header stating the largest length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t wav_header_size = 44;
// Seeks to the start, writes the header, seeks back to the end.
void wav_write_header(FILE* file, int sample_rate, int sample_count);

// The 44 header bytes for the given sample count.
void wav_header_bytes(uint8_t (&header)[wav_header_size], int sample_rate, int sample_count);

struct WavOutput {
    FILE* file;
    int sample_rate;
    int64_t samples;
    bool seekable;  // false for a pipe
};
// Takes the open file over and writes its first header.
void wav_output_begin(WavOutput& wav, FILE* file, int sample_rate);
// Every sample the machine holds, in blocks of up to 4096, each through the
// game's audio filter.
void wav_output_drain(WavOutput& wav);
// Rewrites the header with the total and closes; false when a write failed.
bool wav_output_close(WavOutput& wav);
