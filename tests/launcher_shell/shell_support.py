"""Running the launcher for real: a private X server, the program with a
UI test script, and the header of its PNG screenshots."""
import os
import struct

from cli_support import DEMO_NES, check, check_equal, finish, run, scratch
from x_support import start_xvfb

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")


class XServer:
    """A private Xvfb for one test, stopped when the test leaves it."""

    def __enter__(self):
        self.process, self.display = start_xvfb()
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)


def launcher(args, cwd, env, timeout=60):
    """The program (the launcher opens first) with the given environment."""
    full = {"CORVANE_NO_LAUNCHER": "", "SDL_AUDIODRIVER": "dummy", "CORVANE_REPLAY_RECORD": "0"}
    full.update(env)
    return run(args, cwd=cwd, env=full, timeout=timeout)


def png_header(path):
    """(width, height, bit depth, colour type) of a PNG, or None."""
    data = open(path, "rb").read(33) if os.path.exists(path) else b""
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">IIBB", data[16:26])
