"""The game window on a real X server (Xvfb, started here on a free display):
the picture on the X screen at the configured scale, F12 through xdotool
writing the frame's pixels without overwriting earlier screenshots, F11
switching to fullscreen, the pacing log, and a clean exit after the frame
limit."""
import os
import subprocess
import time

from cli_support import scratch, check, check_equal, finish
from window_support import DEMO_NES, ICEBRAND, digest, downscale, headless_pictures, png_rgb
from x_support import screen_picture, start_xvfb, wait_for_window, window_geometry, x_tool

FRAMES = 360


def window_on_x():
    folder = scratch("xvfb")
    pictures = headless_pictures(folder, DEMO_NES, FRAMES)
    xvfb, display = start_xvfb()
    env = dict(os.environ)
    env.update({"DISPLAY": display, "CORVANE_REPLAY_RECORD": "0",
                "CORVANE_PACING_LOG": os.path.join(folder, "pacing.csv")})
    env.pop("SDL_VIDEODRIVER", None)
    open(os.path.join(folder, "cyc_shot_0000.png"), "wb").write(b"an earlier run's screenshot")
    try:
        game = subprocess.Popen([ICEBRAND, DEMO_NES, "--exit-after", str(FRAMES), "--config",
                                 os.path.join(folder, "config.ini")], cwd=folder, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        window_id = wait_for_window(game.pid, env)
        check(window_id is not None, "the window appears on the X screen")
        if window_id:
            time.sleep(1.0)
            x, y, width, height = window_geometry(window_id, env)
            check_equal((width, height), (768, 720), "the window at WindowScale 3")
            rgb = screen_picture(env, folder, x, y, width, height)
            check_equal(len(rgb), width * height * 3, "screen picture size")
            picture, uniform = downscale(width, height, rgb, 3)
            check(uniform, "every console pixel is a 3 x 3 block on the screen")
            check(digest(picture) in pictures.values(), "the screen shows one of the demo's frames")
            x_tool(["xdotool", "windowfocus", "--sync", window_id], env)
            # Held for a few frames, as a hand would: the window reads the
            # keyboard's state once a frame.
            x_tool(["xdotool", "keydown", "F12"], env)
            time.sleep(0.5)
            x_tool(["xdotool", "keyup", "F12"], env)
            x_tool(["xdotool", "keydown", "F11"], env)
            time.sleep(0.5)
            x_tool(["xdotool", "keyup", "F11"], env)
        out, err = game.communicate(timeout=120)
        check_equal(game.returncode, 0, "exit status after %d frames (%s)" % (FRAMES, err))
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=20)
    check_equal(open(os.path.join(folder, "cyc_shot_0000.png"), "rb").read(), b"an earlier run's screenshot",
                "an earlier screenshot is kept")
    check("saved cyc_shot_0001.png" in out, "F12 saved the next free name: " + out[-300:])
    shot = os.path.join(folder, "cyc_shot_0001.png")
    if os.path.exists(shot):
        width, height, rgb = png_rgb(shot)
        check_equal((width, height), (256, 240), "screenshot size")
        check(digest(rgb) in pictures.values(), "the screenshot holds a frame's pixels")
    check("Fullscreen = 1\n" in open(os.path.join(folder, "config.ini")).read(), "F11 switched to fullscreen and kept it")
    log = open(os.path.join(folder, "pacing.csv")).read().splitlines()
    check(log[0].startswith("frequency,") and log[0].endswith(",seconds,0.016639267340"), "pacing log head " + log[0])
    check_equal(len(log), FRAMES + 1, "one pacing line a frame")
    check_equal([int(l.split(",")[0]) for l in log[1:4]], [1, 2, 3], "pacing lines carry the frame counter")


window_on_x()
finish()
