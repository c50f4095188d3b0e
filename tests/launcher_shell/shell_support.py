"""Running the launcher for real: a private X server, the program with a
UI test script, and its PNG screenshots read back (all five row filters)."""
import os
import shutil
import struct
import subprocess
import tempfile
import zlib

ICEBRAND = os.environ["ICEBRAND"]
DEMO_NES = os.environ["DEMO_NES"]
SCRATCH = os.environ["SCRATCH"]
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what)


def check_equal(got, want, what):
    check(got == want, "%s: got %r, want %r" % (what, got, want))


def finish():
    if failures:
        print("%d failure(s)" % len(failures))
        raise SystemExit(1)
    print("ok")


def scratch(name):
    folder = os.path.join(SCRATCH, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


class XServer:
    """Xvfb on a display it picks itself, 24-bit, large enough for the
    launcher's 1100 x 880 window and its margin."""

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1200x24",
                                         "-nolisten", "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                byte = pipe.read(1)
                if not byte:
                    break
                number += byte
        self.display = ":" + number.decode().strip()
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)


class Run:
    def __init__(self, status, out, err):
        self.status, self.out, self.err = status, out, err


def launcher(args, cwd, env, timeout=60):
    """The program (the launcher opens first) with the given environment."""
    full = dict(os.environ)
    full.pop("CORVANE_NO_LAUNCHER", None)
    full.update({"SDL_AUDIODRIVER": "dummy", "CORVANE_REPLAY_RECORD": "0"})
    full.update(env)
    p = subprocess.run([ICEBRAND] + list(args), cwd=cwd, env=full, capture_output=True, timeout=timeout)
    return Run(p.returncode, p.stdout.decode(errors="replace"), p.stderr.decode(errors="replace"))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def png_rgb(path):
    """(width, height, colour type, RGB bytes) of an 8-bit PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG: " + path
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    channels = {2: 3, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    out = bytearray()
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        row = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            add = (0, left, up, (left + up) // 2, _paeth(left, up, corner))[kind]
            row[i] = (row[i] + add) & 0xFF
        out += row if channels == 3 else b"".join(bytes(row[i:i + 3]) for i in range(0, stride, 4))
        previous = row
    return width, height, colour, bytes(out)


def picture_difference(a, b):
    """Share of pixels whose largest channel difference exceeds 24."""
    assert len(a) == len(b)
    differing = 0
    for i in range(0, len(a), 3):
        if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])) > 24:
            differing += 1
    return differing / (len(a) // 3)
