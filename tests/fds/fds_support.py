"""Shared pieces of the disk-system tests: our BIOS, disk images of our own
programs, and readers for the memory dump."""
import os
import re
import shutil

import fds_images as images
from cli_support import run, scratch

FDS_BIOS = os.environ["FDS_BIOS"]
PROGRAMS = os.environ["FDS_PROGRAMS"]
SIDECAR = " hle_id_check = 0xE010\n hle_id_pointer = 0x00\n"


def program(name):
    return open(os.path.join(PROGRAMS, name + ".bin"), "rb").read()


def swap_sides():
    """The two-side program: side A boots and asks for side B's file."""
    flat = program("disk_swap")
    a = images.side_blocks(0, 1, [(0, b"MAIN", 0x6000, images.program_file(flat, 0x6000, 0x100)),
                                  (1, b"VECTORS", 0xDFF6, images.program_file(flat, 0xDFF6, 10))])
    b = images.side_blocks(1, 0, [(0x10, b"SIDEB", 0x7000, images.program_file(flat, 0x7000, 0x100))])
    return [a, b]


def write_sides(name=b"TST"):
    flat = program("disk_write")
    return [images.side_blocks(0, 2, [(0, b"MAIN", 0x6000, images.program_file(flat, 0x6000, 0x100)),
                                      (1, b"VECTORS", 0xDFF6, images.program_file(flat, 0xDFF6, 10)),
                                      (2, b"SAVEDATA", 0x6800, images.program_file(flat, 0x6800, 16))], name)]


def audio_sides(settings):
    """The audio program with its register writes: (offset from $4000, value) pairs."""
    flat = program("disk_audio")
    data = bytes(b for pair in settings for b in pair) + b"\xff"
    return [images.side_blocks(0, 2, [(0, b"MAIN", 0x6000, images.program_file(flat, 0x6000, 0x100)),
                                      (1, b"VECTORS", 0xDFF6, images.program_file(flat, 0xDFF6, 10)),
                                      (2, b"SETTINGS", 0x6800, data)])]


def bios_copy(folder):
    """Our BIOS and its sidecar (the CRC-32 the runtime then expects)."""
    path = os.path.join(folder, "bios.bin")
    shutil.copy(FDS_BIOS, path)
    shutil.copy(os.path.splitext(FDS_BIOS)[0] + ".toml", os.path.join(folder, "bios.toml"))
    return path


def write_image(folder, name, data, sidecar=True):
    path = os.path.join(folder, name)
    open(path, "wb").write(data)
    if sidecar:
        open(os.path.splitext(path)[0] + ".toml", "w").write(SIDECAR)
    return path


def run_disk(image, bios, frames, *extra, **kw):
    args = [image, "--headless", "--frames", str(frames), "--fds-bios", bios] + list(extra)
    return run(args, **kw)


def ram(dump_path, address):
    """A CPU RAM byte from a --mem-out dump."""
    row = address & ~0x1F
    for line in open(dump_path):
        m = re.match(r"ram ([0-9A-F]{4}): (.*)", line)
        if m and int(m.group(1), 16) == row:
            return int(m.group(2).split()[address - row], 16)
    raise KeyError(address)


def line_starting(run_result, prefix):
    for line in run_result.lines():
        if line.startswith(prefix):
            return line
    return None
