#include "runtime/wav_output.h"

#include <cstdint>

#include "cartridge/machine.h"
#include "runtime/game_adapter.h"

namespace {

constexpr int drain_block = 4096;

void put_u32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

void put_u16(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

}  // namespace

void wav_write_header(FILE* file, int sample_rate, int sample_count) {
    uint8_t header[wav_header_size] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    const uint32_t data_bytes = 2u * uint32_t(sample_count);
    put_u32(header + 4, 36 + data_bytes);
    put_u32(header + 16, 16);
    put_u16(header + 20, 1);  // PCM
    put_u16(header + 22, 1);  // one channel
    put_u32(header + 24, uint32_t(sample_rate));
    put_u32(header + 28, 2u * uint32_t(sample_rate));
    put_u16(header + 32, 2);
    put_u16(header + 34, 16);
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    put_u32(header + 40, data_bytes);
    std::fseek(file, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof header, file);
    std::fseek(file, 0, SEEK_END);
}

bool wav_output_open(WavOutput& wav, const char* path, int sample_rate) {
    wav = {std::fopen(path, "wb"), sample_rate, 0};
    if (!wav.file) return false;
    wav_write_header(wav.file, sample_rate, 0);
    return true;
}

void wav_output_drain(WavOutput& wav) {
    if (!wav.file) return;
    int16_t block[drain_block];
    for (;;) {
        const int count = machine_audio_read(block, drain_block);
        if (count <= 0) break;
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
    constexpr int64_t limit = (int64_t(UINT32_MAX) - 36) / 2;
    const int count = int(wav.samples < limit ? wav.samples : limit);
    wav_write_header(wav.file, wav.sample_rate, count);
    const bool ok = !std::ferror(wav.file);
    const bool closed = std::fclose(wav.file) == 0;
    wav.file = nullptr;
    return ok && closed;
}
