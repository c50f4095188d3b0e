"""The game module inside the runtime, through a runtime that carries the
game's hooks record: its options in the usage text, every option's value
check with its refusal and exit status 2, the picture sizes, the logs, a
headless run that reads no config.ini, and a long run with every option on
over a homebrew cartridge (robustness only: its RAM means nothing to the
module). The long run is its own test ("robust" as the argument), so the
two run side by side."""
import glob
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
from cli_support import DEMO_NES, check, check_equal, finish, read_png, run, scratch, shared_cartridge  # noqa: E402

GAME = os.environ["ICEBRAND_GAME_MODULE"]
FRAMES = os.environ.get("ROBUST_FRAMES", "3600")
ROBUST = sys.argv[1:] == ["robust"]
D = DEMO_NES


def game(args, **kw):
    return run(args, program=GAME, **kw)


def command_line_checks():
    folder = scratch("game_module")
    OPTIONS = [
        ("--scroll-log", "FILE: log the playfield scroll and sprite counts every frame"),
        ("--oam-log", "FILE: the frame's 64 sprite entries (Y tile attr X, hex) every frame"),
        ("--flicker-log", "FILE: wide view check: objects vanishing/jumping, wide rink on/off, CPU fallbacks"),
        ("--ram-log", "FILE: the 2 KB of CPU RAM at every frame's end (binary, 2048 bytes a frame)"),
        ("--scroll-line", "N: playfield line the scroll is sampled on (default 120)"),
        ("--overscan", "T,B,L,R: crop this many pixels for this run"),
        ("--smooth", "0-3: eased camera off / calm / calmer / slowest for this run"),
        ("--smooth-margin", "N: smoothing margin in px, 1-12 (default 3)"),
        ("--no-sprite-limit", "0|1: draw every sprite (no flicker) for this run"),
        ("--sprite-order", "0|1: overlaps in the game's order / lower on screen in front"),
        ("--flash-soften", "0-4: player flash as the game / soft / none / slow pulse / steady glow"),
        ("--flash-colour", "0-5: highlight colour: game's white / gold / blue / green / pink / lavender"),
        ("--char-glide", "0|1|2: players glide off / smooth (1/60 s behind) / low lag (predicts)"),
        ("--present-rate", "N: pictures per second, e.g. 120 or 240 (0: one per frame)"),
        ("--present-scale", "K: picture scale 1-6 (default 4)"),
        ("--wide", "N: wide view, N more native px of rink each side (0 = the game's view, max 128)"),
        ("--period", "5|10|15|20: period length in game minutes for this run (20: the game's)"),
    ]

    r = game([])
    check_equal(r.status, 2, "no ROM: status")
    check(r.err.endswith("       game options:\n" + "".join("         %s VALUE  %s\n" % o for o in OPTIONS)),
          "the usage text ends with the game's 17 options")

    # Every option's value check: unsigned decimals only, the crop exactly four
    # numbers; a refusal ends the start with status 2.
    missing_dir = os.path.join(folder, "no", "such", "log.txt")
    REFUSED = [
        ("--scroll-line", ["0", "239", "-1", "12a"]),
        ("--overscan", ["8,8,8", "8,8,8,8x", "8,8,8,65", "-1,8,8,8", "8;8;8;8"]),
        ("--smooth", ["4", "-1", "", "+1"]),
        ("--smooth-margin", ["0", "13"]),
        ("--no-sprite-limit", ["2"]),
        ("--sprite-order", ["2"]),
        ("--flash-soften", ["5"]),
        ("--flash-colour", ["6"]),
        ("--char-glide", ["3"]),
        ("--present-rate", ["1001", "0x10"]),
        ("--present-scale", ["0", "7"]),
        ("--wide", ["129", "4294967360"]),
        ("--period", ["12", "0", "25"]),
    ]
    for name, values in REFUSED:
        for value in values:
            r = game([D, "--frames", "1", name, value])
            what = "%s %r" % (name, value)
            check_equal(r.status, 2, what + ": status")
            check_equal(r.err, "%s: invalid value %s\n" % (name, value), what + ": message")
    for name in ["--scroll-log", "--oam-log", "--flicker-log", "--ram-log"]:
        r = game([D, "--frames", "1", name, missing_dir])
        check_equal(r.status, 2, name + " into a missing folder: status")
        check_equal(r.err, "%s: No such file or directory\n%s: invalid value %s\n" % (missing_dir, name, missing_dir),
                    name + " into a missing folder: message")
    # The logs are outputs like every other: checked before any is opened.
    image = os.path.join(folder, "image.nes")
    open(image, "wb").write(open(D, "rb").read())
    script = os.path.join(folder, "script.txt")
    open(script, "w").write("5 START\n")
    lonely = os.path.join(folder, "lonely.fifo")
    if not os.path.exists(lonely):
        os.mkfifo(lonely)
    shared = os.path.join(folder, "shared.txt")
    SAME = "the same file as "
    for args, expected, kept in [
        (["--ram-log", image], "--ram-log %s: %sthe cartridge image" % (image, SAME), image),
        (["--scroll-log", image], SAME + "the cartridge image", image),
        (["--input", script, "--oam-log", script], "--oam-log %s: %s--input" % (script, SAME), script),
        (["--hash-out", shared, "--flicker-log", shared], "--hash-out %s: %s--flicker-log" % (shared, SAME), None),
        (["--ram-log", lonely], "%s: a FIFO with no reader" % lonely, None),
    ]:
        before = open(kept, "rb").read() if kept else None
        r = game([image, "--frames", "1"] + args, timeout=60)
        name = " ".join(args)
        check_equal(r.status, 2, name + ": status")
        check(expected in r.err, "%s: %r in %r" % (name, expected, r.err))
        if kept:
            check(open(kept, "rb").read() == before, name + ": %s keeps its bytes" % kept)
    check(not os.path.exists(shared), "a refused pair of logs creates neither")
    r = game([D, "--frames", "1", "--wide"])
    check_equal((r.status, r.err), (2, "--wide needs a value\n"), "--wide without its value")
    ACCEPTED = [("--overscan", "0,0,0,64"), ("--wide", "32"), ("--period", "20"), ("--scroll-line", "238"),
                ("--present-rate", "1000")]
    for name, value in ACCEPTED:
        r = game([D, "--frames", "2", name, value])
        check_equal(r.status, 0, "%s %s is accepted" % (name, value))


    def picture_size(args, cwd=None):
        path = os.path.join(folder, "picture.png")
        if os.path.exists(path):
            os.remove(path)
        r = game([D, "--frames", "3", "--present-out", path] + args, cwd=cwd)
        check_equal(r.status, 0, "picture run %s: status" % args)
        width, height, _ = read_png(path)
        return width, height


    check_equal(picture_size([]), (960, 872), "the defaults' picture")
    check_equal(picture_size(["--present-scale", "1", "--overscan", "0,0,0,0", "--smooth", "0",
                              "--no-sprite-limit", "0"]), (256, 240), "scale 1, everything off")

    # Twelve sprites on one line: the console shows eight, the module's picture
    # without the limit all twelve, drawn over its recording of the background
    # layer. A run that composes pictures records the layer from the first
    # frame end, also when its only picture is the last one.
    def sprite_row_pixels(args, picture):
        r = game([os.environ["SPRITE_ROW_NES"], "--frames", "3", "--present-out", os.path.join(folder, "row.png"),
                  "--present-scale", "1", "--overscan", "0,0,0,0", "--smooth", "0", "--wide", "0"] + args)
        check_equal(r.status, 0, "sprite row %s: status" % args)
        _, _, rows = read_png(os.path.join(folder, picture))
        return sum(pixel != rows[103][0] for pixel in rows[103])


    ROW_RUNS = [(["--no-sprite-limit", "0"], "row.png", 64),
                (["--no-sprite-limit", "1"], "row.png", 96),
                (["--no-sprite-limit", "1", "--present-every", "2"], "row_00002.png", 96)]
    for args, picture, expected in ROW_RUNS:
        check_equal(sprite_row_pixels(args, picture), expected, "sprite row %s: sprite pixels on a line" % args)

    # A headless run reads no config.ini: the defaults plus its options.
    with open(os.path.join(folder, "config.ini"), "w") as f:
        f.write("[Game]\nPresentScale = 1\nOverscanTop = 0\nSmoothCamera = 0\n")
    check_equal(picture_size([], cwd=folder), (960, 872), "config.ini beside the run is not read")
    check_equal(picture_size(["--present-scale", "2"], cwd=folder), (480, 436), "options still apply")

    # The logs: their header lines and one record per frame.
    logs = {name: os.path.join(folder, name) for name in ("scroll.log", "oam.log", "flicker.log", "ram.bin")}
    r = game([D, "--frames", "5", "--scroll-log", logs["scroll.log"], "--oam-log", logs["oam.log"],
              "--flicker-log", logs["flicker.log"], "--ram-log", logs["ram.bin"]])
    check_equal(r.status, 0, "log run: status")
    scroll = open(logs["scroll.log"]).read().splitlines()
    check_equal(scroll[:2], ["# frame  scrollX  dx  scrollY  dy  top  bottom  sprites  busiestLine  shiftX  shiftY  "
                             "flashing  gliding", "# power on"], "scroll log header")
    check_equal(len(scroll), 7, "scroll log: a line per frame")
    check(all(line[:6].strip() == str(i) for i, line in enumerate(scroll[2:])), "scroll log: frames counted from 0")
    oam = open(logs["oam.log"]).read().splitlines()
    check_equal(len(oam), 5, "OAM log: a line per frame")
    check(all(len(line.split()) == 65 and all(len(e) == 8 for e in line.split()[1:]) for line in oam),
          "OAM log: the frame and 64 entries of 8 hex digits")
    check_equal(os.path.getsize(logs["ram.bin"]), 5 * 2048, "RAM log: 2048 bytes a frame")
    check_equal(open(logs["flicker.log"]).read().splitlines()[0],
                "# frame  event   (objects 1-10 skaters, 11-12 goalies, 13 puck, 0/14/15 others)", "flicker log header")


