/*
 * Describes a save region as a short list of pieces pointing into live cartridge memory, then
 * measures it or copies it out or in by walking that list. Size, export and import all use
 * region_pieces, so they agree as long as the cartridge and its header stay the same. The order in
 * which pieces are added is the layout of the save, and changing it would load existing saves into
 * the wrong memory.
 */
#include "cartridge/save_regions.h"

#include <cstring>

#include "cartridge/board.h"
#include "cartridge/cart_access.h"
#include "records/cart.h"

namespace {

struct SavePiece {
    uint8_t* bytes;
    size_t length;
};

// Three slots suffice because the longest path through region_pieces adds three; a path adding a
// fourth needs a larger array.
struct SavePieces {
    SavePiece piece[3];
    int count;
};

// The part of a buffer that starts after its volatile bytes; cut to what the
// buffer holds so that a header with inconsistent sizes never reaches past it.
SavePiece nonvolatile_part(uint8_t* buffer, size_t buffer_size, size_t volatile_size, size_t nonvolatile_size) {
    // No buffer, or one that is wholly volatile, gives an empty piece. With 8192 bytes held, 2048
    // volatile and 8192 non-volatile, the piece starts at 2048 and is cut to 6144.
    if (!buffer || volatile_size >= buffer_size) return {nullptr, 0};
    const size_t room = buffer_size - volatile_size;
    return {buffer + volatile_size, nonvolatile_size < room ? nonvolatile_size : room};
}

// MMC5 ExRAM with the battery or NV-RAM; Namco 163 sound RAM with the
// battery or on submapper 1.
size_t expansion_ram_kept(const NesHeaderInfo& header, uint16_t board) {
    const bool kept = board == board_namco163 ? header.battery || header.submapper == 1
                                              : header.battery || header.prg_nvram_size;
    return kept ? board_traits(board).exram_bytes : 0;
}

SavePieces region_pieces(unsigned region) {
    SavePieces pieces = {};
    auto add = [&](SavePiece piece) {
        // Empty pieces are dropped, so the null pointer of an empty part never reaches memcpy.
        if (piece.length) pieces.piece[pieces.count++] = piece;
    };
    const uint16_t board = cart.board;
    if (board == board_bandai_fcg || board == board_lz93d50_24c01) {
        if (region == 0) add({cart.eeprom_a.data, cart.eeprom_a.size <= 256 ? cart.eeprom_a.size : 256u});
        return pieces;
    }
    // Here region 0 is eeprom_b, while eeprom_a, which is region 0 on the boards above, becomes
    // region 1 with a fixed 256 bytes.
    if (board == board_datach) {
        if (region == 0) add({cart.eeprom_b.data, cart.eeprom_b.size <= 128 ? cart.eeprom_b.size : 128u});
        if (region == 1) add({cart.eeprom_a.data, 256});
        return pieces;
    }
    if (region != 0) return pieces;
    const NesHeaderInfo& header = cart.header;
    const size_t prg_ram_size = cart.prg_ram_size < prg_ram_capacity ? cart.prg_ram_size : prg_ram_capacity;
    add(nonvolatile_part(cart.prg_ram, prg_ram_size, header.prg_ram_size, header.prg_nvram_size));
    size_t chr_ram_size = 0;
    uint8_t* chr_ram = cart_chr_ram(chr_ram_size);
    add(nonvolatile_part(chr_ram, chr_ram_size, header.chr_ram_size, header.chr_nvram_size));
    add({cart.exram, expansion_ram_kept(header, board)});
    return pieces;
}

size_t pieces_size(const SavePieces& pieces) {
    size_t total = 0;
    for (int i = 0; i < pieces.count; ++i) total += pieces.piece[i].length;
    return total;
}

}  // namespace

size_t cart_save_size(unsigned region) { return pieces_size(region_pieces(region)); }

bool cart_save_export(unsigned region, uint8_t* destination, size_t size) {
    const SavePieces pieces = region_pieces(region);
    // Size 0 with a null buffer succeeds for an absent region, as there is nothing to copy.
    if (size != pieces_size(pieces) || (size && !destination)) return false;
    for (int i = 0; i < pieces.count; ++i) {
        std::memcpy(destination, pieces.piece[i].bytes, pieces.piece[i].length);
        destination += pieces.piece[i].length;
    }
    return true;
}

bool cart_save_import(unsigned region, const uint8_t* source, size_t size) {
    const SavePieces pieces = region_pieces(region);
    if (size != pieces_size(pieces) || (size && !source)) return false;
    for (int i = 0; i < pieces.count; ++i) {
        std::memcpy(pieces.piece[i].bytes, source, pieces.piece[i].length);
        source += pieces.piece[i].length;
    }
    return true;
}
