"""The files a run is given, as a careless or hostile user gives them: outputs
that name an input or each other, devices, folders, FIFOs, links, huge sparse
files, endless lines, and options that would do nothing. Every run here has a
time-out, so a hang fails the test instead of stalling it. Fixtures are made
here: sparse files by truncation, FIFOs by mkfifo, links by symlink."""
import os
import shutil
import signal
import stat
import struct
import subprocess
import threading
import time

from cli_support import DEMO_NES, ICEBRAND, check, check_equal, finish, read_wav, run, scratch

BATTERY_COUNTER_NES = os.environ["BATTERY_COUNTER_NES"]
TIME_OUT = 60  # seconds; every run below takes well under one
folder = scratch("files")
path = lambda name: os.path.join(folder, name)


def make(name, data):
    open(path(name), "wb").write(data)
    return path(name)


def fifo(name):
    if not os.path.exists(path(name)):
        os.mkfifo(path(name))
    return path(name)


def sparse(name, size):
    with open(path(name), "wb") as f:
        f.truncate(size)
    return path(name)


def bounded_run(args, **kwargs):
    try:
        return run(args, timeout=TIME_OUT, **kwargs)
    except subprocess.TimeoutExpired:
        return None


def run_table(title, rows):
    """rows: (arguments, exit status, texts standard error must hold, files
    that must keep their bytes)."""
    for args, status, err_texts, kept in rows:
        name = "%s: %s" % (title, " ".join(args))
        before = {f: open(f, "rb").read() for f in kept}
        r = bounded_run(args)
        if not check(r is not None, name + ": finished within %d s" % TIME_OUT):
            continue
        check_equal(r.status, status, name + ": exit status (%r)" % r.err)
        for text in err_texts:
            check(text in r.err, "%s: standard error holds %r (got %r)" % (name, text, r.err))
        for f, data in before.items():
            check(open(f, "rb").read() == data, "%s: %s keeps its bytes" % (name, f))


image = shutil.copy(DEMO_NES, path("demo.nes"))
script = make("script.txt", b"# a short script\n5 START\n6\n")
state = path("s.state")
r = run([image, "--frames", "2", "--save-state", "1:" + state])
check_equal(r.status, 0, "the fixture state is saved")
os.makedirs(path("sub"))
os.link(image, path("hard.nes"))
os.symlink(image, path("link.nes"))
H = ["--frames", "3"]
SAME = "the same file as "

# --- clobbering: refused before anything is opened -----------------------------
run_table("clobber", [
    ([image] + H + ["--hash-out", image], 2, ["--hash-out %s: %sthe cartridge image %s" % (image, SAME, image)],
     [image]),
    ([image] + H + ["--save-state", "1:" + image], 2, [SAME + "the cartridge image"], [image]),
    ([image] + H + ["--screenshot", image], 2, [SAME + "the cartridge image"], [image]),
    ([image] + H + ["--wav-out", image], 2, [SAME + "the cartridge image"], [image]),
    ([image] + H + ["--state-out", path("hard.nes")], 2, [SAME + "the cartridge image"], [image]),
    ([image] + H + ["--mem-out", path("link.nes")], 2, [SAME + "the cartridge image"], [image]),
    ([image] + H + ["--input", script, "--hash-out", path("sub/../script.txt")], 2, [SAME + "--input"], [script]),
    ([image] + H + ["--input", script, "--miss-log", script], 2, [SAME + "--input"], [script]),
    ([image] + H + ["--load-state", state, "--hash-out", state], 2, [SAME + "--load-state"], [state]),
    ([image] + H + ["--load-state", state, "--capture-log", state], 2, [SAME + "--load-state"], [state]),
    ([image] + H + ["--hash-out", path("o.txt"), "--trace-frame", "0", "--trace-out", path("o.txt")], 2,
     ["--hash-out %s: %s--trace-out" % (path("o.txt"), SAME)], []),
    ([image] + H + ["--frame-log", path("o.txt"), "--ring-out", path("./o.txt")], 2, [SAME + "--ring-out"], []),
])
check(not os.path.exists(path("o.txt")), "a refused pair of outputs creates neither")

# A refused run leaves an old output as it was: every input is checked first.
old_hash = make("old_hash.txt", b"old hash lines\n")
broken_state = make("broken.state", b"CYCSTATE" + bytes(40))
run_table("refused runs keep old outputs", [
    ([image] + H + ["--hash-out", old_hash, "--input", path("no-script.txt")], 2, ["cannot read"], [old_hash]),
    ([image] + H + ["--hash-out", old_hash, "--load-state", broken_state], 2, ["--load-state"], [old_hash]),
    ([image] + H + ["--hash-out", old_hash, "--zapper-port", "1", "--zapper-input", path("none.txt")], 2,
     ["Zapper input"], [old_hash]),
])

