// The audio of a headless run as a WAV file: a 44-byte header, then signed
// 16-bit little-endian mono samples. The header is written with no samples
// at the start and again with the total at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t wav_header_size = 44;
// Seeks to the start, writes the header, seeks back to the end.
void wav_write_header(FILE* file, int sample_rate, int sample_count);

struct WavOutput {
    FILE* file;
    int sample_rate;
    int64_t samples;
};
// False when the file cannot be created.
bool wav_output_open(WavOutput& wav, const char* path, int sample_rate);
// Every sample the machine holds, in blocks of up to 4096, each through the
// game's audio filter.
void wav_output_drain(WavOutput& wav);
// Rewrites the header with the total and closes; false when a write failed.
bool wav_output_close(WavOutput& wav);
