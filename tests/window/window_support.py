"""Shared pieces of the window tests: fast PNG reading, headless reference
pictures and hash lines, replay segments, and scaling checks."""
import glob
import hashlib
import os
import re
import struct
import zlib

from cli_support import run, read_hash_lines

ICEBRAND = os.environ["ICEBRAND"]
DEMO_NES = os.environ["DEMO_NES"]
# Set for the window tests only: the launcher tests share these helpers.
PAD_ECHO_NES = os.environ.get("PAD_ECHO_NES", "")


def png_rgb(path, rows_wanted=None):
    """(width, height, RGB bytes) of an 8-bit RGB(A) PNG, or of its first
    rows_wanted rows; unfiltered rows read fastest."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG: " + path
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prior = [], bytes(stride)
    height = min(height, rows_wanted or height)
    for y in range(height):
        start = y * (stride + 1)
        row = raw[start + 1:start + 1 + stride]
        if raw[start] != 0:
            row = unfilter(raw[start], row, prior, channels)
        prior = row
        if channels == 4:
            row = b"".join(row[i:i + 3] for i in range(0, stride, 4))
        rows.append(row)
    return width, height, b"".join(rows)


def unfilter(kind, row, prior, bpp):
    """One PNG row with its filter (1 Sub, 2 Up, 3 Average, 4 Paeth) undone."""
    line = bytearray(row)
    for i in range(len(line)):
        left = line[i - bpp] if i >= bpp else 0
        up, corner = prior[i], prior[i - bpp] if i >= bpp else 0
        if kind == 1:
            line[i] = (line[i] + left) & 255
        elif kind == 2:
            line[i] = (line[i] + up) & 255
        elif kind == 3:
            line[i] = (line[i] + (left + up) // 2) & 255
        elif kind == 4:
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
    return bytes(line)


def downscale(width, height, rgb, scale):
    """Picture of one pixel per scale x scale block (its top-left pixel), and
    whether every block is one colour."""
    out_w, out_h = width // scale, height // scale
    uniform = True
    out = bytearray()
    for y in range(out_h):
        rows = [rgb[(y * scale + dy) * width * 3:(y * scale + dy + 1) * width * 3] for dy in range(scale)]
        for x in range(out_w):
            pixel = rows[0][x * scale * 3:x * scale * 3 + 3]
            out += pixel
            if uniform:
                for row in rows:
                    if row[x * scale * 3:(x + 1) * scale * 3] != pixel * scale:
                        uniform = False
                        break
    return bytes(out), uniform


def digest(rgb):
    return hashlib.sha1(rgb).hexdigest()


def headless_pictures(folder, cartridge, frames):
    """SHA-1 of the picture after each headless frame 0..frames-1, by frame."""
    shot = os.path.join(folder, "ref.png")
    r = run([cartridge, "--frames", str(frames), "--screenshot", shot, "--shot-every", "1"], timeout=120)
    assert r.status == 0, r.err
    pictures = {}
    for path in glob.glob(os.path.join(folder, "ref_*.png")):
        frame = int(re.search(r"_(\d+)\.png$", path).group(1))
        pictures[frame] = digest(png_rgb(path)[2])
        os.remove(path)
    return pictures


def headless_hashes(folder, cartridge, frames, script=None):
    path = os.path.join(folder, "headless-hashes.txt")
    args = [cartridge, "--frames", str(frames), "--hash-out", path]
    if script:
        args += ["--input", script]
    r = run(args, timeout=120)
    assert r.status == 0, r.err
    return read_hash_lines(path)


def replay_segments(folder):
    """The segment files of one recording, in order."""
    return sorted(glob.glob(os.path.join(folder, "*.cycreplay")))


def replay_lines(folder, kind):
    """Body lines of one kind ("H", "I", ...) over all segments, split."""
    lines = []
    for path in replay_segments(folder):
        body = open(path).read().split("BEGIN\n", 1)[1]
        lines += [l.split() for l in body.splitlines() if l.startswith(kind + " ")]
    return lines


def write_png_rgb(path, width, height, rgb):
    """An 8-bit RGB PNG with unfiltered rows (png_rgb reads it back)."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def picture_difference(a, b):
    """(share of pixels whose largest channel difference exceeds 48, mean
    absolute channel difference) of two RGB pictures of one size."""
    far, total = 0, 0
    for i in range(0, len(a), 3):
        d = max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2]))
        total += abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2])
        if d > 48:
            far += 1
    pixels = len(a) // 3
    return far / pixels, total / len(a)
