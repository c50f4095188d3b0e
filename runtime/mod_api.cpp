/*
 * Lets code beside the emulated machine read and change its memory, ROM image, registers and
 * background layer. Each write goes through checks first, then tells whatever depends on the old
 * bytes: the code watch for RAM, the PPU's fast state for CHR and name tables, and the
 * code_patched or fetch_real_rom flag for PRG ROM. The isolation flags are shared with the
 * isolated-call scope and block the CHR, name-table and ROM writers while it is open. The
 * background layer travels through the save-state registry as a blob that is checked before it is
 * loaded.
 */
#include "runtime/mod_api.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cartridge/board.h"
#include "core/bus.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "core/native_dispatch.h"
#include "machine/machine.h"
#include "records/cart.h"
#include "runtime/mod_states.h"
#include "video_audio/apu.h"
#include "video_audio/palette.h"
#include "video_audio/ppu.h"

uint8_t in_isolation;
uint8_t isolation_allows_hooks;

namespace {

ModReturnObserver return_observer;
bool background_registered;

void return_observer_wrapper() {
    // The bus hook stays installed during an isolated scope, so the permission has to be tested on
    // each return.
    if (in_isolation && !isolation_allows_hooks) return;
    if (return_observer) return_observer();
}

// Writes one byte of RAM, telling the code watch first when the byte is
// watched and changes.
void store_watched(uint8_t& byte, uint32_t watch_offset, uint8_t value) {
    // An offset at or past the map size means the byte has no watch entry. The watch is told
    // before the store, while the old byte is still in place.
    if (watch_offset < uint32_t(bus_watch_map_size) && bus_watch_map[watch_offset] && byte != value)
        bus_code_watch(watch_offset, value);
    byte = value;
}

// Blob layout: these four bytes, four colour bytes, then one 16-bit pixel per screen position, low
// byte first. A pixel of 0x01FF is stored as FF 01.
constexpr char background_magic[4] = {'B', 'G', '0', '1'};

// The blob's checks, shared by the load and validate callbacks.
bool background_blob_ok(const uint8_t* data, uint32_t size) {
    if (!data || size != background_blob_size || std::memcmp(data, background_magic, 4) != 0) return false;
    for (int i = 0; i < 4; ++i)
        if (data[4 + i] > 63) return false;
    for (uint32_t i = 0; i < uint32_t(ppu_screen_pixels); ++i) {
        const uint16_t pixel = uint16_t(data[8 + 2 * i] | data[9 + 2 * i] << 8);
        if (pixel > 511) return false;
    }
    return true;
}

uint32_t background_save(uint8_t* buffer, uint32_t capacity) {
    // A layer that is off saves nothing; background_load takes a size of zero as a state without a
    // picture.
    if (!cyc_background.enabled) return 0;
    if (capacity < background_blob_size) return 0xFFFFFFFFu;  // more than any capacity: the save fails
    std::memcpy(buffer, background_magic, 4);
    std::memcpy(buffer + 4, cyc_background.colour, 4);
    for (uint32_t i = 0; i < uint32_t(ppu_screen_pixels); ++i) {
        buffer[8 + 2 * i] = uint8_t(cyc_background.pixels[i]);
        buffer[9 + 2 * i] = uint8_t(cyc_background.pixels[i] >> 8);
    }
    return background_blob_size;
}

bool background_load(const uint8_t* data, uint32_t size) {
    // With the layer off, the data is accepted unread, so a state that contains a picture still
    // loads.
    if (!cyc_background.enabled) return true;
    if (size == 0) {
        // The pixels stay in memory, but clearing this flag makes cyc_background_to_rgb refuse
        // them.
        cyc_background.complete = 0;
        return true;
    }
    // The check comes before the first copy, so a bad blob leaves the current layer as it was.
    if (!background_blob_ok(data, size)) return false;
    std::memcpy(cyc_background.colour, data + 4, 4);
    for (uint32_t i = 0; i < uint32_t(ppu_screen_pixels); ++i)
        cyc_background.pixels[i] = uint16_t(data[8 + 2 * i] | data[9 + 2 * i] << 8);
    cyc_background.complete = 1;
    return true;
}

bool background_validate(const uint8_t* data, uint32_t size) {
    return !cyc_background.enabled || size == 0 || background_blob_ok(data, size);
}

}  // namespace

