"""Failures that must never pass for success: an output file that cannot be
created or written gives "cannot write FILE" and a non-zero status; a number
that is not a number is refused; two identical runs write identical files."""
import filecmp
import os

from cli_support import DEMO_NES, check, check_equal, finish, run, scratch

folder = scratch("faults")
missing = os.path.join(folder, "no-such-folder", "out")

# (option, whether it is also tried on /dev/full: pictures are written
# through a temporary file and a rename, which must never aim at a device,
# and the miss log reads its old file first)
OUTPUTS = [
    (["--hash-out", "{}"], True),
    (["--trace-frame", "0", "--trace-out", "{}"], True),
    (["--state-out", "{}"], True),
    (["--state-frame", "1", "--state-out", "{}"], True),
    (["--mem-out", "{}"], True),
    (["--mem-frame", "1", "--mem-out", "{}"], True),
    (["--wav-out", "{}"], True),
    (["--frame-log", "{}"], True),
    (["--ring-out", "{}"], True),
    (["--screenshot", "{}"], False),
    (["--screenshot", "{}.png", "--shot-every", "1"], False),
    (["--miss-log", "{}"], False),
    (["--present-out", "{}"], False),
]

# A file that cannot be created, and a device that takes no bytes.
for target in (missing, "/dev/full"):
    for option, on_device in OUTPUTS:
        if target == "/dev/full" and not on_device:
            continue
        args = [a.replace("{}", target) for a in option]
        r = run([DEMO_NES, "--frames", "3"] + args)
        name = " ".join(args)
        check(r.status != 0, name + ": non-zero status")
        check("cannot write " + target in r.err, name + ": says it cannot write (%r)" % r.err)

# An output asked for at a frame the run never reaches was not written.
r = run([DEMO_NES, "--frames", "3", "--mem-frame", "7", "--mem-out", os.path.join(folder, "m.txt")])
check_equal(r.status, 2, "--mem-frame past the end: status")
check_equal(r.err, "--mem-out %s: frame 7 was not run (the run ended at frame 3)\n" % os.path.join(folder, "m.txt"),
            "--mem-frame past the end: message")
r = run([DEMO_NES, "--frames", "3", "--trace-out", os.path.join(folder, "t.txt")])
check_equal((r.status, r.err), (2, "--trace-out needs --trace-frame N (the frame to trace)\n"),
            "--trace-out without a frame")

# Numbers that are not numbers.
for value in ["abc", "1e3", "0x10", " ", "5 frames"]:
    r = run([DEMO_NES, "--frames", value])
    check_equal((r.status, r.err), (2, "--frames: not a number: %s\n" % value), "--frames %r" % value)
r = run([DEMO_NES, "--frames", " 2"])
check_equal(r.status, 0, "leading blanks are allowed")

# Two identical runs give byte-identical files.
outputs = {}
for n in (1, 2):
    base = os.path.join(folder, "run%d" % n)
    os.makedirs(base)
    args = [DEMO_NES, "--frames", "40", "--hash-out", base + "/h.txt", "--trace-frame", "20", "--trace-out",
            base + "/t.txt", "--mem-out", base + "/m.txt", "--state-out", base + "/s.txt", "--wav-out",
            base + "/a.wav", "--screenshot", base + "/p.png", "--shot-every", "13", "--frame-log", base + "/f.cyc",
            "--ring-out", base + "/r.txt", "--miss-log", base + "/miss.txt"]
    r = run(args)
    check_equal(r.status, 0, "determinism run %d" % n)
    outputs[n] = r.out.replace(base, "BASE")
names = sorted(os.listdir(os.path.join(folder, "run1")))
check_equal(names, sorted(os.listdir(os.path.join(folder, "run2"))), "both runs wrote the same files")
check(len(names) >= 12, "every output was written (%d files)" % len(names))
for name in names:
    check(filecmp.cmp(os.path.join(folder, "run1", name), os.path.join(folder, "run2", name), shallow=False),
          "identical " + name)
check_equal(outputs[1], outputs[2], "identical standard output")

finish()
