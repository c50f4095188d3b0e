"""The game window under SDL's dummy video driver: frame limits, config.ini
on the first run, the periodic window pictures at the configured scale,
the uncapped benchmark, replays, and hash lines equal to a headless run's
for the same input, from a script or from the virtual controller."""
import os
import subprocess
import time

import fds_images as images
from cli_support import scratch, check, check_equal, finish, mods_line, read_hash_lines, run
from fds_support import bios_copy, swap_sides, write_image
from window_support import (DEMO_NES, ICEBRAND, PAD_ECHO_NES, downscale, digest, headless_hashes,
                            headless_pictures, png_rgb, replay_lines, replay_segments)

DUMMY = {"SDL_VIDEODRIVER": "dummy", "CORVANE_REPLAY_RECORD": "0"}
HEADER = ("# Corvane cycle-backend settings: the launcher, the in-game menu and the\n"
          "# window write this file. Keys are SDL key and controller names.\n[Display]\n")
SECTIONS = ["[Display]", "[Audio]", "[Input]", "[Launcher]", "[Rewind]", "[Netplay]", "[Zapper]", "[FDS]",
            "[Keyboard.Player1]", "[Gamepad.Player1]", "[Keyboard.Player2]", "[Gamepad.Player2]",
            "[Keyboard.Shortcuts]", "[Gamepad.Shortcuts]", "[Game]"]


def window(args, env=None, timeout=120):
    full = dict(DUMMY)
    full.update(env or {})
    return run(args, env=full, timeout=timeout)


def first_run_and_config():
    folder = scratch("first_run")
    config = os.path.join(folder, "config.ini")
    r = window([DEMO_NES, "--exit-after", "120", "--config", config])
    check_equal(r.status, 0, "a 120-frame window run")
    check_equal(r.raw_err.count(mods_line()), 1, "a window start says once that it does not read the mods folder")
    text = open(config).read() if os.path.exists(config) else ""
    check(text.startswith(HEADER), "config.ini starts with its header")
    check_equal([l for l in text.splitlines() if l.startswith("[")], SECTIONS, "config.ini sections")

    open(config, "w").write("[display]\nwindowscale = 3x\nVSync = 0\n[AUDIO]\nvolume = -5\n")
    r = window([DEMO_NES, "--exit-after", "1", "--config", config])
    check(("%s:2: cannot read windowscale = 3x (kept the default)\n" % config) in r.err, "bad value: " + r.err)
    check("Volume = 0\n" in open(config).read(), "lower-case sections read and clamped values written back")


def uncapped():
    folder = scratch("uncapped")
    r = window([DEMO_NES, "--uncapped"])
    check_equal((r.status, r.err), (2, "--uncapped requires a positive --exit-after frame limit\n"),
                "--uncapped alone stops before SDL starts")
    r = window([DEMO_NES, "--uncapped", "--exit-after", "300", "--config", os.path.join(folder, "c.ini")])
    check_equal(r.status, 0, "uncapped run")
    lines = r.out.splitlines()
    check(any(l.startswith("window_backend: video_driver=dummy renderer=") for l in lines), "backend line")
    bench = [l for l in lines if l.startswith("window benchmark: ppu=LLE frames=300 ")]
    check(len(bench) == 1 and " audio_device=1 audio_enabled=1 " in bench[0], "benchmark line: %r" % bench)
    check(any(l.startswith("native_intervals: cycles=") for l in lines), "native intervals line")
    print(bench[0] if bench else "no benchmark line")


