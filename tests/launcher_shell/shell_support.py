"""Running the launcher for real: a private X server, the program with a
UI test script, a stand-in desktop file picker, the header of its PNG
screenshots and their comparison with the golden pictures."""
import os
import shutil
import stat
import struct
import subprocess

from cli_support import DEMO_NES, check, check_equal, finish, run, scratch
from x_support import start_xvfb

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
GOLDEN_UPDATE = os.environ.get("GOLDEN_UPDATE") == "1"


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


def stub_zenity(folder, answers):
    """A zenity on PATH that answers a file selection at once: the path of
    the first (title word, path) pair whose word is in its title, else it
    is cancelled. Returns the environment that puts it first on PATH."""
    bin_folder = os.path.join(folder, "bin")
    os.makedirs(bin_folder, exist_ok=True)
    arms = "".join("  *'%s'*) printf '%%s\\n' '%s' ;;\n" % (word, path) for word, path in answers)
    program = os.path.join(bin_folder, "zenity")
    with open(program, "w") as out:
        out.write("#!/bin/sh\necho \"$@\" >> '%s'\ncase \"$*\" in\n%s  *) exit 1 ;;\nesac\n"
                  % (os.path.join(folder, "zenity.log"), arms))
    os.chmod(program, os.stat(program).st_mode | stat.S_IXUSR)
    return {"PATH": bin_folder + os.pathsep + os.environ.get("PATH", "")}


def picker_questions(folder):
    """The arguments stub_zenity's picker was run with, a line a run."""
    log = os.path.join(folder, "zenity.log")
    return open(log).read() if os.path.exists(log) else ""


def compare_with_golden(taken, name):
    """The picture against golden/NAME.png: at most 1% of the pixels off by
    more than 24 in a channel. GOLDEN_UPDATE=1 writes it there instead."""
    golden = os.path.join(GOLDEN, name + ".png")
    if not os.path.exists(taken):
        check(False, "%s: no picture taken" % name)
    elif GOLDEN_UPDATE:
        os.makedirs(GOLDEN, exist_ok=True)
        shutil.copyfile(taken, golden)
    else:
        out = subprocess.run([os.environ["PICTURE_DIFF"], taken, golden], capture_output=True, text=True,
                             timeout=60).stdout
        values = dict(line.split(" ", 1) for line in out.splitlines())
        check("differ" in values, "%s: sizes differ from golden/%s.png: %s" % (name, name, out))
        if "differ" in values:
            share = int(values["differ"]) / int(values["pixels"])
            check(share <= 0.01, "%s: %.2f%% of the pixels differ from golden/%s.png" % (name, share * 100, name))
