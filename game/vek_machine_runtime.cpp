// The runtime's services behind the module's machine record.
#include "records/cart.h"
#include "machine/machine.h"
#include "game/vek_machine.h"
#include "runtime/game_adapter.h"
#include "runtime/mod_api.h"
#include "video_audio/ppu.h"
#include "video_audio/ppu_lines.h"
#include "runtime/present.h"

namespace {

const uint32_t* presented(int* width, int* height) {
    const PresentedFrame frame = present_frame(width, height);
    // A stride other than the width is not a picture the module can copy.
    return frame.stride == frame.width ? frame.pixels : nullptr;
}

const uint8_t* opaque_mask() {
    const BgOpaqueMask* mask = ppu_bg_opaque_mask();
    return mask ? mask->opaque : nullptr;
}

const uint8_t* cpu_ram() { return machine_cpu_ram(); }

// The size is written in both cases, 0 without a ROM, so a check of any offset against it fails.
const uint8_t* prg_rom(size_t* size) {
    *size = cart.prg_rom ? cart.prg_rom_size : 0;
    return cart.prg_rom;
}

// The slots are filled by position, so this order must follow the fields of VekMachine. Neighbours
// of one type, such as ppu_line_sprite_table and ppu_line_bg_table, could be swapped without a
// compile error.
const VekMachine runtime_machine = {
    presented,         ppu_line_mask,      ppu_line_sprite16, ppu_line_sprite_table, ppu_line_bg_table,
    ppu_line_scroll_x, ppu_line_scroll_y,  ppu_oam,           ppu_chr_peek,          ppu_nametable_peek,
    ppu_palette_rgb,   opaque_mask,        cyc_background_enable, cyc_background_to_rgb, cpu_ram,
    cyc_poke_ram,      prg_rom,            vek_pictures_composed,
};

}  // namespace

// The record is static, so the pointer stays valid for the whole run.
const VekMachine* vek_runtime_machine() { return &runtime_machine; }
