"""The command line in one table of cases: every refusal with its message and
exit status, the usage text byte for byte, and the choice between a headless
run and a window run."""
import os

from cli_support import DEMO_NES, ICEBRAND, TESTROMS, check, check_equal, finish, run, scratch

USAGE = (
    "usage: %s <rom.nes | disk.fds> [--interp-only] [--align N] [--scale N]\n"
    "       [--save-file FILE] (raw battery RAM/EEPROM, loaded and atomically saved)\n"
    "       [--datach-save-file FILE] (shared internal EEPROM)\n"
    "       [--barcode DIGITS --barcode-frame N --barcode-module-cycles N]\n"
    "       headless: [--frames N] [--acccoin] [--hash-out FILE]\n"
    "       [--spam PAGE ROW] [--spam-seed N] [--spam-no-dpad] [--input FILE]\n"
    "       [--trace-frame N --trace-out FILE] [--state-frame N --state-out FILE]\n"
    "       [--miss-log FILE] [--capture-log FILE] [--ram-view-list FILE]\n"
    "       [--screenshot FILE [--shot-every N]] [--wav-out FILE]\n"
    "       [--console nes|famicom|default]\n"
    "       [--frame-log FILE [--frame-log-frames A:B]] [--ring-out FILE [--ring-frames A:B]]\n"
    "       FDS: [--fds-bios FILE] [--fds-boot-disk none|SIDE] [--fds-event F:ACTION]\n"
    "            [--fds-profile mesen|mesen2|hardware] [--fds-crc computed|mesen]\n"
    "            [--fds-crc-check] [--fds-write-protect] [--fds-write-at head|mesen]\n"
    "            [--save-file FILE | --no-save] [--fds-import-ips FILE] [--fds-export-ips FILE]\n"
    "            [--fds-hle auto-swap,fast-load|all|off] [--realtime]\n"
    "       [--save-state F:FILE] [--load-state FILE] [--mods-root DIR]\n"
    "       [--region ntsc|pal] (game default, or NES 2.0 header)\n"
    "       [--extra-scanlines N] MMC1/UxROM/MMC3 CPU budget enhancement, 0..262 (0: stock)\n"
    "       [--zapper-port N] [--zapper-input FILE] FRAME X Y TRIGGER schedule\n"
    "       window: [--pause-unfocused] [--tcp PORT] [--config FILE]\n"
    "       [--present-out FILE [--present-every N] [--present-size WxH]]\n"
    "       launcher: [--launcher | --no-launcher | --skip-launcher]\n") % ICEBRAND

LOAD_FAILURE = "cannot load selected ROM (invalid or unsupported cartridge)\n"
BARCODE = "barcode requires Datach, 8/12/13 digits with valid checksum, and a positive module duration\n"

folder = scratch("command_line")
garbage = os.path.join(folder, "garbage.nes")
open(garbage, "wb").write(b"not a cartridge image at all" * 100)
disk = os.path.join(folder, "side.fds")
open(disk, "wb").write(b"FDS\x1a\x01" + bytes(11) + b"\x01*NINTENDO-HVC*" + bytes(65500 - 15))
zapper_backwards = os.path.join(folder, "backwards.txt")
open(zapper_backwards, "w").write("10 5 5 1\n5 5 5 0\n")
zapper_five_fields = os.path.join(folder, "five.txt")
open(zapper_five_fields, "w").write("10 5 5 1 7\n")
settings = os.path.join(folder, "config.ini")
zapper_ok = os.path.join(folder, "ok.txt")
open(zapper_ok, "w").write("# aim and shoot\n\n  3 100 120 1   # pull\n3 100 120 0\n")

D = DEMO_NES
H = ["--frames", "1"]  # makes a run headless and short

