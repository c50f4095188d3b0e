"""Battery saves through the command line: created at the end of the run
through the atomic write, loaded at the next start, wrong sizes refused with
the file left alone, and a save path that names the ROM refused before
anything is written."""
import os
import shutil

from cli_support import DEMO_NES, check, check_equal, finish, run, scratch

COUNTER_NES = os.environ["BATTERY_COUNTER_NES"]
folder = scratch("battery")
rom = os.path.join(folder, "counter.nes")
shutil.copy(COUNTER_NES, rom)
rom_bytes = open(rom, "rb").read()
save = os.path.join(folder, "counter.sav")


def count():
    data = open(save, "rb").read()
    return len(data), data[0], data[1:4]


# A missing save is accepted; the end of the run creates it.
r = run([rom, "--frames", "2", "--save-file", save])
check_equal(r.status, 0, "first run")
check_equal(count(), (8192, 1, b"ICE"), "save created with the first count")
r = run([rom, "--frames", "2", "--save-file", save])
check_equal(count(), (8192, 2, b"ICE"), "the save was loaded and stored again")
check_equal([n for n in os.listdir(folder) if ".tmp-" in n], [], "no temporary file left behind")

# --no-save reads and writes nothing.
r = run([rom, "--frames", "2", "--save-file", save, "--no-save"])
check_equal((r.status, count()[1]), (0, 2), "--no-save leaves the save alone")

# Wrong sizes are refused as a whole and the file is kept as it was.
good = open(save, "rb").read()
for size in (8191, 8193, 0):
    open(save, "wb").write(good[:size] if size <= 8192 else good + b"\0")
    before = open(save, "rb").read()
    r = run([rom, "--frames", "2", "--save-file", save])
    check_equal((r.status, r.err), (2, "invalid save %s: expected exactly 8192 bytes\n" % save),
                "a %d-byte save is refused" % size)
    check_equal(open(save, "rb").read(), before, "the refused %d-byte save is not written over" % size)
open(save, "wb").write(good)

# A save path that names the ROM, however it is spelled, is refused before
# anything is written; so is one whose folder does not exist.
for spelled, cwd in [(rom, None), ("counter.nes", folder), ("./sub/../counter.nes", folder)]:
    os.makedirs(os.path.join(folder, "sub"), exist_ok=True)
    r = run([rom, "--frames", "2", "--save-file", spelled], cwd=cwd)
    check_equal((r.status, r.err), (2, "save files must be different from the ROM image\n"),
                "save file %s is the ROM" % spelled)
    check_equal(open(rom, "rb").read(), rom_bytes, "the ROM is untouched")
missing = os.path.join(folder, "missing", "x.sav")
r = run([rom, "--frames", "2", "--save-file", missing])
check_equal((r.status, r.err), (2, "cannot save to %s: its folder does not exist\n" % missing),
            "a save in a missing folder is refused before the run")
r = run([rom, "--frames", "2", "--datach-save-file", rom])
check_equal((r.status, r.err), (2, "save files must be different from the ROM image\n"), "Datach file is the ROM")
r = run([rom, "--frames", "2", "--save-file", save, "--datach-save-file", save])
check_equal((r.status, r.err), (2, "cartridge and Datach saves must use different files\n"), "one file for both")
r = run([rom, "--frames", "2", "--datach-save-file", os.path.join(folder, "datach.sav")])
check_equal((r.status, r.err), (2, "save region 1 has no nonvolatile storage\n"), "no Datach unit")
r = run([DEMO_NES, "--frames", "2", "--save-file", os.path.join(folder, "demo.sav")])
check_equal((r.status, r.err), (2, "save region 0 has no nonvolatile storage\n"), "a cartridge without battery")
check(not os.path.exists(os.path.join(folder, "demo.sav")), "nothing written for it")

# A diagnostic output that cannot be written does not cost the save.
before = count()[1]
r = run([rom, "--frames", "2", "--save-file", save, "--ring-out", os.path.join(folder, "no", "ring.txt")])
check_equal(r.status, 2, "failed ring dump: status 2")
check("cannot write %s: No such file or directory\n" % os.path.join(folder, "no", "ring.txt") in r.err,
      "failed ring dump: message")
check_equal(count()[1], before + 1, "the battery save was still written")
r = run([rom, "--frames", "2", "--save-file", save, "--miss-log", os.path.join(folder, "no", "miss.txt"),
         "--mem-out", os.path.join(folder, "no", "m.txt")])
check_equal((r.status, count()[1]), (2, before + 2), "failed miss log and memory dump: saved all the same")

# A Bandai board's EEPROM is the save, byte for byte: the program counts its
# starts in EEPROM byte $10 through the chip's serial lines.
EEPROM_COUNTER_NES = os.environ["EEPROM_COUNTER_NES"]
eeprom_rom = os.path.join(folder, "eeprom.nes")
shutil.copy(EEPROM_COUNTER_NES, eeprom_rom)
eeprom_save = os.path.join(folder, "eeprom.sav")
r = run([eeprom_rom, "--frames", "10", "--save-file", eeprom_save])
check_equal(r.status, 0, "EEPROM run: status")
check_equal(open(eeprom_save, "rb").read(), b"\xFF" * 16 + b"\x00" + b"\xFF" * 239, "a fresh EEPROM counted once")
pattern = bytes((i * 37 + 5) & 0xFF for i in range(256))
open(eeprom_save, "wb").write(pattern)
r = run([eeprom_rom, "--frames", "10", "--save-file", eeprom_save])
expected = bytearray(pattern)
expected[0x10] = (pattern[0x10] + 1) & 0xFF
check_equal(open(eeprom_save, "rb").read(), bytes(expected), "the loaded EEPROM is stored back with one byte counted")
open(eeprom_save, "wb").write(pattern[:255])
r = run([eeprom_rom, "--frames", "10", "--save-file", eeprom_save])
check_equal((r.status, r.err), (2, "invalid save %s: expected exactly 256 bytes\n" % eeprom_save),
            "a short EEPROM save is refused")
check_equal(open(eeprom_save, "rb").read(), pattern[:255], "the refused EEPROM save is not written over")

finish()
