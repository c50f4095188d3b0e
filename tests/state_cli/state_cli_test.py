"""Save states, input scripts and cheats through the command line: a run
saved after frame 100 and resumed from the file gives the uninterrupted run's
hash lines; the state file's header; refused states and scripts with their
messages; a script's pad bytes, POKE and HOLD visible in --mem-out."""
import os
import struct

from cli_support import check, check_equal, finish, memory_rows, read_hash_lines, run, scratch

PROGRAM = os.environ["STATE_FRAMES_NES"]  # tests/asm/state_frames.s
folder = scratch("state_cli")
path = lambda name: os.path.join(folder, name)

# --- save after frame 100 of 200, resume from the file --------------------------
r = run([PROGRAM, "--frames", "200", "--hash-out", path("full.txt"), "--save-state", "100:" + path("s.state")])
check_equal(r.status, 0, "full run: exit status")
check("state: saved %s after frame 100" % path("s.state") in r.lines(), "full run reports the save")
full = read_hash_lines(path("full.txt"))

data = open(path("s.state"), "rb").read()
magic, version, _, _, _, _, frame = struct.unpack("<8sIIIIII", data[:32])
check_equal(magic, b"CYCSTATE", "state file magic")
check_equal(version, 2, "state file version of an NTSC machine without a Zapper")
check_equal(frame, 101, "the header carries the frames completed")
tags = []
pos = 32
while pos + 8 <= len(data):
    tag, length = struct.unpack("<4sI", data[pos:pos + 8])
    tags.append(tag.decode())
    pos += 8 + length
check_equal(tags[:12], ["CPU ", "HW  ", "TIME", "CART", "CHRR", "PPU ", "PICI", "PICL", "PICB", "APU ", "AOUT", "TRAC"],
            "sections in the writer's order")
check_equal((tags[-1], pos), ("END ", len(data)), "END closes the file")
check(not [n for n in os.listdir(folder) if ".tmp" in n], "no temporary file is left beside the state")

r = run([PROGRAM, "--frames", "200", "--hash-out", path("resumed.txt"), "--load-state", path("s.state")])
check_equal(r.status, 0, "resumed run: exit status")
check("state: loaded %s, continuing at frame 101" % path("s.state") in r.lines(), "resumed run reports the load")
resumed = read_hash_lines(path("resumed.txt"))
check_equal([h["frame"] for h in resumed], list(range(101, 200)), "the resumed run writes frames 101 to 199")
check(resumed == full[101:], "the resumed run gives the uninterrupted run's hash lines")

# --- refusals -------------------------------------------------------------------
open(path("garbage.state"), "wb").write(b"not a state at all, not even close" * 4)
cut = path("cut.state")
open(cut, "wb").write(data[:5000])
other = path("other.state")
open(other, "wb").write(data[:12] + bytes([data[12] ^ 1]) + data[13:])
for state, message in [(path("garbage.state"), "not a save state"), (cut, "truncated save state"),
                       (other, "save state of another program"), (path("none.state"), "no save state there")]:
    r = run([PROGRAM, "--frames", "5", "--load-state", state])
    check_equal((r.status, r.err), (2, "--load-state %s: %s\n" % (state, message)), "refused state " + state)

r = run([PROGRAM, "--frames", "10", "--hash-out", path("stopped.txt"), "--save-state",
         "3:" + path("no-such-folder/x.state")])
unwritable = path("no-such-folder/x.state")
check_equal((r.status, r.err), (2, "--save-state %s: cannot write the save state file\n" % unwritable),
            "an unwritable state ends the run")
check_equal(len(open(path("stopped.txt")).read().splitlines()), 4, "no frame runs after the failed save")

# --- an input script: pad bytes, POKE and HOLD in --mem-out ----------------------
# The program reads port 1 into $03 in every NMI and counts frames at $02.
script = path("script.txt")
open(script, "w").write("# pads, a poke and a hold\n"
                        "0 POKE $0300 AB\n"
                        "5 HOLD $0002 55\n"
                        "5 hold $0310-$0312 0x0C\n"
                        "8 1:A+START\n")
r = run([PROGRAM, "--frames", "20", "--input", script, "--mem-frame", "19", "--mem-out", path("m.txt")])
check_equal(r.status, 0, "scripted run: exit status")
check("input: 1 steps, 0 disk events, 3 cheat commands from %s" % script in r.lines(), "the script's summary line")
ram = memory_rows(path("m.txt"), "ram")
check_equal(ram[0x300], 0xAB, "POKE $0300 AB")
check_equal(ram[0x310:0x313], b"\x0c\x0c\x0c", "HOLD $0310-$0312")
check_equal(ram[2], 0x56, "HOLD $0002 55 before the frame, then the NMI's count")
check_equal(ram[3], 0x90, "port 1 reads A+START")

for text, message in [("3 poke 2000 1\n", "cheat: $2000-$2000 is not RAM ($0000-$1FFF, $6000-$DFFF): poke 2000 1\n"),
                      ("30 DISK_PRESS\n", "bad disk command: DISK_PRESS\n")]:
    open(script, "w").write(text)
    r = run([PROGRAM, "--frames", "5", "--input", script])
    check_equal((r.status, r.err), (2, script + ": " + message), "refused script " + text.strip())

finish()
