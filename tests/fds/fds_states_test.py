"""Save states of disk programs: a state taken during a disk read resumes to
the same hash lines (with its FDSM, FDSH and HOST sections) and is refused
for another disk; every state carries the HOST section, and one without
it still loads."""
import os
import struct

import fds_images as images
from cli_support import DEMO_NES, check, check_equal, finish, run, scratch
from fds_support import bios_copy, run_disk, swap_sides, write_image

FRAMES = 120
STATE_FRAME = 30  # the BIOS is reading side A's files

folder = scratch("states")
bios = bios_copy(folder)
image = write_image(folder, "swap.fds", images.fwnes(swap_sides()))
state = os.path.join(folder, "mid-read.state")


def sections(path):
    data = open(path, "rb").read()
    at, found = 32, {}
    while at + 8 <= len(data):
        tag, length = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        found[tag] = (at, length)
        at += 8 + length
        if tag == b"END ":
            break
    return data, found


full = os.path.join(folder, "full.txt")
r = run_disk(image, bios, FRAMES, "--no-save", "--fds-hle", "auto-swap", "--hash-out", full,
             "--save-state", "%d:%s" % (STATE_FRAME, state))
check_equal(r.status, 0, "run with a state")
data, found = sections(state)
for tag in (b"FDSM", b"FDSH", b"HOST"):
    check(tag in found, "the state has %s" % tag)
check_equal(found[b"FDSH"][1], 80, "FDSH length")
check_equal(found[b"HOST"][1], 40, "HOST length")

resumed = os.path.join(folder, "resumed.txt")
r = run_disk(image, bios, FRAMES, "--no-save", "--fds-hle", "auto-swap", "--hash-out", resumed,
             "--load-state", state)
check_equal(r.status, 0, "resumed run: " + r.err)
check("continuing at frame %d" % (STATE_FRAME + 1) in r.out, "continues after the state's frame: " + r.out)
tail = [l for l in open(full).read().splitlines() if int(l.split()[0]) > STATE_FRAME]
check(len(tail) > 50 and open(resumed).read().splitlines() == tail, "the resumed hash lines equal the full run's")


def refused(name, path, *extra):
    r = run_disk(path, bios, 5, "--no-save", "--load-state", state, *extra)
    check_equal(r.status, 2, name)
    check("save state of another disk image or FDS options" in r.err, name + ": " + r.err)


sides = swap_sides()
changed = [sides[0], sides[1][:-1] + [sides[1][-1][:-1] + b"\x01"]]
refused("another image", write_image(folder, "other.fds", images.fwnes(changed)))
refused("another side count", write_image(folder, "one.fds", images.fwnes(sides[:1])))
refused("other options", image, "--fds-write-at", "mesen")

# Cartridges carry the HOST section too; a state without it still loads.
cart_state = os.path.join(folder, "cart.state")
r = run([DEMO_NES, "--headless", "--frames", "20", "--save-state", "10:" + cart_state])
data, found = sections(cart_state)
check(b"HOST" in found and b"FDSM" not in found, "a cartridge state has HOST and no FDSM")
at, length = found[b"HOST"]
old = os.path.join(folder, "old.state")
open(old, "wb").write(data[:at] + data[at + 8 + length:])
r = run([DEMO_NES, "--headless", "--frames", "20", "--load-state", old])
check_equal(r.status, 0, "a state without HOST loads: " + r.err)
r = run([DEMO_NES, "--headless", "--frames", "20", "--load-state", state])
check_equal(r.status, 2, "a disk state into a cartridge")
check("save state of another program" in r.err, r.err)

finish()
