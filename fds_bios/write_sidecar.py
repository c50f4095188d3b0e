"""Writes the BIOS sidecar: the CRC-32 and size the runtime expects of it."""
import sys
import zlib

bios = open(sys.argv[1], "rb").read()
with open(sys.argv[2], "w") as out:
    out.write("# Icebrand's own disk-system BIOS\n")
    out.write(" crc32 = 0x%08X\n" % zlib.crc32(bios))
    out.write(" size = %u\n" % len(bios))