void cyc_set_return_observer(ModReturnObserver fn) {
    return_observer = fn;
    // The bus gets the wrapper instead of fn, or null when there is no observer, so a test of
    // bus_return_hook shows whether one is set.
    bus_return_hook = fn ? return_observer_wrapper : nullptr;
}

void cyc_set_ram_read_hook(RamReadHook fn) { bus_ram_read_hook = fn; }

uint8_t cyc_peek(uint16_t address) {
    uint8_t value = 0;
    // A result of 0 can be a real byte or a refused read; cyc_peek_checked tells the two apart.
    return bus_peek(address, value) ? value : 0;
}

bool cyc_peek_checked(uint16_t address, uint8_t& value) { return bus_peek(address, value); }

bool cyc_poke_ram(uint16_t address, uint8_t value) {
    if (address < 0x2000) {
        // The 2 KB of RAM repeats up to $1FFF, so $0805 and $0005 reach the same byte and the same
        // watch entry.
        const uint32_t offset = address & 0x7FFu;
        store_watched(clock_bus.hw.ram[offset], offset, value);
        return true;
    }
    if (cart.board == board_fds) {
        if (address < 0x6000 || address >= 0xE000) return false;
        const uint32_t offset = address - 0x6000u;
        // Watch entries for work RAM follow the 2048 entries for CPU RAM, hence the added 2048.
        store_watched(cart.prg_ram[offset], 2048 + offset, value);
        return true;
    }
    // The size test also keeps the modulo below from dividing by zero.
    if (address < 0x6000 || address >= 0x8000 || !cart.regs.wram_enabled || cart.prg_ram_size == 0) return false;
    // With a window of 0x2000 and 32 KB of RAM, $6123 gives offset 0x2123 and watch entry 0x2923.
    // The last modulo keeps the offset inside the array.
    const uint32_t offset = ((address & 0x1FFFu) + cart.prg_ram_window) % cart.prg_ram_size % prg_ram_capacity;
    // Only the first 32 KB of work RAM has watch entries.
    store_watched(cart.prg_ram[offset], offset <= 0x7FFF ? 2048 + offset : uint32_t(bus_watch_map_size), value);
    return true;
}

uint32_t cyc_chr_buffer_size() {
    const uint32_t rom_allocation = cart.chr_pages_1k << 10;
    const uint32_t ram_end = cart.chr_ram_offset + cart.chr_ram_size;
    // CHR RAM may end before or after the ROM allocation, so the larger end is taken as the buffer
    // size.
    return rom_allocation > ram_end ? rom_allocation : ram_end;
}

bool cyc_chr_poke(uint16_t ppu_address, uint8_t value) {
    if (ppu_address > 0x1FFF || in_isolation || !cart.chr) return false;
    const unsigned slot = ppu_address >> 10;
    if (!cart.chr_slot_writable[slot]) return false;
    uint32_t offset;
    if (cart.board == board_mmc5) {
        offset = board_mmc5_chr_offset(ppu_address);
    } else {
        // The slot's base supplies the high bits and the address the low ten: $1234 uses slot 4
        // and adds 0x234. This relies on bases being multiples of 1 KB.
        offset = cart.chr_map[slot] | (ppu_address & 0x3FFu);
        if (cart.chr_is_ram && cart.chr_size) offset %= cart.chr_size;
    }
    if (offset >= cyc_chr_buffer_size()) return false;
    cart.chr[offset] = value;
    // State the PPU derived from the old byte must not outlive it.
    ppu_reset_fast_state();
    return true;
}

bool cyc_nametable_write(uint32_t offset, const uint8_t* bytes, size_t length) {
    if (in_isolation || !bytes) return false;
    size_t size = 0;
    uint8_t* ciram = machine_ciram(size);
    // Subtracting from size after the first test avoids an overflow that offset + length could
    // have.
    if (offset > size || length > size - offset) return false;
    if (length == 0) return true;
    std::memcpy(ciram + offset, bytes, length);
    ppu_reset_fast_state();
    return true;
}

namespace {
bool has_rom_image() { return cart.board != 20 && cart.prg_rom && cart.header.prg_rom_size; }
size_t rom_image_size() { return size_t(cart.header.prg_rom_size) + cart.header.chr_rom_size; }
}  // namespace

