// Loading a cartridge image (iNES / NES 2.0) into the one cartridge record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cartridge/cart.h"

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
// previous cartridge's buffers, clears the record and the run-time patch
// and PRG-hash flags, and takes ownership of prg and chr (malloc'd). The
// caller then fills the record and powers the board on.
void cart_install_buffers(uint8_t* prg, uint8_t* chr);
