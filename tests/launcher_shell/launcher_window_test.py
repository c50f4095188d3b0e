"""The launcher run for real under a private X server and driven by its UI
test script: the screenshot command, views, keys and sizes, failures that
must not stop the script, the smoke-frame limit, the boot-timing marks, the
size kept in launcher-window.ini, the forced scale, the dummy driver's
window failure, the netplay hand-off without a window; and the main road:
a ROM chosen through the desktop file picker, every display row and the
volume changed on the settings page, PLAY handing over to the game window
and each change read back from config.ini; a disk image with the BIOS
chosen in SYSTEM and played."""
import os
import re
import shutil

import fds_images as images
from fds_support import bios_copy, swap_sides, write_image
from shell_support import (DEMO_NES, XServer, check, check_equal, compare_with_golden, finish, launcher, png_header,
                           picker_questions, scratch, stub_zenity)

BOOT_MARKS = ["pui:run_window:enter", "pui:platform_open:begin", "pui:platform_open:window+gl_ready",
              "pui:model+binds_ready", "pui:backend_run:begin", "pui:imgui_gl_ready", "pui:textures_loaded",
              "pui:fonts_built", "pui:first_swap", "pui:action_requested", "pui:input_closed",
              "pui:backend_closed", "pui:platform_closed"]


def scripted(display, folder, script, args=(), env=None, timeout=60):
    full = {"DISPLAY": display, "KTZ_SCRIPT": script}
    full.update(env or {})
    return launcher(["--config", os.path.join(folder, "config.ini")] + list(args), folder, full, timeout)


def screenshot_and_quit(display):
    folder = scratch("shot")
    r = scripted(display, folder, "wait:3;shot:a.png;quit", env={"KTZ_BOOT_TIMING": "1"})
    check_equal(r.status, 0, "wait:3;shot:a.png;quit exit status")
    check("[dbg] script: 3 commands\n" in r.err, "script line: " + r.err)
    check("[dbg] shot -> a.png (1100x880)\n" in r.err, "shot line: " + r.err)
    check_equal(png_header(os.path.join(folder, "a.png")), (1100, 880, 8, 2), "the screenshot is an 1100x880 RGB PNG")

    marks = re.findall(r"^\[boot-timing\] \+ *[0-9.]+ ms  total *([0-9.]+) ms  (\S+)$", r.err, re.M)
    check_equal([m[1] for m in marks], BOOT_MARKS, "boot-timing marks in order")
    totals = [float(m[0]) for m in marks]
    check(totals == sorted(totals), "boot-timing totals grow")
    first_frame = dict((m[1], float(m[0])) for m in marks).get("pui:first_swap")
    print("figure: start to first drawn frame %.1f ms" % (first_frame or -1))

    ini = os.path.join(folder, "launcher-window.ini")
    check_equal(open(ini).read() if os.path.exists(ini) else None,
                "# Launcher dimensions in logical UI units.\nlogical_width=1100\nlogical_height=880\n",
                "launcher-window.ini beside config.ini")
    # The stored size opens the next run; a bad file falls back to 1100 x 880.
    open(ini, "w").write("logical_width=900\nlogical_height=700\n")
    r = scripted(display, folder, "shot:b.png;quit")
    check("[dbg] shot -> b.png (900x700)\n" in r.err, "the stored size is used: " + r.err)
    open(ini, "w").write("logical_width=150\nlogical_height=700\n")
    r = scripted(display, folder, "shot:c.png;quit")
    check("[dbg] shot -> c.png (1100x880)\n" in r.err, "a bad stored size falls back: " + r.err)


def script_commands(display):
    folder = scratch("commands")
    script = ("view:settings;wait:1;shot:settings.png;key:Escape;key:nosuchkey;size:900x700;wait:1;"
              "shot:small.png;shot:missing/x.png;view:controller;shot:controller.png")
    r = scripted(display, folder, script)
    check_equal(r.status, 0, "a script without quit ends the launcher")
    check("[dbg] unknown key: nosuchkey\n" in r.err, "unknown key reported: " + r.err)
    check("[dbg] shot -> small.png (900x700)\n" in r.err, "size:900x700 resizes the window: " + r.err)
    check("[dbg] shot FAILED -> missing/x.png\n" in r.err, "a shot into a missing folder fails: " + r.err)
    check("[dbg] shot -> controller.png (900x700)\n" in r.err, "the script goes on after a failed shot")
    check(not os.path.exists(os.path.join(folder, "missing")), "no folder is created for a failed shot")
    # The window was resized to 900 x 700 before it closed.
    check("logical_width=900\nlogical_height=700\n" in open(os.path.join(folder, "launcher-window.ini")).read(),
          "the closing size is kept")


