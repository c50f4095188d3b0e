"""Disk saves: a program that writes its save file gets a "QVFDSAV" file
after 60 frames without drive motor, the next run puts it back, every
refusal leaves the file as it is, and the IPS form round-trips."""
import os
import shutil
import struct
import zlib

import fds_images as images
from cli_support import ICEBRAND, check, check_equal, finish, scratch
from fds_support import bios_copy, ram, run_disk, write_image, write_sides

FRAMES = 150

folder = scratch("saves")
bios = bios_copy(folder)
image = write_image(folder, "write.fds", images.fwnes(write_sides()))
save = os.path.join(folder, "write.fdssave")


def boot(*extra, image=image):
    mem = os.path.join(folder, "mem.txt")
    if os.path.exists(mem):
        os.remove(mem)
    r = run_disk(image, bios, FRAMES, "--mem-out", mem, *extra)
    counter = ram(mem, 0x310) if os.path.exists(mem) else None
    return r, counter, ram(mem, 0x311) if os.path.exists(mem) else None


r, counter, answer = boot("--save-file", save)
check_equal(r.status, 0, "first run")
check_equal((counter, answer), (1, 0), "the program counted and the BIOS wrote the file")
check("fds: no disk save yet at %s; writes will be saved there" % save in r.out, "no save yet: " + r.out)
saved = [l for l in r.lines() if l.startswith("[cyc disk]") and "saved 1 changed side" in l]
check(len(saved) == 1, "exactly one save, by the idle policy: %s" % r.out)
check("1 disk save written to " + save in r.out, "exit line names the save: " + r.out)
data = open(save, "rb").read()
check(data[:8] == b"QVFDSAV\x1a", "the save file's magic")
check_equal(struct.unpack_from("<I", data, 8)[0], 1, "version")
check_equal(data[35], 1, "one changed side")
check_equal(struct.unpack_from("<I", data, len(data) - 4)[0], zlib.crc32(data[:-4]), "file CRC")

r, counter, _ = boot("--save-file", save)
check("fds: disk save %s: 1 changed side put back" % save in r.out, "the next run applies it: " + r.out)
check_equal(counter, 2, "the counter comes from the save")
good = open(save, "rb").read()


def refused(name, data, reason):
    path = os.path.join(folder, name)
    open(path, "wb").write(data)
    r, _, _ = boot("--save-file", path)
    check_equal(r.status, 2, name + " exit status")
    check("disk save %s is %s; not applied, left as it is" % (path, reason) in r.err, name + ": " + r.err)
    check(open(path, "rb").read() == data, name + " is left as it is")


def with_crc(body):
    return body + struct.pack("<I", zlib.crc32(body))


flipped = bytearray(good)
flipped[60] ^= 0x10
refused("flipped.fdssave", bytes(flipped), "corrupt or truncated")
refused("truncated.fdssave", good[:len(good) // 2], "corrupt or truncated")
newer = bytearray(good[:-4])
newer[8] = 2
refused("newer.fdssave", with_crc(bytes(newer)), "written by a newer version")
other_image = write_image(folder, "other.fds", images.fwnes(write_sides(b"OTH")))
r, _, _ = boot("--save-file", os.path.join(folder, "other.fdssave"), image=other_image)
refused("other.fdssave", open(os.path.join(folder, "other.fdssave"), "rb").read(), "made for a different disk image")

# The saves never write the image.
r, _, _ = boot("--save-file", image)
check_equal(r.status, 2, "save file = image")
check("is the disk image; saves never write the image" in r.err, r.err)

# A save named on the command line must go into a folder that is there.
missing_folder = os.path.join(folder, "missing", "write.fdssave")
r, _, _ = boot("--save-file", missing_folder)
check_equal(r.status, 2, "a disk save in a missing folder")
check("cannot save to %s: its folder does not exist\n" % missing_folder in r.err, r.err)

# A fresh install: no saves folder beside the program yet. The default save
# goes there, made by the first save.
install = scratch("fresh_install")
program = os.path.join(install, "icebrand")
shutil.copy(ICEBRAND, program)
r = run_disk(image, bios, FRAMES, program=program)
check_equal(r.status, 0, "fresh install: " + r.err)
check(os.path.exists(os.path.join(install, "saves", "write.fdssave")), "fresh install: the save is made: " + r.out)

# IPS: export the written disk, then import it into a run without a save.
ips = os.path.join(folder, "write.ips")
r, _, _ = boot("--no-save", "--fds-export-ips", ips)
patch = open(ips, "rb").read()
check(patch[:5] == b"PATCH" and patch[-3:] == b"EOF", "export is an IPS patch")


def ips_apply(source, patch):
    out = bytearray(source)
    at = 5
    while patch[at:at + 3] != b"EOF":
        offset = int.from_bytes(patch[at:at + 3], "big")
        size = int.from_bytes(patch[at + 3:at + 5], "big")
        at += 5
        if size == 0:
            count = int.from_bytes(patch[at:at + 2], "big")
            out[offset:offset + count] = bytes([patch[at + 2]]) * count
            at += 3
        else:
            out[offset:offset + size] = patch[at:at + size]
            at += size
    return bytes(out)


patched = ips_apply(open(image, "rb").read(), patch)
file2 = patched.rfind(b"SAVEDATA")
check(file2 > 0 and patched[file2 + 8 + 6] == 1, "the patched image holds the saved counter")
r, counter, _ = boot("--no-save", "--fds-import-ips", ips)
check("fds: Mesen save %s: 1 side from it" % ips in r.out, "import line: " + r.out)
check_equal(counter, 2, "the imported side boots with the saved counter")
missing = os.path.join(folder, "missing.ips")
r, _, _ = boot("--no-save", "--fds-import-ips", missing)
check_equal(r.status, 2, "a missing IPS file ends the run")
check("cannot read %s\n" % missing in r.err, "missing IPS: " + r.err)
qd_image = write_image(folder, "write.qd", images.qd(write_sides()))
r, _, _ = boot("--no-save", "--fds-export-ips", ips, image=qd_image)
check_equal(r.status, 2, "no IPS for .qd")
check("Mesen 0.9.9 has no .qd saves" in r.err, r.err)

finish()