# A refused run does not rewrite the battery save, not even with its own
# bytes: its time stays too.
battery_image = shutil.copy(BATTERY_COUNTER_NES, path("counter.nes"))
battery = path("counter.sav")
r = run([battery_image, "--frames", "3", "--save-file", battery])
check(r.status == 0 and os.path.exists(battery), "the battery fixture is saved")
os.utime(battery, ns=(1_000_000_000, 1_000_000_000))
r = bounded_run([battery_image] + H + ["--save-file", battery, "--input", make("refused.txt", b"0 NOPE\n")])
check(r is not None and r.status == 2, "a refused script refuses the run")
check_equal(os.stat(battery).st_mtime_ns, 1_000_000_000, "the refused run left the battery save untouched")

# --- special files --------------------------------------------------------------
# Whole-file outputs are never aimed at a system device here: a fault would
# replace it when the tests run as root. A FIFO stands for them (below).
os.makedirs(path("a_folder"))
d = path("a_folder")
NOT_REGULAR = "is a directory, not a regular file"
run_table("special files", [
    ([d] + H, 2, ["cannot load selected ROM", "%s: %s" % (d, NOT_REGULAR)], []),
    ([image] + H + ["--load-state", d], 2, ["--load-state %s: %s" % (d, NOT_REGULAR)], []),
    ([image] + H + ["--input", d], 2, ["cannot read %s: %s" % (d, NOT_REGULAR)], []),
    ([image] + H + ["--input", "/dev/zero"], 2, ["is a character device, not a regular file"], []),
    ([image] + H + ["--wav-out", d], 2, ["--wav-out %s: %s" % (d, NOT_REGULAR)], []),
    ([image] + H + ["--screenshot", d], 2, ["--screenshot %s: %s" % (d, NOT_REGULAR)], []),
    ([image] + H + ["--miss-log", "/dev/zero"], 2, ["--miss-log /dev/zero: is a character device"], []),
    ([image] + H + ["--capture-log", "/dev/zero"], 2, ["--capture-log /dev/zero: is a character device"], []),
    # A stream may go to a device: /dev/null takes it and stays a device.
    ([image] + H + ["--hash-out", "/dev/null", "--trace-frame", "1", "--trace-out", "/dev/null"], 2,
     [SAME + "--trace-out"], []),
    ([image] + H + ["--hash-out", "/dev/null", "--wav-out", "/dev/stderr"], 0, ["RIFF"], []),
])
check(stat.S_ISCHR(os.stat("/dev/null").st_mode), "/dev/null is still a device")

# --- hangs: FIFOs with nobody at the other end, endless devices -----------------
lonely = fifo("lonely.fifo")
run_table("hangs", [
    ([lonely] + H, 2, ["%s: is a FIFO, not a regular file" % lonely], []),
    ([image] + H + ["--input", lonely], 2, ["is a FIFO"], []),
    ([image] + H + ["--load-state", lonely], 2, ["is a FIFO"], []),
    ([image] + H + ["--zapper-port", "1", "--zapper-input", lonely], 2, ["is a FIFO"], []),
    ([image] + H + ["--hash-out", lonely], 2, ["cannot write %s: a FIFO with no reader" % lonely], []),
    ([image] + H + ["--wav-out", lonely], 2, ["cannot write %s: a FIFO with no reader" % lonely], []),
    ([image] + H + ["--save-state", "1:" + lonely], 2, ["is a FIFO, not a regular file"], []),
])

# The test cartridge report on a crafted menu: a page table claiming
# thousands of pages over a PRG with no end mark walks a bounded distance.
prg = bytearray(32768)
prg[0x100:0x102] = struct.pack("<H", 0xFFFE)
prg[0x7FFC:0x7FFE] = struct.pack("<H", 0x8000)
crafted = make("menu.nes", b"NES\x1a\x02\x00\x00\x00" + bytes(8) + bytes(prg))
start = time.monotonic()
r = bounded_run([crafted, "--acccoin", "--frames", "2"])
if check(r is not None, "crafted menu: the report finishes"):
    check("AccuracyCoin: 0/0 passed" in r.out, "crafted menu: an empty report (%r)" % r.out[-200:])

# Cheat lines in descending frame order are sorted once, not one insert each.
with open(path("cheats.txt"), "w") as f:
    for frame in range(400000, 0, -1):
        f.write("%d POKE $0300 %02X\n" % (frame, frame & 0xFF))