def smoke_frames(display):
    folder = scratch("smoke")
    r = launcher(["--config", os.path.join(folder, "config.ini")], folder,
                 {"DISPLAY": display, "KTZ_SMOKE_FRAMES": "3", "KTZ_BOOT_TIMING": "1"})
    check_equal(r.status, 0, "KTZ_SMOKE_FRAMES=3 closes the launcher by itself")
    check("pui:first_swap" in r.err, "smoke frames drew frames")


def forced_scale(display):
    folder = scratch("scale")
    roomy = {"KTZ_FORCE_SCALE": "2", "KTZ_FORCE_USABLE_BOUNDS": "3840x2160"}
    r = scripted(display, folder, "shot:s.png;quit", env=roomy)
    check("[dbg] shot -> s.png (2200x1760)\n" in r.err, "KTZ_FORCE_SCALE=2 doubles the window: " + r.err)
    ini = open(os.path.join(folder, "launcher-window.ini")).read()
    check("logical_width=1100\nlogical_height=880\n" in ini, "the logical size is kept at a forced scale: " + ini)
    r = scripted(display, folder, "shot:f.png;quit", env={"KTZ_FORCE_USABLE_BOUNDS": "1280x800"})
    check("[dbg] shot -> f.png (920x736)\n" in r.err, "the first fit on a 1280x800 area is the final size: " + r.err)


def window_failure():
    folder = scratch("dummy")
    r = launcher(["--config", os.path.join(folder, "config.ini")], folder, {"SDL_VIDEODRIVER": "dummy"})
    check_equal(r.status, 2, "no launcher window under the dummy driver exits 2")
    check("[launcher] SDL_CreateWindow failed" in r.err, "the window failure is reported: " + r.err)


def netplay_handoff():
    folder = scratch("netplay")
    record = os.path.join(folder, "launch.json")
    open(record, "w").write("{}")
    r = launcher(["--config", os.path.join(folder, "config.ini")], folder,
                 {"SDL_VIDEODRIVER": "dummy", "PLINTH_NETPLAY_LAUNCH": record})
    check_equal(r.status, 0, "a refused hand-off ends like a closed launcher")
    reason = "this build of the game cannot start a match it did not negotiate itself; update the game"
    check_equal(open(record + ".status").read(), '{"ok":false,"why":"%s"}\n' % reason, "status file")
    check("netplay handoff: %s\n" % reason in r.err, "hand-off line: " + r.err)


# The settings page's rows at the launcher's own size (1100 x 880): the
# clicks that change each one from the game's defaults (a combo's entry
# below it once it is open), and the config.ini key that must then hold
# the value after PLAY.
SETTING_ROWS = [
    ("Window scale 2x", "click:443,205;wait:2;click:393,281", "Display", "WindowScale", "2"),
    ("Integer scaling off", "click:500,247", "Display", "IntegerScale", "0"),
    ("Fullscreen Borderless", "click:442,289;wait:2;click:425,365", "Display", "Fullscreen", "1"),
    ("Linear filtering on", "click:500,331", "Display", "LinearFilter", "1"),
    ("VSync Off", "click:443,373;wait:2;click:397,423", "Display", "VSync", "0"),
    ("Rewind on", "click:500,415", "Rewind", "Enabled", "1"),
    ("Rewind buffer 100 -> 150", "click:443,457", "Rewind", "Depth", "150"),
    ("Rewind interval 4 -> 8", "click:443,499", "Rewind", "Interval", "8"),
    ("Volume 100% -> 95%", "click:918,205", "Audio", "Volume", "95"),
]
PLAY = "click:970,817"


def ini_values(path):
    """{(section, key): value} of an ini file."""
    values, section = {}, ""
    for line in open(path):
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
        elif "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            values[(section, key.strip())] = value.strip()
    return values