# (arguments, exit status, standard error exactly, or None to skip; a text the
# standard output must hold, or None)
CASES = [
    # No ROM: the usage text (the tests run without the launcher).
    ([], 2, USAGE, None),
    (["--frames", "5"], 2, USAGE, None),
    # The headless / window choice.
    ([D, "--exit-after", "2", "--config", settings], 0, None, "ppu: implementation="),
    ([D, "--frame-log-at", "mesen", "--interp-only", "--align", "1", "--exit-after", "1", "--config", settings], 0,
     None, None),
    ([D, "--window-input", os.path.join(folder, "none.txt")], 2, "cannot read %s\n" % os.path.join(folder, "none.txt"),
     None),
    ([D, "--uncapped"], 2, "--uncapped requires a positive --exit-after frame limit\n", None),
    ([D, "--uncapped", "--exit-after", "10", "--config", settings], 0, None, "window benchmark: ppu=LLE frames=10 "),
    ([D, "--headless", "--frames", "0"], 0, "", "mode=native frames=0 cycles="),
    ([D, "--frames", "0", "--interp-only"], 0, "", "mode=interp-only frames=0"),
    ([D, "--realtime", "--frames", "3"], 0, "", "mode=native frames=3"),
    # Options that take a value but stand last are unknown arguments.
    ([D, "--frames"], 2, "unknown argument: --frames\n", None),
    ([D, "--spam", "1"], 2, "unknown argument: --spam\n", None),
    ([D, "--bogus"], 2, "unknown argument: --bogus\n", None),
    ([D, "extra.nes"], 2, "unknown argument: extra.nes\n", None),
    # Numbers.
    ([D, "--frames", "abc"], 2, "--frames: not a number: abc\n", None),
    ([D, "--frames", "12x"], 2, "--frames: not a number: 12x\n", None),
    ([D, "--frames", ""], 2, "--frames: not a number: \n", None),
    ([D, "--align", "99999999999"], 2, "--align: out of range: 99999999999\n", None),
    ([D, "--spam-seed", "-1"] + H, 2, "--spam-seed: out of range: -1\n", None),
    ([D, "--exit-after", "soon"], 2, "--exit-after: not a number: soon\n", None),
    ([D, "--extra-scanlines", "12x"], 2, "--extra-scanlines: 0..262\n", None),
    ([D, "--extra-scanlines", ""], 2, "--extra-scanlines: 0..262\n", None),
    ([D, "--extra-scanlines", "263"], 2, "--extra-scanlines: 0..262\n", None),
    # 262 is accepted; the demo's NROM board then refuses the enhancement.
    ([D, "--extra-scanlines", "262"] + H, 2, "--extra-scanlines requires an MMC1, UxROM or MMC3 cartridge\n",
     None),
    ([D, "--extra-scanlines", "0"] + H, 0, "", "mode=native frames=1"),
    ([D, "--zapper-port", "10"], 2, "--zapper-port: 0, 1 or 2\n", None),
    ([D, "--zapper-port", "3"], 2, "--zapper-port: 0, 1 or 2\n", None),
    ([D, "--region", "secam"], 2, "--region: ntsc or pal\n", None),
    ([D, "--console", "snes"], 2, "--console: nes, famicom or default\n", None),
    ([D, "--ram-init", "random"], 2, "--ram-init: zeros, ones or pattern\n", None),
    ([D, "--frame-log-at", "hblank"], 2, "--frame-log-at: vblank or mesen\n", None),
    # FIRST:LAST ranges.
    ([D, "--ring-frames", "5:"], 2, "--ring-frames: expected FIRST:LAST\n", None),
    ([D, "--ring-frames", "5:3"], 2, "--ring-frames: expected FIRST:LAST\n", None),
    ([D, "--ring-frames", "-1:4"], 2, "--ring-frames: expected FIRST:LAST\n", None),
    ([D, "--ring-frames", "5:6x"], 2, "--ring-frames: expected FIRST:LAST\n", None),
    ([D, "--frame-log-frames", "x:3"], 2, "--frame-log-frames: expected FIRST:LAST\n", None),
    ([D, "--ring-frames", "5:5"] + H, 0, "warning: --ring-frames does nothing without --ring-out\n",
     "mode=native frames=1"),
    # Save-state pairs.
    ([D, "--save-state", "100:"], 2, "--save-state: FRAME:FILE\n", None),
    ([D, "--save-state", ":a.state"], 2, "--save-state: FRAME:FILE\n", None),
    ([D, "--save-state", "-1:a.state"], 2, "--save-state: FRAME:FILE\n", None),
    ([D, "--frames", "1", "--save-state", "0:" + os.path.join(folder, "a.state"), "--save-state",
      "0:" + os.path.join(folder, "a.state")], 0, "",
     "state: saved %s after frame 0" % os.path.join(folder, "a.state")),
    ([D, "--load-state", "x.state"], 2, "--load-state x.state: no save state there\n", None),
    ([D, "--input", "x.txt"], 2, "cannot read x.txt\n", None),
    # Replay geometry and view modes.
    ([D, "--replay-view", "-1"], 2, "--replay-view: nonnegative view mode\n", None),
    ([D, "--replay-view", "1x"], 2, "--replay-view: nonnegative view mode\n", None),
    ([D, "--replay-view", "1", "--replay-exact"], 2, "--replay-view: unavailable view mode\n", None),
    ([D, "--replay-video", "1,2,3"], 2, "--replay-video: MODE,WIDTH,DRAWABLE_W,DRAWABLE_H\n", None),
    ([D, "--replay-video", "-1,256,256,240"], 2, "--replay-video: MODE,WIDTH,DRAWABLE_W,DRAWABLE_H\n", None),
    ([D, "--replay-video", "0,256,256,240"] + H, 2, "--replay-video: invalid geometry\n", None),
    ([D, "--replay-video", "0,256,256,240", "--replay-exact"] + H, 0, "", "mode=native frames=1"),
    ([D, "--present-size", "0x240"], 2, "--present-size: WxH\n", None),
    ([D, "--present-size", "wide"], 2, "--present-size: WxH\n", None),
    # Values that would silently do nothing, or more than a picture can be.
    ([D, "--present-size", "4x4junk"], 2, "--present-size: WxH\n", None),
    ([D, "--present-size", "99999999x99999999"], 2, "--present-size: WxH\n", None),
    ([D, "--shot-every", "-1"], 2, "--shot-every: out of range: -1\n", None),
    ([D, "--state-frame", "-1"], 2, "--state-frame: out of range: -1\n", None),
    ([D, "--trace-frame", "-1"], 2, "--trace-frame: out of range: -1\n", None),
    ([D, "--mem-frame", "-1"], 2, "--mem-frame: out of range: -1\n", None),
    ([D, "--present-every", "-1"], 2, "--present-every: out of range: -1\n", None),
    # Disk-system options.
    ([D, "--fds-profile", "fast"], 2, "--fds-profile: mesen, mesen2 or hardware\n", None),
    ([D, "--fds-crc", "none"], 2, "--fds-crc: computed or mesen\n", None),
    ([D, "--fds-write-at", "tail"], 2, "--fds-write-at: head or mesen\n", None),
    ([D, "--fds-boot-disk", "3C"], 2, "--fds-boot-disk: none or a side\n", None),
    ([D, "--fds-boot-disk", "2B", "--fds-boot-disk", "none"] + H, 0, "", None),
    ([D, "--fds-event", "5:fly"], 2, "--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n", None),
    ([D, "--fds-event", "5:select"], 2, "--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n",
     None),
    ([D, "--fds-event", "x:eject"], 2, "--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n", None),
    ([D, "--fds-event", "5:action=1A"], 2,
     "--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n", None),
    ([D, "--fds-event", "5:eject", "--fds-event", "9:insert=1b", "--fds-event", "12:select=B"] + H, 0, "", None),
    # Power-on choices.
    ([D, "--align", "4"] + H, 2, "--align: 0..3 for this region\n", None),
    ([D, "--align", "-1"] + H, 2, "--align: 0..3 for this region\n", None),
    ([D, "--align", "4", "--region", "pal"] + H, 0, "", "mode=native frames=1"),
    ([D, "--align", "5", "--region", "pal"] + H, 2, "--align: 0..4 for this region\n", None),
    ([D, "--ram-init", "zeros", "--console", "famicom", "--zapper-port", "2"] + H, 0, "", "mode=native frames=1"),
    ([D, "--barcode", "4901234567894"] + H, 2, BARCODE, None),
    ([D, "--zapper-input", zapper_ok] + H, 2, "--zapper-input needs a Zapper port\n", None),
    ([D, "--zapper-port", "1", "--zapper-input", zapper_backwards] + H, 2,
     "%s: Zapper input is ordered lines of FRAME X Y TRIGGER(0|1)\n" % zapper_backwards, None),
    ([D, "--zapper-port", "1", "--zapper-input", zapper_five_fields] + H, 2,
     "%s: Zapper input is ordered lines of FRAME X Y TRIGGER(0|1)\n" % zapper_five_fields, None),
    ([D, "--zapper-port", "1", "--zapper-input", os.path.join(folder, "missing.txt")] + H, 2,
     "cannot read Zapper input %s\n" % os.path.join(folder, "missing.txt"), None),
    ([D, "--zapper-port", "1", "--zapper-input", zapper_ok, "--frames", "5"], 0, "", "mode=native frames=5"),
    ([D, "--mods-root", folder] + H, 0, "[mods] this program is built without mod support; %s is not read\n" % folder,
     None),
    # Images that are not a supported cartridge.
    # The generic line, then the loader's own reason.
    ([os.path.join(folder, "missing.nes")] + H, 2,
     LOAD_FAILURE + "%s: cannot open: No such file or directory\n" % os.path.join(folder, "missing.nes"), None),
    ([garbage] + H, 2, LOAD_FAILURE + "%s: neither a cartridge nor a disk image\n" % garbage, None),
    ([garbage], 2, LOAD_FAILURE + "%s: neither a cartridge nor a disk image\n" % garbage, None),
    ([folder] + H, 2, LOAD_FAILURE + "%s: is a directory, not a regular file\n" % folder, None),
    ([disk] + H, 2, "%s needs the Famicom Disk System BIOS, and none is selected.\nTo provide it, give --fds-bios FILE, "
     "or build with game.toml [fds] bios (the window reads [FDS] Bios in its config.ini; headless runs do not).\n" % disk,
     None),
    ([disk, "--acccoin"], 2, "--acccoin/--spam need a cartridge\n", None),
    ([disk, "--spam", "0", "0"], 2, "--acccoin/--spam need a cartridge\n", None),
]

for args, status, err, out in CASES:
    r = run(args, env={"SDL_VIDEODRIVER": "dummy"})
    name = " ".join(args) or "(no arguments)"
    check_equal(r.status, status, name + ": exit status")
    if err is not None:
        check_equal(r.err, err, name + ": standard error")
    if out is not None:
        check(out in r.out, "%s: standard output holds %r" % (name, out))

# A headless run prints the HR report when the program ends; a refusal
# before power-on prints nothing at all.
r = run([DEMO_NES, "--frames", "3"])
check("HR_frames frames=3 " in r.out, "HR report at exit names the three frames")
check(r.out.index("mode=native") < r.out.index("HR_frames"), "HR report comes after the summary")
r = run([DEMO_NES, "--frames", "abc"])
check_equal(r.out, "", "a refused command line prints nothing on standard output")

finish()
