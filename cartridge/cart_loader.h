// Loading a cartridge image (iNES / NES 2.0) into the one cartridge record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cartridge/fds_disk.h"
#include "records/cart.h"

// Decodes the 16-byte header into `out`: the board number, the sizes (NES 2.0
// exponent form included), the board's PRG-RAM and CHR-RAM defaults of an
// iNES 1.0 header, the length fix and the ROM-database correction. Answers
// false, with a sentence in msg, for a null or short file, a wrong magic, an
// NES 2.0 size out of range, or an iNES 1.0 file that does not hold the PRG
// and CHR ROM it announces. It checks nothing about the board and allocates
// nothing: the runtime's own read-only header parse builds on it.
bool cart_decode_header(const uint8_t* data, size_t size, NesHeaderInfo& out, char* msg = nullptr,
                        size_t msg_cap = 0);

// Decodes, validates against the board's rules, allocates and installs the
// cartridge, then powers the board on. False leaves the previous cartridge,
// its buffers and the machine untouched, with a sentence in msg naming the
// check that failed. Never reads outside data[0..size).
bool cart_load_image(const uint8_t* data, size_t size, char* msg = nullptr, size_t msg_cap = 0);

// The last step of every load, once all checks have passed: frees the
// previous cartridge's buffers, clears the record and the PRG-hash flag,
// and takes ownership of prg and chr (malloc'd). The
// caller then fills the record and powers the board on.
void cart_install_buffers(uint8_t* prg, uint8_t* chr);

constexpr uint32_t fds_bios_size = 8192;
constexpr uint32_t fds_adapter_ram_size = 32768;
constexpr uint32_t fds_chr_ram_size = 8192;

// Sets the record up as the disk-system RAM adapter: the 8 KB BIOS as PRG,
// 8 KB of CHR-RAM, 32 KB of adapter RAM and the disk image's sides (options
// null: the defaults). False, with the previous cartridge and disk left as
// they were, for a BIOS of another size or an image that is no disk.
bool cart_load_disk_system(const uint8_t* bios, size_t bios_size, const uint8_t* image, size_t image_size,
                           const FdsOptions* options);
