"""Booting disk programs through our own BIOS: the two-side program reaches
side B with auto-swap, through scheduled disk events or an input script's
disk words; fast load's lines; every image form and drive profile."""
import os

import fds_images as images
from cli_support import check, check_equal, finish, scratch
from fds_support import bios_copy, line_starting, ram, run_disk, swap_sides, write_image

FRAMES = 160

folder = scratch("boot")
bios = bios_copy(folder)
image = write_image(folder, "swap.fds", images.fwnes(swap_sides()))


def reaches_side_b(*extra, name="mem.txt"):
    mem = os.path.join(folder, name)
    r = run_disk(image, bios, FRAMES, "--no-save", "--mem-out", mem, *extra)
    check_equal(r.status, 0, "exit status of %s" % (extra,))
    check_equal(ram(mem, 0x300), 0xA1, "side A's code ran with %s" % (extra,))
    return r, ram(mem, 0x301) == 0xB2


r, reached = reaches_side_b("--fds-hle", "auto-swap")
check(reached, "auto-swap puts side B in without input")
check_equal(line_starting(r, "fds hle:"), "fds hle: auto-swap on (cli), fast-load off (default)", "resolution line")
check("1 auto swap," in line_starting(r, "fds hle: HLE SWAP;"), "the end line counts the swap: " + r.out)
check("[cyc disk]" not in r.out, "no user disk action")

_, reached = reaches_side_b()
check(not reached, "without auto-swap the program waits for side B")
check(line_starting(_, "fds hle:") .startswith("fds hle: HLE OFF;"), "no source: no resolution line, HLE off")

r, reached = reaches_side_b("--fds-event", "60:eject", "--fds-event", "70:insert=1B")
check(reached, "scheduled disk events swap the side")
check("[cyc disk] f=60 eject\n" in r.out and "[cyc disk] f=70 insert side 1\n" in r.out, "event lines: " + r.out)

script = os.path.join(folder, "disk.txt")
open(script, "w").write("60 DISK_EJECT\n70 DISK_INSERT B\n")
r, reached = reaches_side_b("--input", script)
check(reached, "an input script's disk words swap the side")
check("input: 0 steps, 2 disk events, 0 cheat commands" in r.out, "script line: " + r.out)
open(script, "w").write("60 DISK_EJECT\n")
r, reached = reaches_side_b("--input", script, "--fds-event", "70:insert=1B")
check(reached, "a script's and the command line's disk events together")
check("input: 0 steps, 2 disk events, 0 cheat commands" in r.out, "the script line counts --fds-event: " + r.out)

# Fast load: the frames that read the disk are counted in load spans.
r, reached = reaches_side_b("--fds-hle", "all")
check(reached, "auto-swap and fast load together")
check_equal(line_starting(r, "fds hle:"), "fds hle: auto-swap on (cli), fast-load on (cli)", "both on")
end = line_starting(r, "fds hle: HLE SWAP FAST;")
check(end is not None and " load span" in end and "(unpaced)" in end, "fast-load end line: %s" % end)

# The words come from the environment too; a bad word is refused.
r, _ = reaches_side_b(name="env.txt") if False else (None, None)
r = run_disk(image, bios, 5, "--no-save", env={"CORVANE_FDS_HLE": "fast_load"})
check_equal(line_starting(r, "fds hle:"), "fds hle: auto-swap off (default), fast-load on (env)", "env source")
r = run_disk(image, bios, 5, "--no-save", "--fds-hle", "fast")
check_equal(r.status, 2, "a bad word ends the run")
check("--fds-hle: unknown word at 'fast' (auto-swap, fast-load, all, off)" in r.err, "bad word message: " + r.err)

# Without the sidecar the BIOS has no known disk-ID check: auto-swap refused.
bare = write_image(folder, "bare.fds", images.fwnes(swap_sides()), sidecar=False)
r = run_disk(bare, bios, 5, "--no-save", "--fds-hle", "auto-swap")
check_equal(line_starting(r, "fds hle:"),
            "fds hle: auto-swap REFUSED (cli): no disk-ID check anchor is known for this BIOS, fast-load off (default)",
            "refusal without an anchor")

# Every image form and drive profile boots the program.
forms = [("swap.fds", images.fwnes), ("swap.bin", images.raw), ("swap.qd", images.qd)]
for name, build in forms:
    path = write_image(folder, name, build(swap_sides()))
    for profile in ("mesen", "mesen2", "hardware"):
        mem = os.path.join(folder, "form.txt")
        r = run_disk(path, bios, FRAMES, "--no-save", "--fds-hle", "auto-swap", "--fds-profile", profile,
                     "--mem-out", mem)
        check(r.status == 0 and ram(mem, 0x301) == 0xB2, "%s with profile %s reaches side B" % (name, profile))
        check("2 sides" in (line_starting(r, "fds: ") or ""), "%s: two sides" % name)

# The disk system is NTSC only.
r = run_disk(image, bios, 5, "--no-save", "--region", "pal")
check_equal(r.status, 2, "--region pal with a disk")
check("PAL timing is not supported for FDS" in r.err, "PAL message: " + r.err)

finish()
