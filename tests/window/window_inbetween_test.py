"""A game that presents 240 pictures a second: the console paced at 59.94
frames a second, three in-between pictures a frame at most, every phase
inside the frame, and a clean end (the emulation thread stopped)."""
import os
import re

from cli_support import scratch, check, check_equal, finish, run

GAME = os.environ["INBETWEEN_GAME"]
DEMO_NES = os.environ["DEMO_NES"]

folder = scratch("inbetween")
r = run([DEMO_NES, "--exit-after", "120", "--config", os.path.join(folder, "c.ini")], program=GAME, timeout=100)
check_equal(r.status, 0, "in-between run: " + r.err)
check("window: console paced at 59.9400 frames a second\n" in r.err, "59.94 pacing: " + r.err)
m = re.search(r"in-between pictures: (\d+), phases out of range: (\d+)", r.out)
check(m is not None, "the game's count")
if m:
    pictures = int(m.group(1))
    check(0 < pictures <= 3 * 120, "in-between pictures: %d" % pictures)
    check_equal(int(m.group(2)), 0, "phases out of range")
    print("in-between pictures in 120 frames: %d" % pictures)
print("\n".join(l for l in r.err.splitlines() if l.startswith("[cyc threads]")))
finish()