size_t cyc_rom_read(uint8_t* buffer, size_t capacity) {
    if (!has_rom_image()) return 0;
    const size_t size = rom_image_size();
    // The size is returned even when nothing is copied, so a caller can pass a null buffer to
    // learn how much to allocate.
    if (buffer && capacity >= size) {
        std::memcpy(buffer, cart.prg_rom, cart.header.prg_rom_size);
        if (cart.header.chr_rom_size)
            std::memcpy(buffer + cart.header.prg_rom_size, cart.chr, cart.header.chr_rom_size);
    }
    return size;
}

uint8_t* cyc_rom_writable(size_t& size) {
    size = 0;
    if (in_isolation || !has_rom_image()) return nullptr;
    // Set when the pointer is handed out, because later writes through it cannot be seen from
    // here.
    code_patched = 1;
    size = cart.header.prg_rom_size;
    return cart.prg_rom;
}

namespace {

bool image_fits(const uint8_t* image, size_t size) {
    return !in_isolation && image && has_rom_image() && size == rom_image_size() &&
           !(cart.header.chr_rom_size && !cart.chr);
}

void copy_chr_part(const uint8_t* image) {
    const uint32_t chr_size = cart.header.chr_rom_size;
    if (!chr_size) return;
    std::memcpy(cart.chr, image + cart.header.prg_rom_size, chr_size);
    ppu_reset_fast_state();
}

}  // namespace

bool cyc_rom_replace(const uint8_t* image, size_t size) {
    if (!image_fits(image, size)) return false;
    const uint32_t prg_size = cart.header.prg_rom_size;
    // An image that differs only in CHR leaves code_patched alone, so translated code stays in
    // use.
    if (std::memcmp(cart.prg_rom, image, prg_size) != 0) {
        std::memcpy(cart.prg_rom, image, prg_size);
        code_patched = 1;
    }
    copy_chr_part(image);
    return true;
}

bool cyc_rom_apply_data(const uint8_t* image, size_t size) {
    if (!image_fits(image, size)) return false;
    const uint32_t prg_size = cart.header.prg_rom_size;
    bool changed = false;
    // The whole PRG part is scanned before anything is written, so a refusal leaves both ROM parts
    // unchanged.
    for (uint32_t offset = 0; offset < prg_size; ++offset) {
        if (cart.prg_rom[offset] == image[offset]) continue;
        if (native_is_translated_byte(offset)) return false;
        changed = true;
    }
    if (changed) {
        // Translated code keeps running; its fetches go to the ROM again so
        // that no byte it holds can stand in for a changed one.
        std::memcpy(cart.prg_rom, image, prg_size);
        fetch_real_rom = 1;
    }
    copy_chr_part(image);
    return true;
}

void cyc_set_channel_mask(uint8_t mask) { apu_set_channel_mask(mask); }

void cyc_get_cpu_regs(ModCpuRegs& out) {
    out = {cpu.a, cpu.x, cpu.y, cpu.s, cpu_pack_p(false), 0, cpu.pc};
}

void cyc_set_cpu_regs(const ModCpuRegs& regs) {
    cpu.a = regs.a;
    cpu.x = regs.x;
    cpu.y = regs.y;
    cpu.s = regs.s;
    cpu_unpack_p(regs.p);
}

void cyc_background_enable(bool on) {
    // Registration happens once and is kept when the layer is switched off; the callbacks test
    // enabled themselves.
    if (on && !background_registered) {
        if (!mod_state_register(background_state_name, background_save, background_load) ||
            !mod_state_set_validate(background_state_name, background_validate)) {
            std::fputs("[cyc presentation] cannot register background state\n", stderr);
            std::abort();
        }
        background_registered = true;
    }
    // This also runs when the layer is already on, so enabling it again drops the recorded
    // picture.
    std::memset(&cyc_background, 0, sizeof cyc_background);
    cyc_background.enabled = on;
}

bool cyc_background_to_rgb(uint32_t* out) {
    if (!cyc_background.enabled || !cyc_background.complete || !out) return false;
    for (int i = 0; i < ppu_screen_pixels; ++i) out[i] = palette_rgb(cyc_background.pixels[i]);
    return true;
}
