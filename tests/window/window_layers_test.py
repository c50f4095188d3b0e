"""The game's layered picture drawn by the window on a real X server (Xvfb,
started here): a game module of the test's own gives seven layers it knows
by heart; the X screen is read back and every layer checked where it lands.
Layers that cannot be drawn, CYC_GPU_LAYERS=0 and linear filtering all fall
back to the single picture. The game module itself, on a homebrew cartridge
(its RAM means nothing to the module: robustness only), draws its wide view
from layers."""
import os
import re
import subprocess
import time

from cli_support import scratch, check, check_equal, finish
from window_support import DEMO_NES, downscale
from x_support import screen_picture, start_xvfb, wait_for_window, window_geometry

LAYERS_GAME = os.environ["LAYERS_GAME"]
MODULE_WINDOW = os.environ["MODULE_WINDOW"]
HOMEBREW = os.path.join(os.environ.get("TESTROMS", ""), "homebrew", "falling", "falling.nes")
FRAMES = 240
SCALE = 3  # the default WindowScale

BLUE, RED, YELLOW, WHITE, MAGENTA, CYAN = (0, 0, 0x60), (255, 0, 0), (255, 255, 0), (255, 255, 255), (255, 0, 255), \
    (0, 255, 255)

# (what, x, y, expected colour) in picture pixels of the 300 x 200 picture.
SPOTS = [
    ("backdrop", 150, 10, BLUE),
    ("scaled block, first pixel", 10, 20, RED),
    ("scaled block, last pixel (16 x 2 wide)", 41, 51, RED),
    ("past the block: the stride's spare columns never show", 42, 30, BLUE),
    ("transparent half of the clipped block", 115, 55, BLUE),
    ("opaque half inside the clip", 120, 50, YELLOW),
    ("opaque half, last column inside the clip", 124, 59, YELLOW),
    ("opaque half past the clip", 125, 55, BLUE),
    ("same version: the change at frame 30 is not uploaded", 210, 110, WHITE),
    ("version 0: uploaded every draw", 250, 110, MAGENTA),
    ("grown layer, in its first texture's width", 50, 185, CYAN),
    ("grown layer, past its first texture", 290, 199, CYAN),
]


def run_game(folder, env_extra=None, config=None, program=None, args=None):
    """Runs the layer game (or another program) in a window; (window size,
    picture of the screen, stderr)."""
    config_path = os.path.join(folder, "config.ini")
    if config:
        open(config_path, "w").write(config)
    command = [program or LAYERS_GAME] + (args or [DEMO_NES])
    size, rgb, err = None, b"", ""
    # A start whose window never reaches the X screen before the game's
    # frames run out is told and tried once more, on a new server: it has
    # been seen on a machine loaded far beyond its cores.
    for attempt in (1, 2):
        xvfb, display = start_xvfb()
        env = dict(os.environ)
        env.update({"DISPLAY": display, "CORVANE_REPLAY_RECORD": "0", "CORVANE_NO_LAUNCHER": "1"})
        env.pop("SDL_VIDEODRIVER", None)
        env.update(env_extra or {})
        game = subprocess.Popen(command + ["--exit-after", str(FRAMES), "--config", config_path],
                                cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        window_id = wait_for_window(game.pid, env)
        if window_id is not None or attempt == 2:
            break
        if game.poll() is None:
            game.kill()
        print("start %d: no window; the game ended with status %d: %s"
              % (attempt, game.wait(), game.stderr.read()[-2000:]), flush=True)
        xvfb.terminate()
        xvfb.wait(timeout=20)
        # The next start must tell its own frame 30 again.
        if os.path.exists(os.path.join(folder, "layers_changed")):
            os.remove(os.path.join(folder, "layers_changed"))
    try:
        check(window_id is not None, "the window appears on the X screen")
        if window_id:
            # Past frame 30 (the layer game says when), and a few frames more.
            marker = os.path.join(folder, "layers_changed")
            deadline = time.time() + 60
            while program is None and not os.path.exists(marker) and time.time() < deadline:
                time.sleep(0.1)
            time.sleep(1.0)
            x, y, width, height = window_geometry(window_id, env)
            size = (width, height)
            rgb = screen_picture(env, folder, x, y, width, height)
        out, err = game.communicate(timeout=120)
        check_equal(game.returncode, 0, "exit status (%s)" % err[-500:])
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=20)
    return size, rgb, err


def pixel(picture, width, x, y):
    return tuple(picture[(y * width + x) * 3:(y * width + x) * 3 + 3])


def layers_drawn():
    folder = scratch("layers")
    size, rgb, err = run_game(folder)
    check_equal(size, (300 * SCALE, 200 * SCALE), "the window follows the layered picture's size")
    if size != (300 * SCALE, 200 * SCALE):
        return
    picture, uniform = downscale(size[0], size[1], rgb, SCALE)
    check(uniform, "every picture pixel is a %d x %d block on the screen" % (SCALE, SCALE))
    for what, x, y, colour in SPOTS:
        check_equal(pixel(picture, 300, x, y), colour, what)
    # Alpha 128 white over the backdrop: blended, not copied.
    blended = pixel(picture, 300, 285, 5)
    expected = (128, 128, 0x60 + (255 - 0x60) // 2)
    check(all(abs(a - b) <= 4 for a, b in zip(blended, expected)), "translucent layer blends: %s" % (blended,))
    found = re.search(r"\[gpu layers\] (\d+) pictures drawn from layers, (\d+) layer textures created", err)
    check(found is not None, "the layer counts are reported at exit: " + err[-300:])
    if found:
        check(int(found.group(1)) >= 10, "the pictures came from layers: " + found.group(0))
        # Seven slots, and the growing layer's once more when it passed 256.
        check_equal(int(found.group(2)), 8, "layer textures made")


def single_picture_fallbacks():
    cases = [
        ("a layer whose stride is below its width", {"LAYERS_BAD_STRIDE": "1"}, None),
        ("CYC_GPU_LAYERS=0", {"CYC_GPU_LAYERS": "0"}, None),
        ("linear filtering", {}, "[Display]\nLinearFilter = 1\n"),
    ]
    for what, env_extra, config in cases:
        folder = scratch("layers-fallback-" + re.sub(r"[^a-z0-9]+", "-", what.lower()))
        size, rgb, err = run_game(folder, env_extra, config)
        check_equal(size, (256 * SCALE, 240 * SCALE), what + ": the window keeps the single picture's size")
        check("[gpu layers]" not in err, what + ": nothing drawn from layers")
        if size == (256 * SCALE, 240 * SCALE) and not config:
            picture, _ = downscale(size[0], size[1], rgb, SCALE)
            check(pixel(picture, 256, 20, 30) != RED, what + ": the layers are not on the screen")


def module_wide_view():
    folder = scratch("layers-module")
    cartridge = HOMEBREW if os.path.exists(HOMEBREW) else DEMO_NES
    wide = 64
    size, _, err = run_game(folder, program=MODULE_WINDOW,
                            args=[cartridge, "--wide", str(wide), "--present-scale", "1", "--no-sprite-limit", "1"])
    if size:
        # The crops take a few columns; the wide view adds 2 x 64.
        native_width = size[1] * 256 // 240
        check(size[0] > native_width + wide, "the window shows the wide picture: %r" % (size,))
    found = re.search(r"\[gpu layers\] (\d+) pictures drawn from layers", err)
    check(found is not None and int(found.group(1)) > 0, "the module's pictures came from layers: " + err[-300:])


layers_drawn()
single_picture_fallbacks()
module_wide_view()
finish()
