#!/usr/bin/env python3
"""Writes the rows of the built-in ROM database (cartridge/romdb.h) from the
cartridge database that the Debian package "nestopia" ships as XML.

The XML is read as data only. Each <cartridge> element gives the CRC-32 of
the image's PRG ROM followed by its CHR ROM, the board number, the board's
name, its memories and sometimes its chips, pins and mirroring pads. Arcade
entries (VS System, PlayChoice-10) are left out.

What a row holds and where it comes from:
- Groups, in table order. A board number that corrects an iNES 1.0 header
  keeps the number such headers carry as the alternative: 210 (Namco 175 /
  340, filed by old headers under Namco 163, 19), 48 (33), 207 (80), 152
  (70), 154 (88), 159 and 157 (16). Boards named FCG-1 / FCG-2 are board 16
  submapper 4 whatever number the XML gives them.
- Submappers, derived:
  * 210: chip (or board name) 175 -> 1, 340 -> 2; neither -> no row.
  * 185: the CHR ROM's chip-enable pins 26 and 27 sit on the latch's bits 0
    and 1 (CHR A13, A14 of a larger ROM); a pin marked "CE" enables on 1,
    "/CE" on 0. The value that enables CHR gives submapper 4 + value.
    Without both pins: submapper 0 (the $2007-read heuristic).
  * 78: board IREM-HOLYDIVER -> 3, JALECO-JF-16 -> 1; unnamed boards no row.
  * 16: FCG-1 / FCG-2 -> 4, LZ93D50 -> 5.
  * 21 / 23 / 25: the VRC's register-select pins 4 (low bit) and 3 (high bit)
    name the CPU address lines: 21 A1,A2 -> 1 (VRC4a), A6,A7 -> 2 (VRC4c);
    23 A0,A1 -> 1 (VRC4f) or 3 on a VRC II chip (VRC2b), A2,A3 -> 2 (VRC4e);
    25 A1,A0 -> 1 (VRC4b) or 3 on a VRC II chip (VRC2c), A3,A2 -> 2 (VRC4d).
  * 1: SEROM, SHROM, SH1ROM (32 KB PRG, no PRG banking) -> 5.
  * 2: the licensed discrete UNROM / UOROM boards drive the ROM during
    writes -> 2 (AND bus conflicts); unnamed boards 0.
  * every other row 0.
- Mirroring from the solder pads: pad h="1" is vertical mirroring (2), v="1"
  horizontal (1), no pad keeps the header's (0).
- RAM sizes: valid when the XML lists <wram> (battery="1" is PRG-NVRAM, the
  rest volatile PRG-RAM), when the board's chip carries the RAM (X1-005: 128
  bytes, battery-backed when the chip says so; LZ93D50+24C01: 128 bytes of
  EEPROM; LZ93D50+24C02: 256), or when the board is named (a named board
  without <wram> has none). Unnamed boards without <wram> keep the header's.
- Four-screen: board 4 with CHR ROM plus extra VRAM (NES-TVROM and alike).
A row that would change nothing (same board, submapper 0, no mirroring, no
RAM sizes, no four-screen) is not written. The first row for a CRC wins.
"""
import argparse
import re
import sys
import xml.etree.ElementTree as ET

GROUPS = [(210, 19), (48, 33), (207, 80), (185, 185), (152, 70), (154, 88), (78, 78), (16, 16),
          (159, 16), (157, 16), (21, 21), (23, 23), (25, 25), (1, 1), (155, 155), (2, 2), (4, 4)]
GROUP_OF_MAPPER = {g[0]: g for g in GROUPS}
U16_MAX = 0xFFFF


def size_bytes(text):
    m = re.fullmatch(r"(\d+)k", text or "")
    if not m:
        raise ValueError("unreadable size %r" % text)
    return int(m.group(1)) * 1024


def chip_types(board):
    return [c.get("type") or "" for c in board.iter("chip")]


def chip_pins(board):
    pins = {}
    for chip in board.iter("chip"):
        for pin in chip.iter("pin"):
            pins[pin.get("number")] = pin.get("function")
    return pins


def vrc_submapper(mapper, board):
    pins = chip_pins(board)
    low, high = pins.get("4"), pins.get("3")
    vrc2 = any("VRC II" in t for t in chip_types(board))
    lines = (low, high)
    table = {
        21: {("PRG A1", "PRG A2"): 1, ("PRG A6", "PRG A7"): 2},
        23: {("PRG A0", "PRG A1"): 3 if vrc2 else 1, ("PRG A2", "PRG A3"): 2},
        25: {("PRG A1", "PRG A0"): 3 if vrc2 else 1, ("PRG A3", "PRG A2"): 2},
    }[mapper]
    return table.get(lines, 0)


