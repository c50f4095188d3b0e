"""Shared pieces of the command-line tests: running the runtime as a
subprocess, a scratch folder per test, and readers for the files it writes
(PNG, WAV, the CYCFRAME frame log, hash lines)."""
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib

ICEBRAND = os.environ["ICEBRAND"]
DEMO_NES = os.environ["DEMO_NES"]
TESTROMS = os.environ["TESTROMS"]
SCRATCH = os.environ["SCRATCH"]

# A test that ran without some of its checks ends with this status, which
# CTest reports as skipped.
SKIPPED = 77

failures = []
left_out = []


def scratch(name):
    """An empty folder of this test's scratch area."""
    path = os.path.join(SCRATCH, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def mods_line(program=None):
    """The line a window start prints about the mods folder beside the
    program, which this program does not read."""
    folder = os.path.dirname(os.path.realpath(program or ICEBRAND))
    return "[mods] this program is built without mod support; %s is not read\n" % os.path.join(folder, "mods")


def without_mods_line(err, program=None):
    """Standard error as the tests compare it: without the mods line of a
    window start (window_dummy_test checks that line itself)."""
    return err.replace(mods_line(program), "", 1)


class Run:
    def __init__(self, status, out, err, program=None):
        self.status, self.out = status, out
        self.raw_err = err
        self.err = without_mods_line(err, program)

    def lines(self):
        return self.out.splitlines()

    def summary(self):
        return [l for l in self.out.splitlines() if not l.startswith("HR_")]


def run(args, program=None, cwd=None, env=None, timeout=600):
    program = program or ICEBRAND
    full_env = dict(os.environ)
    full_env.update(env or {})
    p = subprocess.run([program] + list(args), cwd=cwd, env=full_env, capture_output=True, timeout=timeout)
    return Run(p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1"), program)


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, flush=True)
    return condition


def check_equal(actual, expected, what):
    return check(actual == expected, "%s: expected %r, got %r" % (what, expected, actual))


def shared_cartridge(relative):
    """The path of a cartridge of the shared set, or None when the set is not
    there: the caller leaves out the checks that play it, and the test ends
    as skipped unless another check failed."""
    if os.path.isdir(TESTROMS):
        return os.path.join(TESTROMS, relative)
    print("skipped: the shared test cartridges are not in %s (%s)" % (TESTROMS, relative), flush=True)
    left_out.append(relative)
    return None


def finish():
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
    if left_out:
        print("the other checks passed; those on %s were left out" % ", ".join(left_out))
        sys.exit(SKIPPED)
    print("all checks passed")


def patched_copy(source, folder, name, patch):
    """A copy of an image with bytes replaced: patch maps offset -> byte."""
    data = bytearray(open(source, "rb").read())
    for offset, value in patch.items():
        data[offset] = value
    path = os.path.join(folder, name)
    open(path, "wb").write(data)
    return path


def read_png(path):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG: " + path
    pos, idat, width = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        assert zlib.crc32(kind + body) & 0xFFFFFFFF == crc, "bad CRC in " + path
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def read_wav(path):
    """The header fields and the samples of a 16-bit mono WAV file."""
    data = open(path, "rb").read()
    header = struct.unpack("<4sI4s4sIHHIIHH4sI", data[:44])
    count = (len(data) - 44) // 2
    samples = struct.unpack("<%dh" % count, data[44:44 + 2 * count])
    return header, samples, len(data)


HASH_LINE = re.compile(
    r"^(\d+) trace=([0-9A-F]{16}) mem=([0-9A-F]{16}) PC=([0-9A-F]{4}) A=([0-9A-F]{2}) X=([0-9A-F]{2}) "
    r"Y=([0-9A-F]{2}) S=([0-9A-F]{2}) P=([0-9A-F]{2}) int=([01])([01]) cycles=(\d+) hw=([0-9A-F]{16})$")


def read_hash_lines(path):
    """Per line: frame, trace hash, memory hash, cycles, state hash."""
    result = []
    for line in open(path).read().splitlines():
        m = HASH_LINE.match(line)
        assert m, "malformed hash line: " + line
        result.append({"frame": int(m.group(1)), "trace": m.group(2), "mem": m.group(3), "pc": m.group(4),
                       "cycles": int(m.group(12)), "hw": m.group(13)})
    return result


def read_frame_log(path):
    """The records of a CYCFRAME file: header fields and the block bytes."""
    data = open(path, "rb").read()
    assert data[:8] == b"CYCFRAME", "not a frame log"
    version = struct.unpack("<I", data[8:12])[0]
    records, pos = [], 12
    while pos < len(data):
        frame, cycles, ram, ciram, prg_ram, chr_ram, picture, disk = struct.unpack("<IQIIIIII", data[pos:pos + 36])
        size = 36 + 32 + 256 + ram + ciram + prg_ram + chr_ram + picture + disk
        records.append({"frame": frame, "cycles": cycles, "ram": ram, "ciram": ciram, "prg_ram": prg_ram,
                        "chr_ram": chr_ram, "picture": picture, "disk": disk, "size": size,
                        "bytes": data[pos:pos + size]})
        pos += size
    return version, records


def memory_rows(path, name):
    """The bytes of the rows of one memory of a --mem-out dump."""
    values = []
    for line in open(path).read().splitlines():
        if line.startswith(name + " "):
            values += [int(v, 16) for v in line.split(":")[1].split()]
    return bytes(values)
