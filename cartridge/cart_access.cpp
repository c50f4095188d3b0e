/*
 * Hands out the loaded cartridge's RAM areas and a hash of its PRG ROM. The hash is kept between
 * calls under the flag cart_prg_hash_cached, which cart_install_buffers clears for a new
 * cartridge.
 */
#include "cartridge/cart_access.h"

#include "records/byte_hash.h"
#include "records/cart.h"
#include "records/frame_signals.h"

namespace {

uint32_t prg_hash_value;

}  // namespace

uint8_t* cart_prg_ram(size_t& size) {
    size = cart.prg_ram_size;
    return size ? cart.prg_ram : nullptr;
}

uint8_t* cart_chr_ram(size_t& size) {
    // A null cart.chr forces the size to 0, so the offset is not added to a null pointer.
    size = cart.chr ? cart.chr_ram_size : 0;
    return size ? cart.chr + cart.chr_ram_offset : nullptr;
}

uint32_t cart_prg_hash() {
    if (cart_prg_hash_cached && !code_patched) return prg_hash_value;
    const uint32_t hash = cart.prg_rom ? fnv1a32(cart.prg_rom, cart.prg_rom_size) : fnv1a32_offset;
    // A ROM patched at run time can change again: hash it afresh every time.
    if (!code_patched) {
        prg_hash_value = hash;
        cart_prg_hash_cached = 1;
    }
    return hash;
}

bool cart_header_pal() { return cart.header.is_nes2 && cart.header.timing == 1; }
