/*
 * Streams the machine's audio into a WAV file in three steps: begin writes a provisional header,
 * drain appends the samples waiting in the machine, and close puts the real length into the
 * header. WavOutput carries the file and the running sample count between them. A null file marks
 * an output that is not in use, for which drain and close do nothing.
 */
#include "runtime/wav_output.h"

#include <cstdint>
#include <cstring>

#include "machine/machine.h"
#include "runtime/game_adapter.h"

namespace {

constexpr int drain_block = 4096;
// The RIFF size, 36 plus two bytes per sample, must fit 32 bits. This gives 2147483629 samples,
// which also fits an int.
constexpr int64_t wav_largest_count = (int64_t(UINT32_MAX) - 36) / 2;

// Byte by byte, so the file is little-endian on any host.
void put_u32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

void put_u16(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

}  // namespace

void wav_header_bytes(uint8_t (&header)[wav_header_size], int sample_rate, int sample_count) {
    const uint8_t start[16] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    std::memcpy(header, start, sizeof start);
    const uint32_t data_bytes = 2u * uint32_t(sample_count);
    // The RIFF size leaves out the first 8 of the 44 header bytes, hence 36 plus the data.
    put_u32(header + 4, 36 + data_bytes);
    put_u32(header + 16, 16);
    put_u16(header + 20, 1);  // PCM
    put_u16(header + 22, 1);  // one channel
    put_u32(header + 24, uint32_t(sample_rate));
    // Bytes per second: 48000 Hz at two bytes a sample gives 96000.
    put_u32(header + 28, 2u * uint32_t(sample_rate));
    put_u16(header + 32, 2);
    put_u16(header + 34, 16);
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    put_u32(header + 40, data_bytes);
}

void wav_write_header(FILE* file, int sample_rate, int sample_count) {
    uint8_t header[wav_header_size];
    wav_header_bytes(header, sample_rate, sample_count);
    std::fseek(file, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof header, file);
    // Back to the end, so that samples written next are appended.
    std::fseek(file, 0, SEEK_END);
}

void wav_output_begin(WavOutput& wav, FILE* file, int sample_rate) {
    // A pipe cannot be sought back to: it gets one header, stating the
    // largest length, which players read as "until the stream ends".
    const bool seekable = std::fseek(file, 0, SEEK_CUR) == 0;
    wav = {file, sample_rate, 0, seekable};
    if (seekable) {
        wav_write_header(file, sample_rate, 0);
    } else {
        uint8_t header[wav_header_size];
        wav_header_bytes(header, sample_rate, wav_largest_count);
        std::fwrite(header, 1, sizeof header, file);
    }
}

void wav_output_drain(WavOutput& wav) {
    if (!wav.file) return;
    int16_t block[drain_block];
    for (;;) {
        const int count = machine_audio_read(block, drain_block);
        if (count <= 0) break;
        // Filters the block in place before it is converted to bytes.
        vek_filter_audio(block, count);
        uint8_t bytes[2 * drain_block];
        for (int i = 0; i < count; ++i) put_u16(bytes + 2 * i, uint16_t(block[i]));
        std::fwrite(bytes, 2, size_t(count), wav.file);
        wav.samples += count;
    }
}

bool wav_output_close(WavOutput& wav) {
    if (!wav.file) return true;
    // The header's sizes are 32-bit; a run of more than 12 hours states the
    // largest count that fits.
    const int count = int(wav.samples < wav_largest_count ? wav.samples : wav_largest_count);
    if (wav.seekable) wav_write_header(wav.file, wav.sample_rate, count);
    // The error flag gathers failures from all earlier writes and must be read before fclose ends
    // the stream. fclose can still fail itself when it flushes the last bytes.
    const bool ok = !std::ferror(wav.file);
    const bool closed = std::fclose(wav.file) == 0;
    wav.file = nullptr;
    return ok && closed;
}
