// Stand-ins for the PPU's records and accessors that the presentation reads,
// until the picture processor lands on this branch (then this file goes).
#include "cartridge/cart.h"
#include "video_audio/present_sources.h"

PpuState ppu;
PpuPixelBuffer ppu_picture;
PpuLineRecord ppu_lines[ppu_screen_height];
PaletteRgbTable palette_rgb_table;

uint8_t ppu_chr_peek(uint16_t address) {
    if (!cart.chr) return 0;
    const uint32_t offset = cart.chr_map[(address >> 10) & 7] | (address & 0x3FFu);
    return offset < cart.chr_size ? cart.chr[offset] : 0;
}

const uint32_t* machine_frame_rgb() {
    static uint32_t rgb[ppu_screen_pixels];
    for (int i = 0; i < ppu_screen_pixels; ++i) rgb[i] = palette_rgb_table.rgb[ppu_picture.pixels[i] & 0x1FF];
    return rgb;
}
