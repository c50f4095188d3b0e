"""The disk-system BIOS from the command line: none selected, a file of the
wrong size or CRC, one that cannot be read, the sidecar that names the
expected CRC, and devices or FIFOs that must not hang the start."""
import os
import shutil

import fds_images as images
from cli_support import check, check_equal, finish, run, scratch
from fds_support import FDS_BIOS, bios_copy, run_disk, swap_sides, write_image

folder = scratch("bios")
image = write_image(folder, "swap.fds", images.fwnes(swap_sides()))


def refused(bios, expected, timeout=20):
    args = [image, "--headless", "--frames", "1", "--no-save"] + (["--fds-bios", bios] if bios else [])
    r = run(args, timeout=timeout)
    check_equal(r.status, 2, "exit status with BIOS %s" % bios)
    check(expected in r.err, "BIOS %s: %r in %r" % (bios, expected, r.err))


refused(None, "swap.fds needs the Famicom Disk System BIOS, and none is selected.\nTo provide it, give --fds-bios FILE")
small = os.path.join(folder, "small.bin")
open(small, "wb").write(bytes(100))
refused(small, "small.bin (--fds-bios) is not the FDS BIOS: 100 bytes, CRC32 ")
zeros = os.path.join(folder, "zeros.bin")
open(zeros, "wb").write(bytes(8192))
refused(zeros, "is not the FDS BIOS: 8192 bytes, CRC32 D8F49994; expected 8192 bytes, CRC32 5E607DCF.\n"
               "To use the right file, give --fds-bios the RAM Adapter BIOS.")
refused(os.path.join(folder, "missing.bin"), "Cannot read the FDS BIOS %s (--fds-bios)." % os.path.join(folder, "missing.bin"))

# Our BIOS is accepted through its sidecar's crc32 line, and only through it.
bare = os.path.join(folder, "bare.bin")
shutil.copy(FDS_BIOS, bare)
refused(bare, "expected 8192 bytes, CRC32 5E607DCF")
bios = bios_copy(folder)
r = run_disk(image, bios, 1, "--no-save")
check_equal(r.status, 0, "the BIOS with its sidecar")
check("BIOS %s (CRC32 " % bios in r.out, r.out)
sized = os.path.join(folder, "sized.bin")
shutil.copy(FDS_BIOS, sized)
open(os.path.join(folder, "sized.toml"), "w").write(open(os.path.splitext(FDS_BIOS)[0] + ".toml").read() + " size = 4096\n")
refused(sized, "expected 4096 bytes")

# A device or a FIFO is no BIOS file: refused at once, never read to its end.
refused("/dev/zero", "Cannot read the FDS BIOS /dev/zero (--fds-bios).")
fifo = os.path.join(folder, "bios.fifo")
os.mkfifo(fifo)
refused(fifo, "Cannot read the FDS BIOS %s (--fds-bios)." % fifo)
big = os.path.join(folder, "big.bin")
open(big, "wb").write(bytes(1 << 20))
refused(big, "is not the FDS BIOS: 1048576 bytes")

# The sidecars read beside the image and the BIOS are inputs: no output of
# the run may replace them.
bios_sidecar = os.path.join(folder, "bios.toml")
image_sidecar = os.path.join(folder, "swap.toml")
SAME = "the same file as "
for extra, expected, kept in [
    (["--fds-export-ips", bios_sidecar], "--fds-export-ips %s: %sthe BIOS's sidecar" % (bios_sidecar, SAME),
     bios_sidecar),
    (["--hash-out", bios_sidecar], "--hash-out %s: %sthe BIOS's sidecar" % (bios_sidecar, SAME), bios_sidecar),
    (["--hash-out", image_sidecar], "--hash-out %s: %sthe image's sidecar" % (image_sidecar, SAME), image_sidecar),
    (["--fds-export-ips", image_sidecar], SAME + "the image's sidecar", image_sidecar),
    (["--hash-out", bios], "--hash-out %s: %s--fds-bios" % (bios, SAME), bios),
]:
    before = open(kept, "rb").read()
    r = run_disk(image, bios, 1, "--no-save", *extra)
    name = " ".join(extra)
    check_equal(r.status, 2, name + ": exit status")
    check(expected in r.err, "%s: %r in %r" % (name, expected, r.err))
    check(open(kept, "rb").read() == before, name + ": %s keeps its bytes" % kept)
r = run_disk(image, bios, 1, "--no-save")
check_equal(r.status, 0, "the BIOS is still accepted through its sidecar")

finish()