def robustness_run():
    # Robustness: every option on over a homebrew cartridge, pictures written.
    robust = scratch("game_module_robust")
    falling = shared_cartridge("homebrew/falling/falling.nes")
    if falling:
        everything = ["--scroll-log", os.path.join(robust, "s.log"), "--oam-log", os.path.join(robust, "o.log"),
                      "--flicker-log", os.path.join(robust, "f.log"), "--ram-log", os.path.join(robust, "r.bin"),
                      "--scroll-line", "100", "--overscan", "4,4,4,4", "--smooth", "3", "--smooth-margin", "12",
                      "--no-sprite-limit", "1", "--sprite-order", "1", "--flash-soften", "3", "--flash-colour", "5",
                      "--char-glide", "2", "--present-rate", "240", "--present-scale", "2", "--wide", "128",
                      "--period", "10"]
        env = {"XDG_DATA_HOME": robust, "VEK_RINK_CHECK_LOG": "1", "VEK_RINK_SAVE_LOG": "1", "VEK_RINK_DUMP": "1"}
        r = game([falling, "--frames", FRAMES, "--present-out", os.path.join(robust, "p.png"), "--present-every", "600",
                  "--screenshot", os.path.join(robust, "s.png"), "--shot-every", "900"] + everything,
                 cwd=robust, env=env, timeout=900)
        check_equal(r.status, 0, "every option on for %s frames: status (%s)" % (FRAMES, r.err[-300:]))
        pictures = sorted(glob.glob(os.path.join(robust, "p_*.png")))
        check_equal(len(pictures), int(FRAMES) // 600, "a picture every 600 frames")
        check(all(read_png(p)[:2] == (496, 416) for p in pictures), "every picture is the composed size")
        check_equal(len(open(os.path.join(robust, "s.log")).read().splitlines()), int(FRAMES) + 2, "scroll log lines")
        check("runtime error" not in r.err and "Sanitizer" not in r.err, "no sanitizer report")


if ROBUST:
    robustness_run()
else:
    command_line_checks()
finish()
