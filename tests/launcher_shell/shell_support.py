"""Running the launcher for real: a private X server, the program with a
UI test script, and the header of its PNG screenshots."""
import os
import shutil
import struct
import subprocess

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


def png_header(path):
    """(width, height, bit depth, colour type) of a PNG, or None."""
    data = open(path, "rb").read(33) if os.path.exists(path) else b""
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">IIBB", data[16:26])