def present_out_pictures():
    folder = scratch("present_out")
    pictures = headless_pictures(folder, DEMO_NES, 62)
    target = os.path.join(folder, "my.dir", "shot.png")
    os.makedirs(os.path.dirname(target))
    # Without vsync every frame is presented, however late a loaded machine
    # makes it.
    config = os.path.join(folder, "c.ini")
    open(config, "w").write("[Display]\nVSync = 0\n")
    r = window([DEMO_NES, "--exit-after", "62", "--config", config, "--present-out", target, "--present-every", "60"])
    check_equal(r.status, 0, "--present-out run")
    check_equal(sorted(os.listdir(os.path.dirname(target))), ["shot_00001.png", "shot_00061.png"],
                "pictures named by the frame counter, cut only in the file name")
    width, height, rgb = png_rgb(os.path.join(folder, "my.dir", "shot_00061.png"))
    check_equal((width, height), (768, 720), "the window at WindowScale 3")
    picture, uniform = downscale(width, height, rgb, 3)
    check(uniform, "every console pixel is a 3 x 3 block")
    check_equal(digest(picture), pictures[60], "the window shows the frame's picture")


def replays_and_hashes():
    folder = scratch("replays")
    replays = os.path.join(folder, "replays")
    script = os.path.join(folder, "input.txt")
    open(script, "w").write("2 A\n3 B+DOWN\n5 START\n6 -\n")
    env = {"CORVANE_REPLAY_RECORD": "1", "CORVANE_REPLAY_DIR": replays, "CORVANE_REPLAY_SEGMENT_FRAMES": "2"}
    config = os.path.join(folder, "c.ini")
    r = window([PAD_ECHO_NES, "--exit-after", "7", "--config", config, "--window-input", script], env)
    check_equal(r.status, 0, "replay run")
    segments = replay_segments(replays)
    check_equal(len(segments), 4, "7 frames in 2-frame segments")
    for path in segments:
        for suffix in (".state", ".config.ini"):
            check(os.path.exists(path + suffix), "sidecar " + os.path.basename(path + suffix))
    if segments:
        head = open(segments[1]).read().split("BEGIN\n")[0].splitlines()
        check_equal(head[:2], ["CYCREPLAY 2", "SEGMENT 2"], "segment header")
        check_equal(head[3:5], ["FIRST_FRAME 2", "WHY segment length"], "second segment starts at frame 2")
        check_equal(open(segments[0] + ".config.ini").read(), open(config).read(), "settings copied beside it")
    latched = [(int(l[1]), l[8], l[9]) for l in replay_lines(replays, "I")]
    check_equal(latched, [(0, "00", "00"), (1, "00", "00"), (2, "80", "00"), (3, "44", "00"), (4, "44", "00"),
                          (5, "10", "00"), (6, "00", "00")], "the script's pad bytes, frame by frame")
    expected = [(h["frame"], h["mem"], h["hw"], h["cycles"]) for h in headless_hashes(folder, PAD_ECHO_NES, 7, script)]
    window_hashes = [(int(l[1]), l[2], l[3], int(l[10])) for l in replay_lines(replays, "H")]
    check_equal(window_hashes, expected, "window and headless hash lines")


def disk_replay():
    """A two-side disk program swapped by a script: the replay names the HLE
    settings, writes the drive's events, and its hash lines are a headless
    run's with the same script."""
    folder = scratch("disk_replay")
    bios = bios_copy(folder)
    image = write_image(folder, "swap.fds", images.fwnes(swap_sides()))
    script = os.path.join(folder, "disk.txt")
    open(script, "w").write("60 DISK_EJECT\n70 DISK_INSERT B\n")
    replays = os.path.join(folder, "replays")
    env = {"CORVANE_REPLAY_RECORD": "1", "CORVANE_REPLAY_DIR": replays}
    frames = 150
    r = window([image, "--fds-bios", bios, "--no-save", "--exit-after", str(frames), "--config",
                os.path.join(folder, "c.ini"), "--window-input", script], env)
    check_equal(r.status, 0, "disk program replay run: " + r.err)
    segments = replay_segments(replays)
    head = open(segments[0]).read().split("BEGIN\n")[0].splitlines() if segments else []
    check("HLE auto_swap=0 fast_load=0" in head, "the header names the HLE settings: %s" % head)
    check_equal(replay_lines(replays, "D"), [["D", "60", "E"], ["D", "70", "I", "1"]], "the drive's events")
    hashes = os.path.join(folder, "headless.txt")
    h = run([image, "--fds-bios", bios, "--no-save", "--frames", str(frames), "--input", script, "--hash-out", hashes])
    check_equal(h.status, 0, "headless run: " + h.err)
    expected = [(x["frame"], x["mem"], x["hw"], x["cycles"]) for x in read_hash_lines(hashes)]
    window_hashes = [(int(l[1]), l[2], l[3], int(l[10])) for l in replay_lines(replays, "H")]
    check_equal(window_hashes, expected, "the replay's hash lines are the headless run's")