r = bounded_run([image, "--frames", "2", "--input", path("cheats.txt")])
if check(r is not None, "400,000 descending cheat lines load in time"):
    check("400000 cheat commands" in r.out, "every cheat line is read (%r)" % r.out[:300])

# --- bounded reads: sizes are checked before anything is read -----------------
huge = 6 << 30
big_image = sparse("huge.nes", huge)
with open(big_image, "r+b") as f:
    f.write(open(image, "rb").read(16))  # a valid header in front of 6 GB
big_state = sparse("huge.state", huge)
with open(big_state, "r+b") as f:
    f.write(open(state, "rb").read(32))  # a valid state header
TOO_BIG = "is %d bytes, more than the" % huge
run_table("bounded reads", [
    ([big_image] + H, 2, ["cannot load selected ROM", TOO_BIG], []),
    ([image] + H + ["--load-state", big_state], 2, ["--load-state %s: %s" % (big_state, TOO_BIG)], []),
    ([image] + H + ["--input", sparse("huge.txt", huge)], 2, [TOO_BIG], []),
    ([image] + H + ["--zapper-port", "1", "--zapper-input", path("huge.txt")], 2, [TOO_BIG], []),
    ([image] + H + ["--miss-log", sparse("huge_miss.txt", huge)], 2, ["--miss-log", TOO_BIG], []),
    ([image] + H + ["--capture-log", sparse("huge_capture.txt", huge)], 2, ["--capture-log", TOO_BIG], []),
    # A state file that is not a state is refused on its first bytes.
    ([image] + H + ["--load-state", sparse("zeros.state", 60 << 20)], 2, ["not a save state"], []),
    # Lines without an end: 10 MB with no newline is read in bounded memory.
    # (and refused by its number: it is no step)
    ([image] + H + ["--input", make("one_line.txt", b"1 " + b"A" * (10 << 20))], 2,
     ["one_line.txt:1: not a controller step"], []),
    ([image] + H + ["--capture-log", make("one_line_capture.txt", b"insn " * (2 << 20))], 0, [], []),
    ([image] + H + ["--miss-log", make("one_line_miss.txt", b"4k:00:8000 " * (1 << 20))], 0, [], []),
    ([image] + H + ["--zapper-port", "1", "--zapper-input", make("one_line_zapper.txt", b"1 " * (1 << 20))], 2,
     ["Zapper input is ordered lines"], []),
])

# --- silent success: what a run did not do is said --------------------------------
run_table("silent success", [
    ([image] + H + ["--save-state", "99:" + path("x.state")], 2,
     ["--save-state %s: frame 99 was not run (the run ended at frame 3)" % path("x.state")], []),
    ([image] + H + ["--load-state", state, "--save-state", "0:" + path("x.state")], 2,
     ["--save-state %s: frame 0 was not run (the run started at frame 2)" % path("x.state")], []),
    ([image, "--frames", "-1"], 2, ["--frames: out of range: -1"], []),
    ([image] + H + ["--input", make("typo.txt", b"0 START\n0 FOO+BAR+TURBO\n")], 2,
     ["typo.txt:2: not a controller step: 0 FOO+BAR+TURBO"], []),
    ([image] + H + ["--shot-every", "5"], 0, ["warning: --shot-every does nothing without --screenshot"], []),
    ([image] + H + ["--ring-frames", "0:2"], 0, ["warning: --ring-frames does nothing without --ring-out"], []),
    ([image] + H + ["--fds-bios", path("bios.rom")], 0, ["warning: --fds-bios does nothing for a cartridge"], []),
])
check(not os.path.exists(path("x.state")), "a state for a frame not run is not written")

# --- outputs through links keep the link and the target's permission bits ----------
target = make("target.state", b"old")
os.chmod(target, 0o640)
os.symlink("target.state", path("via_link.state"))
r = bounded_run([image, "--frames", "2", "--save-state", "1:" + path("via_link.state")])
check(r is not None and r.status == 0, "save state through a link")
check(os.path.islink(path("via_link.state")), "the link is still a link")
check(open(target, "rb").read(8) == b"CYCSTATE", "the link's target holds the state")
check_equal(stat.S_IMODE(os.stat(target).st_mode), 0o640, "the target keeps its permission bits")

# --- the WAV file: a pipe gets one header; a signal still finishes the file -----
pipe = fifo("wav.fifo")
received = []
reader = threading.Thread(target=lambda: received.append(open(pipe, "rb").read()))
reader.start()
r = bounded_run([image, "--frames", "30", "--wav-out", pipe])
reader.join(TIME_OUT)
check(r is not None and r.status == 0, "WAV into a pipe: the run succeeds")
if check(received, "WAV into a pipe: the reader got the stream"):
    data = received[0]
    check_equal(data.count(b"RIFF"), 1, "WAV into a pipe: one header")
    check(len(data) > 44 and (len(data) - 44) % 2 == 0, "WAV into a pipe: whole samples after the header")

