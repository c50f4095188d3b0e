// The few services of the machine the game module reads: the presented
// picture, the PPU's per-line records and memories, the background layer,
// CPU RAM, the cartridge's PRG ROM and whether the run composes pictures. The module reaches the machine only
// through this record, so its tests run it on a machine of their own.
#pragma once

#include <cstddef>
#include <cstdint>

struct VekMachine {
    // The presented picture, stride = width; the module accepts only 256 x 240.
    const uint32_t* (*present_frame)(int* width, int* height);
    uint8_t (*line_mask)(int line);
    int (*line_sprite16)(int line);
    uint16_t (*line_sprite_table)(int line);
    uint16_t (*line_bg_table)(int line);
    unsigned (*line_scroll_x)(int line);  // 0..511
    unsigned (*line_scroll_y)(int line);  // 0..479
    const uint8_t* (*oam)();              // 256 bytes
    uint8_t (*chr_peek)(uint16_t address);
    uint8_t (*nametable_peek)(uint16_t address);
    uint32_t (*palette_rgb)(unsigned index);  // 0xFFRRGGBB
    const uint8_t* (*bg_opaque_mask)();      // 256 x 240, 1 = opaque
    void (*background_enable)(bool on);
    bool (*background_to_rgb)(uint32_t* out);  // 256 x 240; false when none
    const uint8_t* (*cpu_ram)();               // 2 KB, or null
    bool (*poke_ram)(uint16_t address, uint8_t value);
    const uint8_t* (*prg)(size_t* size);       // PRG ROM, or null
    // Whether the run composes the game's pictures; an empty slot answers yes.
    bool (*pictures_composed)();
};

// The machine the module reads; the game build installs the runtime's.
const VekMachine* vek_machine();
void vek_use_machine(const VekMachine* machine);
// The runtime's own services behind the record.
const VekMachine* vek_runtime_machine();

// PRG byte at offset, 0 outside the image.
uint8_t vek_prg_byte(size_t offset);
bool vek_prg_has(size_t offset);
// CPU RAM byte ($0000-$07FF), 0 before the machine exists.
uint8_t vek_ram_byte(uint16_t address);