def virtual_pad():
    folder = scratch("virtual_pad")
    pad = os.path.join(folder, "pad.txt")
    open(pad, "w").write("# a whole game of inputs\n3 a\n5 x dpdown\n8 start\n10 leftx- - ignored words\n"
                         "12 back\n14 a+x\n16\n")
    script = os.path.join(folder, "same.txt")
    open(script, "w").write("3 A\n5 B+DOWN\n8 START\n10 LEFT\n12 SELECT\n14 A+B\n16 -\n")
    replays = os.path.join(folder, "replays")
    env = {"CORVANE_REPLAY_RECORD": "1", "CORVANE_REPLAY_DIR": replays}
    # Hidden: SDL then lets controllers through without keyboard focus, which
    # no window has under the dummy driver.
    r = window([PAD_ECHO_NES, "--exit-after", "20", "--config", os.path.join(folder, "c.ini"), "--virtual-pad", pad,
                "--hidden"], env)
    check_equal(r.status, 0, "virtual pad run")
    check("[cyc input] virtual controller attached (7 steps)" in r.out, "virtual controller: " + r.out + r.err)
    expected = headless_hashes(folder, PAD_ECHO_NES, 20, script)
    window_hashes = [(int(l[1]), l[2], l[3]) for l in replay_lines(replays, "H")]
    check_equal(window_hashes, [(h["frame"], h["mem"], h["hw"]) for h in expected],
                "the virtual controller's presses reach the game as the script's do")
    gathered = {int(l[1]): l[2] for l in replay_lines(replays, "I")}
    check_equal([gathered.get(f) for f in (2, 3, 5, 7, 8, 10, 12, 14, 16)],
                ["00", "80", "44", "44", "10", "02", "20", "C0", "00"], "pad bytes of the steps")

    r = window([PAD_ECHO_NES, "--exit-after", "1", "--config", os.path.join(folder, "c.ini"), "--virtual-pad",
                os.path.join(folder, "missing.txt")])
    check("cannot read %s\n" % os.path.join(folder, "missing.txt") in r.err, "missing script")


def replay_write_failure():
    """The replay folder vanishes while the writer waits: the first failed
    write stops the recording with its reason, and the game plays on."""
    folder = scratch("replay_failure")
    replays = os.path.join(folder, "replays")
    env = dict(os.environ)
    env.update(DUMMY)
    env.update({"CORVANE_REPLAY_RECORD": "1", "CORVANE_REPLAY_DIR": replays, "CORVANE_REPLAY_TEST_STALL_MS": "800"})
    p = subprocess.Popen([ICEBRAND, DEMO_NES, "--exit-after", "120", "--config", os.path.join(folder, "c.ini")],
                         env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    deadline = time.time() + 60
    while time.time() < deadline:
        line = p.stdout.readline()
        if not line or line.startswith("[replay] recording to"):
            break
    os.rmdir(replays)
    out, err = p.communicate(timeout=120)
    check_equal(p.returncode, 0, "the game plays on")
    check("[replay] recording stopped: a replay file write failed\n" in err, "writer failure reported: " + err)


first_run_and_config()
uncapped()
present_out_pictures()
replays_and_hashes()
disk_replay()
virtual_pad()
replay_write_failure()
finish()