def cnrom_protection_submapper(board):
    chr_elem = board.find("chr")
    pins = {}
    if chr_elem is not None:
        for pin in chr_elem.iter("pin"):
            pins[pin.get("number")] = pin.get("function")
    if pins.get("26") not in ("CE", "/CE") or pins.get("27") not in ("CE", "/CE"):
        return 0
    value = (1 if pins["26"] == "CE" else 0) | (2 if pins["27"] == "CE" else 0)
    return 4 + value


def derive_row(crc, board):
    mapper = int(board.get("mapper", "-1"))
    name = board.get("type") or ""
    chips = chip_types(board)
    if "FCG-1" in name or "FCG-2" in name:
        mapper = 16
    if mapper == 19 and any(t in ("175", "340") for t in chips):
        mapper = 210
    group = GROUP_OF_MAPPER.get(mapper)
    if group is None:
        return None

    submapper = 0
    chip_ram = None  # (volatile, nonvolatile) carried by a chip
    if mapper == 210:
        kind = "175" if ("175" in chips or "175" in name) else "340" if ("340" in chips or "340" in name) else None
        if kind is None:
            return None
        submapper = 1 if kind == "175" else 2
    elif mapper == 185:
        submapper = cnrom_protection_submapper(board)
    elif mapper == 78:
        if name == "IREM-HOLYDIVER":
            submapper = 3
        elif name == "JALECO-JF-16":
            submapper = 1
        else:
            return None
    elif mapper == 16:
        if "FCG-1" in name or "FCG-2" in name:
            submapper = 4
        elif "LZ93D50" in name:
            submapper = 5
            if "24C02" in name:
                chip_ram = (0, 256)
    elif mapper == 159:
        chip_ram = (0, 128)
    elif mapper == 207:
        battery = any(c.get("battery") == "1" for c in board.iter("chip"))
        chip_ram = (0, 128) if battery else (128, 0)
    elif mapper in (21, 23, 25):
        submapper = vrc_submapper(mapper, board)
    elif mapper == 1:
        if re.search(r"-(SEROM|SHROM|SH1ROM)$", name):
            submapper = 5
    elif mapper == 2:
        if re.search(r"^(NES|HVC|KONAMI|TAITO|IREM)-(UNROM|UOROM)$", name):
            submapper = 2

    mirroring = 0
    pad = board.find("pad")
    if pad is not None:
        if pad.get("h") == "1":
            mirroring = 2
        elif pad.get("v") == "1":
            mirroring = 1

    wram = board.findall("wram")
    ram_valid = 0
    prg_ram = prg_nvram = 0
    if wram:
        ram_valid = 1
        for w in wram:
            if w.get("battery") == "1":
                prg_nvram += size_bytes(w.get("size"))
            else:
                prg_ram += size_bytes(w.get("size"))
    elif chip_ram is not None:
        ram_valid = 1
        prg_ram, prg_nvram = chip_ram
    elif name:
        ram_valid = 1
    if prg_ram > U16_MAX or prg_nvram > U16_MAX:
        raise ValueError("%s: RAM size beyond 16 bits" % crc)

    prg = sum(size_bytes(p.get("size")) for p in board.findall("prg"))
    chr_size = sum(size_bytes(c.get("size")) for c in board.findall("chr"))
    four_screen = 1 if (mapper == 4 and chr_size and board.findall("vram")) else 0

    if group[0] == group[1] and submapper == 0 and mirroring == 0 and not ram_valid and not four_screen:
        return None
    return (group, int(crc, 16), submapper, mirroring, ram_valid, prg_ram, prg_nvram, four_screen, prg, chr_size)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--xml", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()

    root = ET.parse(args.xml).getroot()
    by_group = {g: [] for g in GROUPS}
    seen = set()
    conflicts = 0
    for cart in root.iter("cartridge"):
        crc = cart.get("crc")
        for board in cart.findall("board"):
            row = derive_row(crc, board)
            if row is None:
                continue
            key = row[1]
            if key in seen:
                if row not in by_group[row[0]]:
                    conflicts += 1
                continue
            seen.add(key)
            by_group[row[0]].append(row)

    lines = ["// Generated by tools/romdb_gen.py from %s. Do not edit." % args.xml,
             "// Rows per group (mapper, alternative mapper):"]
    total = 0
    for g in GROUPS:
        lines.append("//   (%d, %d) %d" % (g[0], g[1], len(by_group[g])))
        total += len(by_group[g])
    lines.append("//   total %d; CRCs met again with other values (first kept): %d" % (total, conflicts))
    for g in GROUPS:
        for (group, crc, sub, mirr, ram_valid, prg_ram, prg_nvram, four, prg, chr_size) in by_group[g]:
            lines.append("{0x%08Xu, %d, %d, %d, %d, %d, 0, %d, %d, %d, {}, %du, %du}," %
                         (crc, group[0], group[1], sub, mirr, ram_valid, prg_ram, prg_nvram, four, prg, chr_size))
    text = "\n".join(lines) + "\n"
    try:
        with open(args.out) as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    with open(args.out, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