def play_hands_over(display):
    folder = scratch("play")
    config = os.path.join(folder, "config.ini")
    picked = os.path.join(folder, "picked games", "demo copy.nes")
    os.makedirs(os.path.dirname(picked))
    shutil.copyfile(DEMO_NES, picked)
    env = stub_zenity(folder, [("ROM", picked)])
    # No ROM on the command line: "Browse For ROM" asks the desktop picker
    # for one; "Skip launcher on boot" ticked and confirmed in its dialog;
    # every row of the settings page changed; then PLAY, and the game
    # window runs 30 frames.
    rows = ";wait:1;".join(row[1] for row in SETTING_ROWS)
    script = ("wait:2;click:224,663;wait:10;shot:browsed.png;click:39,826;wait:2;click:458,486;wait:2;"
              "view:settings;wait:2;%s;wait:2;shot:settings_changed.png;%s;wait:60;quit" % (rows, PLAY))
    r = scripted(display, folder, script, args=["--exit-after", "30"], env=env, timeout=120)
    check_equal(r.status, 0, "PLAY then 30 game frames")
    check("ppu: implementation=" in r.out, "the game window ran: " + r.out[-300:])
    asked = picker_questions(folder)
    check("--file-selection --title=Select ROM" in asked, "Browse For ROM ran the desktop picker: " + asked)
    rom_cfg = os.path.join(folder, "rom.cfg")
    check(os.path.exists(rom_cfg) and picked in open(rom_cfg).read(), "rom.cfg names the ROM chosen in the picker")
    values = ini_values(config)
    check_equal(values.get(("Launcher", "SkipLauncher")), "1", "Skip launcher on boot reaches config.ini")
    for what, _, section, key, expected in SETTING_ROWS:
        check_equal(values.get((section, key)), expected, "%s reaches [%s] %s" % (what, section, key))
    compare_with_golden(os.path.join(folder, "browsed.png"), "dashboard_browsed")
    compare_with_golden(os.path.join(folder, "settings_changed.png"), "settings_changed")
    # Skipped now: the next start goes straight to the game, --launcher
    # brings the launcher back.
    r = scripted(display, folder, "quit", args=[DEMO_NES, "--exit-after", "5"])
    check(r.status == 0 and "[dbg] script" not in r.err, "SkipLauncher = 1 starts the game directly")
    r = scripted(display, folder, "quit", args=["--launcher", DEMO_NES, "--exit-after", "5"])
    check(r.status == 0 and "[dbg] script: 1 commands" in r.err, "--launcher opens the launcher: " + r.err)
    other = scratch("no_launcher")
    for switch in ["--no-launcher", "--skip-launcher"]:
        r = scripted(display, other, "quit", args=[switch, DEMO_NES, "--exit-after", "5"])
        check(r.status == 0 and "[dbg] script" not in r.err, switch + " starts the game directly: " + r.err)


def disk_system_bios(display):
    """A disk image opens the launcher with SYSTEM on the settings page; the
    BIOS chosen there (our own, with its sidecar) is checked, shown, stored
    in config.ini after PLAY and booted."""
    folder = scratch("disk")
    image = write_image(folder, "swap.fds", images.fwnes(swap_sides()))
    bios = bios_copy(folder)
    env = stub_zenity(folder, [("BIOS", bios)])
    script = "wait:2;view:settings;wait:2;click:992,461;wait:10;shot:system.png;%s;wait:60;quit" % PLAY
    r = scripted(display, folder, script, args=[image, "--exit-after", "30"], env=env, timeout=120)
    check_equal(r.status, 0, "the disk image played after its BIOS was chosen")
    check("BIOS %s (CRC32 " % bios in r.out, "the chosen BIOS booted: " + r.out[-400:])
    asked = picker_questions(folder)
    check("--title=Select FDS BIOS --file-filter=Famicom Disk System BIOS | *.rom *.bin *.*" in asked,
          "Select BIOS... ran the desktop picker: " + asked)
    check_equal(ini_values(os.path.join(folder, "config.ini")).get(("FDS", "Bios")), bios, "[FDS] Bios after PLAY")
    compare_with_golden(os.path.join(folder, "system.png"), "settings_disk_system")


with XServer() as x:
    screenshot_and_quit(x.display)
    script_commands(x.display)
    smoke_frames(x.display)
    forced_scale(x.display)
    play_hands_over(x.display)
    disk_system_bios(x.display)
window_failure()
netplay_handoff()
finish()
