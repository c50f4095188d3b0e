"""The launcher run for real under a private X server and driven by its UI
test script: the screenshot command, views, keys and sizes, failures that
must not stop the script, the smoke-frame limit, the boot-timing marks, the
size kept in launcher-window.ini, the forced scale, the dummy driver's
window failure, the netplay hand-off without a window, and PLAY handing
over to the game window."""
import os
import re

from shell_support import (DEMO_NES, XServer, check, check_equal, finish, launcher, png_header, scratch)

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


def play_hands_over(display):
    folder = scratch("play")
    config = os.path.join(folder, "config.ini")
    # "Skip launcher on boot" ticked and confirmed in its dialog, then PLAY
    # (at the footer's right end); the game window then runs 30 frames.
    script = "wait:2;click:39,826;wait:2;click:458,486;wait:2;click:970,825;wait:60;quit"
    r = scripted(display, folder, script, args=[DEMO_NES, "--exit-after", "30"], timeout=120)
    check_equal(r.status, 0, "PLAY then 30 game frames")
    check("window benchmark" in r.out or "ppu: implementation=" in r.out, "the game window ran: " + r.out[-300:])
    check("SkipLauncher = 1\n" in open(config).read(), "the setting chosen in the launcher reaches config.ini")
    rom_cfg = os.path.join(folder, "rom.cfg")
    check(os.path.exists(rom_cfg) and DEMO_NES in open(rom_cfg).read(), "rom.cfg beside config.ini names the ROM")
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


with XServer() as x:
    screenshot_and_quit(x.display)
    script_commands(x.display)
    smoke_frames(x.display)
    forced_scale(x.display)
    play_hands_over(x.display)
window_failure()
netplay_handoff()
finish()
