/*
 * Turns raw file bytes into facts the runtime can test. Cartridge bytes pass through
 * nes_header_parse, and identity_check then compares a hash of that header, and the caller's PRG
 * hash, with the values stored for the build. Disk bytes go to disk_image_probe, which works out
 * layout and side count, while disk_adapter_header supplies a fixed header. No state is kept
 * between calls, and both parsers reset their output record first, so a failure leaves no old
 * values in it.
 */
#include "runtime/rom_image.h"

#include <cstring>

#include "cartridge/cart_loader.h"
#include "cartridge/fds_crc.h"
#include "records/byte_hash.h"

namespace {

constexpr uint32_t fwnes_side_size = 65500;
constexpr uint32_t qd_side_size = 65536;
constexpr size_t disk_info_block_size = 56;  // bytes covered by the block's CRC

// The size test comes first because the code byte and the 14 characters after it span 15 bytes.
bool starts_with_disk_info(const uint8_t* data, size_t size) {
    return size >= 15 && data[0] == 0x01 && std::memcmp(data + 1, "*NINTENDO-HVC*", 14) == 0;
}

}  // namespace

bool nes_header_parse(const uint8_t* data, size_t size, NesHeaderInfo& out) {
    out = {};
    // Decoding into a local keeps a header that decodes but fails a size test below from reaching
    // out.
    NesHeaderInfo parsed = {};
    if (!cart_decode_header(data, size, parsed)) return false;
    if (parsed.prg_rom_size < 4096) return false;
    if (uint64_t(size) < parsed.data_offset + parsed.prg_rom_size + parsed.chr_rom_size) return false;
    out = parsed;
    return true;
}

uint16_t disk_block_crc(const uint8_t* data, size_t size) { return fds_block_crc(data, size); }

bool disk_image_probe(const uint8_t* data, size_t size, int mode, FdsImageInfo& out) {
    out = {};
    out.data = data;
    out.size = size;
    out.status = 1;
    if (!data) return false;
    uint64_t expected = 0;
    if (size >= 16 && std::memcmp(data, "FDS\x1A", 4) == 0 && mode != disk_probe_qd) {
        out.kind = 1;
        out.header_length = 16;
        out.side_size = fwnes_side_size;
        // The side count is taken from the header, not from the file length, so a cut file is
        // still accepted and only size_mismatch tells. A count of 2 expects 16 + 2 * 65500 =
        // 131016 bytes.
        out.side_count = data[4];
        expected = 16 + uint64_t(out.side_count) * fwnes_side_size;
    } else {
        if (starts_with_disk_info(data, size)) {
            if (mode == disk_probe_qd) {
                out.kind = 3;
            } else if (size <= 58) {
                // Byte 58 is read in the next branch, so at least 59 bytes are needed to tell the
                // two layouts apart.
                out.kind = 2;
                out.status = 2;
                return false;
            } else {
                // A QD image stores the block's CRC, low byte first, right after its 56 bytes, and
                // the next block's code 2 follows at byte 58. Both must fit, or the image counts
                // as raw.
                const uint16_t stored = uint16_t(data[56] | (data[57] << 8));
                out.kind = data[58] == 2 && disk_block_crc(data, disk_info_block_size) == stored ? 3 : 2;
            }
        } else if (mode == disk_probe_qd && size > 0) {
            // The file name alone selects QD here, even without the signature.
            out.kind = 3;
        } else {
            return false;
        }
        out.side_size = out.kind == 3 ? qd_side_size : fwnes_side_size;
        // The division drops a partial side, so these layouts report a mismatch of 0 or 2 but not
        // 1. A raw file of 131072 bytes gives two sides and 72 extra bytes.
        out.side_count = uint32_t(size / out.side_size);
        expected = uint64_t(out.side_count) * out.side_size;
    }
    out.size_mismatch = size < expected ? 1 : size > expected ? 2 : 0;
    if (out.side_count == 0) {
        out.status = 2;
        return false;
    }
    out.status = 0;
    return true;
}

uint32_t header_metadata_hash(const NesHeaderInfo& h, uint32_t nes2_flag, uint32_t timing) {
    // The order and number of these words are part of the hash: any change here stops it from
    // matching the expected_header_hash of existing builds.
    const uint32_t words[15] = {h.prg_rom_size,       h.chr_rom_size, h.prg_ram_size,     h.prg_nvram_size,
                                h.chr_ram_size,       h.chr_nvram_size, h.mapper,         h.submapper,
                                nes2_flag,            h.four_screen,  h.vertical_mirroring, h.battery,
                                h.trainer,            timing,         h.console_type};
    uint32_t hash = fnv1a32_offset;
    for (uint32_t word : words) hash = fnv1a32_le(hash, word, 4);
    return hash;
}

IdentityVerdict identity_check(const NesHeaderInfo& header, bool pal, uint32_t prg_hash,
                               const BuildIdentity& identity) {
    // An NES 2.0 header under --region pal must declare PAL or multi-region
    // timing; otherwise the timing must be NTSC or multi-region.
    const bool timing_ok = pal ? (!header.is_nes2 || header.timing == 1 || header.timing == 2)
                               : (header.timing == 0 || header.timing == 2);
    if (!timing_ok) return IdentityVerdict::metadata_differs;
    struct Variant {
        uint32_t nes2_flag, timing;
    };
    // The same cartridge may carry an iNES or an NES 2.0 header, so the flag and timing are tried
    // in each accepted form while the other words stay the file's own. Without pal the pairs are
    // 0/0, 1/0 and 1/2.
    const Variant variants[3] = {{0, 0}, {1, pal ? 1u : 0u}, {1, 2}};
    bool matched = false;
    for (const Variant& variant : variants) {
        // Mapper 71 images are told apart by the NES 2.0 flag alone (the
        // Fire Hawk submapper), so it must equal the built image's.
        if (header.mapper == 71 && variant.nes2_flag != header.is_nes2) continue;
        if (header_metadata_hash(header, variant.nes2_flag, variant.timing) == identity.expected_header_hash) {
            matched = true;
            break;
        }
    }
    if (!matched) return IdentityVerdict::metadata_differs;
    // PRG is compared last, so a file that differs in both header and PRG reports
    // metadata_differs.
    return prg_hash == identity.expected_prg_hash ? IdentityVerdict::match : IdentityVerdict::prg_differs;
}

NesHeaderInfo disk_adapter_header() {
    NesHeaderInfo header = {};
    header.prg_rom_size = 8192;
    header.prg_ram_size = 32768;
    header.chr_ram_size = 8192;
    header.mapper = 20;
    header.vertical_mirroring = 1;
    return header;
}

bool rom_read_file(const char* path, std::vector<uint8_t>& out, InputProblem& problem) {
    return input_read_all(path, image_file_cap, out, problem);
}

bool rom_name_is_qd(const char* path) {
    // Only the text from the last dot counts and the case must not be mixed: "a.qd.bak" and "a.Qd"
    // both give false.
    const char* dot = std::strrchr(path, '.');
    return dot && (std::strcmp(dot, ".qd") == 0 || std::strcmp(dot, ".QD") == 0);
}
