/*
 * Plays one channel at each step directly out of sound RAM: its phase is advanced, written back to
 * its registers, and used to pick a 4-bit sample. The voice's references let the divider, channel
 * and output live with the caller between cycles.
 */
#include "cartridge/namco163_sound.h"

namespace {

constexpr unsigned channel_base = 0x40;

uint32_t read24(const uint8_t* r, unsigned low, unsigned mid, unsigned high, uint32_t high_mask) {
    return r[low] | r[mid] << 8 | (r[high] & high_mask) << 16;
}

}  // namespace

unsigned namco163_active_channels(const uint8_t* ram) { return ((ram[0x7F] >> 4) & 7) + 1; }

void namco163_sound_cycle(uint8_t* ram, const Namco163Voice& voice) {
    if (++voice.divider < 15) return;
    voice.divider = 0;
    const unsigned n = voice.channel & 7;
    uint8_t* c = ram + channel_base + 8 * n;
    const uint32_t frequency = read24(c, 0, 2, 4, 0x03);
    // The count is 4 to 256 samples, so the modulo never divides by zero; c[4] = 0xF0 gives 16
    // samples, above 16 fraction bits.
    const uint32_t length = (256u - (c[4] & 0xFC)) << 16;
    const uint32_t phase = (read24(c, 1, 3, 5, 0xFF) + frequency) % length;
    c[1] = uint8_t(phase);
    c[3] = uint8_t(phase >> 8);
    c[5] = uint8_t(phase >> 16);
    const unsigned index = ((phase >> 16) + c[6]) & 0xFF;  // wraps inside the 256 samples
    const int nibble = (ram[index >> 1] >> (4 * (index & 1))) & 0x0F;
    voice.output = int16_t((nibble - 8) * (c[7] & 0x0F));
    const int next = int(n) - 1;
    // With 3 active channels the order is 7, 6, 5, then 7 again.
    voice.channel = uint8_t(next < int(8 - namco163_active_channels(ram)) ? 7 : next);
}

uint32_t namco163_sound_steady_cycles(uint8_t divider) {
    // Up to the cycle that brings the divider to 15 the chip only counts.
    return divider < 14 ? 14u - divider : 0u;
}

uint8_t& namco163_port_byte(uint8_t* ram, uint8_t& address, bool auto_increment) {
    uint8_t& byte = ram[address & 0x7F];
    if (auto_increment && address < 127) address += 1;
    return byte;
}
