#include "video_audio/png_writer.h"

#include <cstdlib>
#include <cstring>

#include "records/atomic_file.h"
#include "records/byte_hash.h"

namespace {

constexpr uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint64_t stored_block_max = 65535;   // LEN is 16 bits
constexpr uint64_t stored_block_header = 5;    // BFINAL/BTYPE byte, LEN, NLEN
constexpr uint64_t zlib_overhead = 2 + 4;      // CMF/FLG header, Adler-32 trailer
constexpr uint64_t chunk_overhead = 12;        // length, type, CRC
constexpr uint64_t chunk_length_max = 0x7FFFFFFF;

uint8_t* put_u32_be(uint8_t* out, uint32_t value) {
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
    return out + 4;
}

uint64_t raw_image_size(int width, int height) { return (3 * uint64_t(width) + 1) * uint64_t(height); }

uint64_t zlib_stream_size(uint64_t raw_size) {
    const uint64_t blocks = (raw_size + stored_block_max - 1) / stored_block_max;
    return zlib_overhead + raw_size + stored_block_header * blocks;
}

// Opens a chunk at out: length and type. The CRC covers the type and data.
uint8_t* begin_chunk(uint8_t* out, uint32_t length, const char type[4]) {
    out = put_u32_be(out, length);
    std::memcpy(out, type, 4);
    return out + 4;
}
uint8_t* end_chunk(uint8_t* type_start, uint8_t* data_end) {
    return put_u32_be(data_end, crc32_of(type_start, size_t(data_end - type_start)));
}

// Lays raw image bytes out as consecutive stored blocks, cutting at 65535
// and marking the block that ends the data as final, while summing the
// Adler-32 of the raw bytes.
struct StoredBlockWriter {
    uint8_t* out;
    uint64_t raw_left;     // raw bytes not yet written
    uint32_t block_left;   // bytes still to fill in the open block
    uint32_t adler_a = 1;
    uint32_t adler_b = 0;

    void append(const uint8_t* data, size_t length) {
        while (length) {
            if (block_left == 0) open_block();
            const size_t take = length < block_left ? length : block_left;
            std::memcpy(out, data, take);
            add_to_adler(data, take);
            out += take;
            data += take;
            length -= take;
            block_left -= uint32_t(take);
            raw_left -= take;
        }
    }

    void open_block() {
        const uint32_t len = uint32_t(raw_left < stored_block_max ? raw_left : stored_block_max);
        out[0] = raw_left == len ? 0x01 : 0x00;
        out[1] = uint8_t(len);
        out[2] = uint8_t(len >> 8);
        out[3] = uint8_t(~len);
        out[4] = uint8_t(~len >> 8);
        out += stored_block_header;
        block_left = len;
    }

    void add_to_adler(const uint8_t* data, size_t length) {
        // 5552 bytes is the most that can be summed before the second sum
        // may overflow 32 bits.
        while (length) {
            size_t run = length < 5552 ? length : 5552;
            length -= run;
            while (run--) {
                adler_a += *data++;
                adler_b += adler_a;
            }
            adler_a %= 65521;
            adler_b %= 65521;
        }
    }
};

}  // namespace

size_t png_file_size(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    const uint64_t idat_length = zlib_stream_size(raw_image_size(width, height));
    if (idat_length > chunk_length_max) return 0;
    return sizeof png_signature + (chunk_overhead + 13) + (chunk_overhead + idat_length) + chunk_overhead;
}

bool png_encode(const uint32_t* pixels, int width, int height, uint8_t* out, size_t capacity) {
    const size_t file_size = png_file_size(width, height);
    if (!pixels || !out || file_size == 0 || capacity < file_size) return false;
    const uint64_t raw_size = raw_image_size(width, height);

    std::memcpy(out, png_signature, sizeof png_signature);
    uint8_t* p = out + sizeof png_signature;

    uint8_t* type = p + 4;
    p = begin_chunk(p, 13, "IHDR");
    p = put_u32_be(p, uint32_t(width));
    p = put_u32_be(p, uint32_t(height));
    *p++ = 8;  // bit depth
    *p++ = 2;  // colour type: truecolour
    *p++ = 0;  // compression: deflate
    *p++ = 0;  // filter method
    *p++ = 0;  // no interlace
    p = end_chunk(type, p);

    type = p + 4;
    p = begin_chunk(p, uint32_t(zlib_stream_size(raw_size)), "IDAT");
    *p++ = 0x78;  // deflate, 32 KB window
    *p++ = 0x01;  // no preset dictionary, fastest; (0x78 << 8 | 0x01) % 31 == 0
    StoredBlockWriter blocks{p, raw_size, 0};
    // One row at a time through a small buffer: filter byte 0 (none), then
    // red, green, blue of each pixel.
    uint8_t row[1 + 3 * 64];
    for (int y = 0; y < height; ++y) {
        const uint32_t* source = pixels + size_t(y) * size_t(width);
        row[0] = 0;
        size_t used = 1;
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = source[x];
            row[used++] = uint8_t(pixel >> 16);
            row[used++] = uint8_t(pixel >> 8);
            row[used++] = uint8_t(pixel);
            if (used + 3 > sizeof row) {
                blocks.append(row, used);
                used = 0;
            }
        }
        blocks.append(row, used);
    }
    p = put_u32_be(blocks.out, blocks.adler_b << 16 | blocks.adler_a);
    p = end_chunk(type, p);

    type = p + 4;
    p = begin_chunk(p, 0, "IEND");
    p = end_chunk(type, p);
    return size_t(p - out) == file_size;
}

bool png_write_file(const char* path, const uint32_t* pixels, int width, int height) {
    const size_t file_size = png_file_size(width, height);
    if (!path || !pixels || file_size == 0) return false;
    uint8_t* file = static_cast<uint8_t*>(std::malloc(file_size));
    if (!file) return false;
    const bool ok = png_encode(pixels, width, height, file, file_size) && write_whole_output(path, file, file_size);
    std::free(file);
    return ok;
}
