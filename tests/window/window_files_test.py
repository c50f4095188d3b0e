"""The window's own files under the command line's file rules, tried as a
careless user would: --config naming the cartridge, a state or the pad
script; a pad script that is also the screenshot; a config.ini that is a
FIFO or a device; and a hand-edited config.ini, which a run that changes
nothing leaves byte for byte as it was. Every run has a time-out."""
import os
import shutil
import subprocess

from cli_support import check, check_equal, finish, run, scratch
from window_support import DEMO_NES, PAD_ECHO_NES

DUMMY = {"SDL_VIDEODRIVER": "dummy", "CORVANE_REPLAY_RECORD": "0", "CORVANE_NO_LAUNCHER": "1"}
TIME_OUT = 60
folder = scratch("window_files")
path = lambda name: os.path.join(folder, name)


def window(args):
    try:
        return run(args, env=DUMMY, timeout=TIME_OUT)
    except subprocess.TimeoutExpired:
        return None


def make(name, data):
    open(path(name), "wb").write(data)
    return path(name)


image = shutil.copy(PAD_ECHO_NES, path("pad.nes"))
state = path("s.state")
r = run([image, "--frames", "2", "--save-state", "1:" + state])
check_equal(r.status, 0, "the fixture state is saved")
pad = make("vp.txt", b"0 A\n3 START\n")
config = path("config.ini")
SAME = "the same file as "
E = ["--exit-after", "3"]

# (arguments, exit status, text standard error must hold, files that keep their bytes)
script = make("script.txt", b"2 START\n")
CASES = [
    ([image] + E + ["--config", image], 2, "--config %s: %sthe cartridge image" % (image, SAME), [image]),
    ([image] + E + ["--config", script, "--window-input", script], 2,
     "--config %s: %s--window-input" % (script, SAME), [script]),
    ([image] + E + ["--config", pad, "--virtual-pad", pad], 2, "--config %s: %s--virtual-pad" % (pad, SAME), [pad]),
    ([image] + E + ["--config", config, "--present-out", config], 2, "--config %s: %s--present-out" % (config, SAME),
     []),
    # A headless run reads no config.ini, but its pad script is still an input.
    ([image, "--frames", "3", "--virtual-pad", pad, "--screenshot", pad], 2,
     "--screenshot %s: %s--virtual-pad" % (pad, SAME), [pad]),
]
for args, status, err, kept in CASES:
    name = " ".join(args[1:])
    before = {f: open(f, "rb").read() for f in kept}
    r = window(args)
    if not check(r is not None, name + ": finished within %d s" % TIME_OUT):
        continue
    check_equal(r.status, status, name + ": exit status (%r)" % r.err[-300:])
    check(err in r.err, "%s: %r in %r" % (name, err, r.err[-300:]))
    for f, data in before.items():
        check(open(f, "rb").read() == data, "%s: %s keeps its bytes" % (name, f))

# A settings file that is a FIFO or a device neither blocks the start nor is
# replaced: it is refused like any other file the run cannot keep.
lonely = path("config.fifo")
os.mkfifo(lonely)
for special in [lonely, "/dev/zero"]:
    r = window([image] + E + ["--config", special])
    if check(r is not None, "--config %s: the start does not block" % special):
        check_equal(r.status, 2, "--config %s: refused (%r)" % (special, r.err[-300:]))
        check("--config %s: is a " % special in r.err and "not a regular file" in r.err,
              "--config %s: said (%r)" % (special, r.err[-300:]))
check(os.path.exists(lonely) and not os.path.isfile(lonely), "the FIFO is still a FIFO")

# A hand-edited config.ini keeps the user's lines; a run that changes no
# setting does not write it at all.
r = window([image] + E + ["--config", config])
check_equal(r.status, 0, "first run writes config.ini")
edited = "; my own notes\n[Mine]\nanswer = 42\n" + open(config).read() + "[Later]\nkeep = this\n"
open(config, "w").write(edited)
inode = os.stat(config).st_ino
r = window([image] + E + ["--config", config])
check_equal(r.status, 0, "a run with the edited config.ini")
check_equal(open(config).read(), edited, "the edited config.ini keeps its bytes")
check_equal(os.stat(config).st_ino, inode, "and is not written again")

# Replays: the config copy beside every segment counts against the history's
# size limit (a 700 kB config.ini, 2 MiB of history, a segment every 2
# frames), and the recorder makes only new files in a folder only we write.
big_config = path("big.ini")
open(big_config, "w").write("[Mine]\n" + "; notes\n" * 100000)
replays = path("replays")
env = dict(DUMMY, CORVANE_REPLAY_RECORD="1", CORVANE_REPLAY_DIR=replays, CORVANE_REPLAY_SEGMENT_FRAMES="2",
           CORVANE_REPLAY_HISTORY_MIB="2")
r = run([image, "--exit-after", "60", "--config", big_config], env=env, timeout=TIME_OUT)
check_equal(r.status, 0, "a recorded run with a large config.ini")
total = sum(os.path.getsize(os.path.join(replays, f)) for f in os.listdir(replays))
check(0 < total <= 2 << 20, "the replay folder keeps within its 2 MiB limit (%d bytes)" % total)
shared = path("shared_replays")
os.makedirs(shared)
os.chmod(shared, 0o777)
r = run([image, "--exit-after", "3", "--config", config], env=dict(env, CORVANE_REPLAY_DIR=shared), timeout=TIME_OUT)
check("may be written by another user" in r.err, "a folder others may write is not used (%r)" % r.err[-300:])
check_equal(os.listdir(shared), [], "and nothing is made in it")

# A window run whose replays go elsewhere makes no data folder of its own.
home = path("home")
os.makedirs(home)
diagnostics = path("diagnostics")
quiet = {k: v for k, v in env.items() if k != "CORVANE_REPLAY_DIR"}
r = run([image, "--exit-after", "3", "--config", config],
        env=dict(quiet, HOME=home, XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                 CORVANE_DIAGNOSTICS_DIR=diagnostics), timeout=TIME_OUT)
check_equal(r.status, 0, "a run with a home of its own")
check(any(f.endswith(".cycreplay") for f in os.listdir(diagnostics)), "the replay went to the diagnostics folder")
check_equal(os.listdir(home), [], "nothing is made in the home folder")

finish()
