"""Disk images built from our own programs: the plain side form (blocks back
to back, no gaps or CRCs) in fwNES files ("FDS" 0x1A header), raw files of
65500-byte sides, and .qd files (65536-byte sides, each block followed by
its CRC)."""
import struct

SIDE_SIZE = 65500
QD_SIDE_SIZE = 65536


def block_crc(data):
    """The disk blocks' CRC-16 (reflected 0x8408), from the 0x80 start mark."""
    crc = 0
    for byte in bytes([0x80]) + bytes(data):
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    return crc


def disk_info(side, boot_code, name=b"TST", disk_number=0):
    """The 56-byte disk-info block (code 1)."""
    block = bytearray(56)
    block[0] = 1
    block[1:15] = b"*NINTENDO-HVC*"
    block[15] = 0x00                 # manufacturer
    block[16:19] = name
    block[19] = 0x20                 # game type
    block[20] = 0                    # version
    block[21] = side
    block[22] = disk_number
    block[23] = 0                    # disk type
    block[24] = 0
    block[25] = boot_code
    return bytes(block)


def file_blocks(number, file_id, name, address, data, kind=0):
    header = bytes([3, number, file_id]) + name.ljust(8)[:8] + struct.pack("<HHB", address, len(data), kind)
    return [header, bytes([4]) + bytes(data)]


def side_blocks(side, boot_code, files, name=b"TST"):
    """files: (file id, name, address, data) in disk order."""
    blocks = [disk_info(side, boot_code, name), bytes([2, len(files)])]
    for number, (file_id, file_name, address, data) in enumerate(files):
        blocks += file_blocks(number, file_id, file_name, address, data)
    return blocks


def plain_side(blocks):
    data = b"".join(blocks)
    assert len(data) <= SIDE_SIZE
    return data + bytes(SIDE_SIZE - len(data))


def qd_side(blocks):
    data = b"".join(b + struct.pack("<H", block_crc(b)) for b in blocks)
    assert len(data) <= QD_SIDE_SIZE
    return data + bytes(QD_SIDE_SIZE - len(data))


def fwnes(sides):
    return b"FDS\x1a" + bytes([len(sides)]) + bytes(11) + b"".join(plain_side(s) for s in sides)


def raw(sides):
    return b"".join(plain_side(s) for s in sides)


def qd(sides):
    return b"".join(qd_side(s) for s in sides)


def program_file(flat, address, length):
    """Bytes of an assembled flat image of $6000-$DFFF (disk_program.cfg)."""
    start = address - 0x6000
    return flat[start:start + length]


VECTORS = (0xDFF6, 10)
