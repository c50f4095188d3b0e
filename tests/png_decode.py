#!/usr/bin/env python3
"""Independent check of a PNG written by the runtime.

Usage: png_decode.py FILE.png OUT.rgb [FILE.png OUT.rgb ...]

Walks the chunks, checks every CRC with zlib.crc32, inflates the IDAT
stream with zlib (a real inflater, not the writer's code), checks the
Adler-32 and the stored-block layout, undoes the row filters (only filter 0
is expected) and writes the pixels as red, green, blue bytes to OUT.rgb.
Prints for each file "size W H", "file N", "idat N", "blocks L:F ..."
(length and final flag of each stored block) and "end". A faulty file
gets one line "error ..." before its "end", and the exit status is 1.
"""
import struct
import sys
import zlib


class Fault(Exception):
    pass


def fail(message):
    raise Fault(message)


def stored_blocks(stream):
    """Lengths and final flags of the deflate blocks, which must all be stored."""
    blocks = []
    pos = 2
    while True:
        if pos + 5 > len(stream):
            fail("truncated block header at %d" % pos)
        header = stream[pos]
        if header & 0x06:
            fail("block at %d is not stored" % pos)
        if header & ~0x07:
            fail("stray bits in block header at %d" % pos)
        length, nlength = struct.unpack_from("<HH", stream, pos + 1)
        if length ^ nlength != 0xFFFF:
            fail("NLEN does not complement LEN at %d" % pos)
        blocks.append((length, header & 1))
        pos += 5 + length
        if header & 1:
            break
    if pos + 4 != len(stream):
        fail("%d bytes after the final block" % (len(stream) - pos))
    return blocks


def decode(png_path, rgb_path):
    data = open(png_path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("bad signature")
    pos = 8
    chunks = []
    while pos < len(data):
        if pos + 12 > len(data):
            fail("truncated chunk at %d" % pos)
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length or pos + 12 + length > len(data):
            fail("chunk %r runs past the end" % kind)
        (crc,) = struct.unpack_from(">I", data, pos + 8 + length)
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            fail("bad CRC in %r" % kind)
        chunks.append((kind, body))
        pos += 12 + length
    kinds = [k for k, _ in chunks]
    if kinds != [b"IHDR", b"IDAT", b"IEND"]:
        fail("chunks %r" % kinds)
    ihdr = chunks[0][1]
    if len(ihdr) != 13:
        fail("IHDR length %d" % len(ihdr))
    width, height, depth, colour, compression, filtering, interlace = struct.unpack(">IIBBBBB", ihdr)
    if (depth, colour, compression, filtering, interlace) != (8, 2, 0, 0, 0) or width == 0 or height == 0:
        fail("IHDR fields %r" % ((width, height, depth, colour, compression, filtering, interlace),))
    stream = chunks[1][1]
    if (stream[0] * 256 + stream[1]) % 31 != 0 or stream[0] & 0x0F != 8 or stream[1] & 0x20:
        fail("bad zlib header")
    blocks = stored_blocks(stream)
    inflater = zlib.decompressobj()
    raw = inflater.decompress(stream) + inflater.flush()
    if not inflater.eof or inflater.unused_data:
        fail("zlib stream does not end where the chunk does")
    (adler,) = struct.unpack(">I", stream[-4:])
    if zlib.adler32(raw) & 0xFFFFFFFF != adler:
        fail("bad Adler-32")
    row_size = 3 * width + 1
    if len(raw) != row_size * height:
        fail("raw size %d, expected %d" % (len(raw), row_size * height))
    pixels = bytearray()
    for y in range(height):
        row = raw[y * row_size:(y + 1) * row_size]
        if row[0] != 0:
            fail("row %d uses filter %d" % (y, row[0]))
        pixels += row[1:]
    with open(rgb_path, "wb") as out:
        out.write(pixels)
    print("size %d %d" % (width, height))
    print("file %d" % len(data))
    print("idat %d" % len(stream))
    print("blocks " + " ".join("%d:%d" % b for b in blocks))


def main():
    args = sys.argv[1:]
    if not args or len(args) % 2:
        print("usage: png_decode.py FILE.png OUT.rgb [FILE.png OUT.rgb ...]")
        return 2
    status = 0
    for png_path, rgb_path in zip(args[0::2], args[1::2]):
        try:
            decode(png_path, rgb_path)
        except (Fault, OSError, struct.error, zlib.error) as fault:
            print("error %s" % fault)
            status = 1
        print("end")
    return status


sys.exit(main())