for signal_number in (signal.SIGTERM, signal.SIGINT):
    wav, hashes = path("stopped.wav"), path("stopped_hash.txt")
    for f in (wav, hashes):
        if os.path.exists(f):
            os.remove(f)
    p = subprocess.Popen([ICEBRAND, image, "--frames", "100000000", "--wav-out", wav, "--hash-out", hashes],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    deadline = time.monotonic() + TIME_OUT
    while time.monotonic() < deadline and (not os.path.exists(wav) or os.path.getsize(wav) < 100000):
        time.sleep(0.05)
    p.send_signal(signal_number)
    try:
        _, err = p.communicate(timeout=TIME_OUT)
    except subprocess.TimeoutExpired:
        p.kill()
        _, err = p.communicate()
    name = "stopped by %s" % signal.Signals(signal_number).name
    check_equal(p.returncode, 128 + signal_number, name + ": the shell's status for the signal")
    check(b"stopped by signal %d" % signal_number in err, name + ": says so (%r)" % err)
    size = os.path.getsize(wav)
    header = open(wav, "rb").read(44)
    check_equal(struct.unpack("<I", header[40:44])[0], size - 44, name + ": the WAV header counts every sample")
    check_equal(struct.unpack("<I", header[4:8])[0], size - 8, name + ": the RIFF size is the file's")
    check(open(hashes).read().endswith("\n"), name + ": the hash file ends on a whole line")

# --- a stop request ends a paced run within a frame; a stopped or failed
# --save-state leaves neither the state nor its temporary file ---------------------
def leftovers(name):
    return [f for f in os.listdir(folder) if f.startswith(name)]

paced_hashes = path("paced_hash.txt")
p = subprocess.Popen([ICEBRAND, image, "--frames", "100000", "--realtime", "--hash-out", paced_hashes,
                      "--save-state", "99999:" + path("late.state")], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
# The stop handler is armed once the frames run, which the first hash line shows.
deadline = time.monotonic() + TIME_OUT
while time.monotonic() < deadline and (not os.path.exists(paced_hashes) or os.path.getsize(paced_hashes) == 0):
    time.sleep(0.05)
stop_sent = time.monotonic()
p.send_signal(signal.SIGTERM)
try:
    _, err = p.communicate(timeout=TIME_OUT)
except subprocess.TimeoutExpired:
    p.kill()
    _, err = p.communicate()
stop_took = time.monotonic() - stop_sent
print("a paced run ended %.3f s after SIGTERM" % stop_took)
check_equal(p.returncode, 128 + signal.SIGTERM, "paced run stopped: the shell's status for the signal")
# A frame is 1/60 s; the bound leaves room for the process's own exit on a
# busy machine, and is far below the run's remaining 27 minutes.
check(stop_took < 5, "paced run stopped: ended within a frame and the exit (%.3f s)" % stop_took)
check_equal(leftovers("late.state"), [], "stopped before its frame: no state and no temporary file")


def limit_file_size():
    import resource
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (64 << 10, 64 << 10))


p = subprocess.run([ICEBRAND, image, "--frames", "3", "--save-state", "1:" + path("big.state")],
                   capture_output=True, timeout=TIME_OUT, preexec_fn=limit_file_size)
check_equal(p.returncode, 2, "a state write that fails: status 2 (%r)" % p.stderr)
check(b"cannot write the save state file" in p.stderr, "a state write that fails: says so (%r)" % p.stderr)
check_equal(leftovers("big.state"), [], "a state write that fails: no state and no temporary file")

# --- the window's save folder is made only when a save is stored -----------------
program_folder = path("install")
os.makedirs(program_folder)
program = shutil.copy(ICEBRAND, os.path.join(program_folder, "icebrand"))
# --align 9 stops the start after the saves were looked for.
r = bounded_run([BATTERY_COUNTER_NES, "--align", "9"], program=program,
                env={"SDL_VIDEODRIVER": "dummy", "XDG_DATA_HOME": path("data"), "HOME": path("home")})
check(r is not None and r.status != 0, "a window run that cannot start fails")
check(not os.path.exists(os.path.join(program_folder, "saves")), "no saves folder beside the program")
check(not os.path.exists(path("data")) and not os.path.exists(path("home")), "no saves folder in the user's data")

finish()
