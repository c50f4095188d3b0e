"""The window as a player first meets it.

From the command line: a start without a usable display says so in one
sentence and ends with status 2, while a video driver chosen on purpose
still runs. Through the QA server: a key sent with the command that opens
the state browser reaches it as a press.

Under Xvfb: an Escape tap shorter than a
frame opens and closes the menu every time; the menu drawn at window scales
1, 2, 3 and 4 against golden pictures of our own build (ICEBRAND_WRITE_GOLDEN=1
writes them anew); the Window scale row at a scale the screen cannot hold,
and a QA window_size larger than the screen; the save-state browser and the
rewind view, with the held moment's picture at its own size, drawn in the
menu's theme against golden pictures."""
import glob
import os
import re
import shutil
import subprocess
import time

from cli_support import scratch, check, check_equal, finish
from tcp_support import Game, connect, free_port
from window_support import DEMO_NES, ICEBRAND
from x_support import compare_with_golden, start_xvfb, wait_for_window, window_geometry, x_env, x_tool

GOLDEN_FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")


def golden(name):
    return os.path.join(GOLDEN_FOLDER, name)
NO_DISPLAY = "no display: run with --headless, or set DISPLAY\n"


def program(args, env_changes, drop=(), timeout=60, cwd=None):
    env = dict(os.environ)
    for name in drop:
        env.pop(name, None)
    env.update(env_changes)
    return subprocess.run([ICEBRAND] + args, env=env, capture_output=True, text=True, timeout=timeout, cwd=cwd)


def no_display(folder):
    config = ["--config", os.path.join(folder, "config.ini"), "--exit-after", "5"]
    quiet = {"CORVANE_NO_LAUNCHER": "1", "CORVANE_REPLAY_RECORD": "0", "SDL_AUDIODRIVER": "dummy"}
    cases = [("no DISPLAY", {}, ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")),
             ("a DISPLAY nobody serves", {"DISPLAY": ":97"}, ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER"))]
    for what, changes, drop in cases:
        r = program([DEMO_NES] + config, dict(quiet, **changes), drop, timeout=20)
        check_equal(r.returncode, 2, what + ": exit status")
        check_equal(r.stderr, NO_DISPLAY, what + ": the one sentence")
    for driver in ("dummy", "offscreen"):
        r = program([DEMO_NES] + config, dict(quiet, SDL_VIDEODRIVER=driver), ("DISPLAY",), timeout=60)
        check_equal(r.returncode, 0, "SDL_VIDEODRIVER=%s chosen on purpose still runs (%s)" % (driver, r.stderr))
    r = program([DEMO_NES, "--headless", "--frames", "5"], quiet, ("DISPLAY", "SDL_VIDEODRIVER"))
    check_equal(r.returncode, 0, "--headless needs no display")


class WindowOnX:
    """The demo in a window on a fresh Xvfb, with its QA server."""

    def __init__(self, folder, extra=(), config_text="", cartridge=DEMO_NES):
        config = os.path.join(folder, "config.ini")
        # A start whose window never reaches the X screen is told and tried
        # once more, on a new server: one such start in a few dozen has been
        # seen on a machine loaded far beyond its cores.
        for attempt in (1, 2):
            self.xvfb, display = start_xvfb()
            self.env = x_env(display)
            self.port = free_port()
            open(config, "w").write(config_text)
            self.game = subprocess.Popen([ICEBRAND, cartridge, "--tcp", str(self.port), "--config", config] +
                                         list(extra), cwd=folder, env=self.env, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, text=True)
            self.window_id = wait_for_window(self.game.pid, self.env)
            if self.window_id is not None:
                break
            if self.game.poll() is None:
                self.game.kill()
            print("start %d: no window; the game ended with status %d: %s"
                  % (attempt, self.game.wait(), self.game.stderr.read()[-2000:]), flush=True)
            if attempt == 1:
                self.xvfb.terminate()
                self.xvfb.wait(timeout=20)
        check(self.window_id is not None, "the window appears on the X screen")
        self.client = connect(self.port) if self.window_id else None
        if self.client:
            self.client.wait_frame(30)
            x_tool(["xdotool", "windowfocus", "--sync", self.window_id], self.env)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.client:
            self.client.send({"cmd": "quit", "id": 99})
            self.client.close()
        try:
            self.out, self.err = self.game.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            self.game.kill()
            self.out, self.err = self.game.communicate()
        self.xvfb.terminate()
        self.xvfb.wait(timeout=20)


def menu_open(client):
    return client.ask({"cmd": "state", "id": 1})["menu_open"]


def short_taps(folder):
    """Escape down and up again well inside one frame, ten times over."""
    taps = 10
    with WindowOnX(folder) as w:
        if w.client:
            opened = []
            for i in range(taps):
                x_tool(["xdotool", "keydown", "--delay", "0", "Escape", "keyup", "--delay", "0", "Escape"], w.env)
                # A loaded machine may take a few frames to pass the tap on.
                deadline = time.monotonic() + 3
                while menu_open(w.client) != (i % 2 == 0) and time.monotonic() < deadline:
                    time.sleep(0.05)
                opened.append(menu_open(w.client))
            check_equal(opened, [i % 2 == 0 for i in range(taps)], "each short Escape tap toggles the menu")
    toggles = re.findall(r"\[cyc ui\] f=\d+ menu (open|closed)\n", w.out)
    check_equal(len(toggles), taps, "one menu line a tap")


def menu_at_scales(folder):
    """The menu at window scales 1 to 4: the Display section's rows, with
    the Window scale row's -/+ buttons, are all on screen. At scale 4 the
    moving game shows around the panel: only the panel's inside is compared."""
    for scale in (1, 2, 3, 4):
        with WindowOnX(folder, config_text="[Display]\nWindowScale = %d\n" % scale) as w:
            if w.client:
                check(w.client.ask({"cmd": "menu", "open": True, "id": 2})["open"], "the menu opens")
                for move in ("accept", "down"):
                    check(w.client.ask({"cmd": "menu", "nav": move, "id": 3})["ok"], "menu nav " + move)
                time.sleep(0.7)
                compare_with_golden(w.env, folder, w.window_id, golden("menu_scale%d.png" % scale),
                                    "the menu at scale %d" % scale, inset=144 if scale == 4 else 0)


def on_screen(geometry, what):
    x, y, width, height = geometry
    check(x >= 0 and y >= 0 and x + width <= 1280 and y + height <= 1024, what + " lies on the 1280 x 1024 screen: %r"
          % (geometry,))


def window_scale_row(folder):
    """On a 1280 x 1024 screen scale 5 does not fit: the row and config.ini
    keep the 4 in effect, and the grown window stays on the screen. The QA
    window_size is held to the screen too, and answers with the size."""
    with WindowOnX(folder, config_text="[Display]\nWindowScale = 3\n") as w:
        if w.client:
            check(w.client.ask({"cmd": "menu", "open": True, "id": 2})["open"], "the menu opens")
            for move in ("accept", "down", "right", "right"):
                check(w.client.ask({"cmd": "menu", "nav": move, "id": 3})["ok"], "menu nav " + move)
            time.sleep(0.7)
            geometry = window_geometry(w.window_id, w.env)
            check_equal(geometry[2:], (1024, 960), "the window at scale 4")
            on_screen(geometry, "the window at scale 4")
            started = time.monotonic()
            reply = w.client.ask({"cmd": "window_size", "w": 8192, "h": 8192, "id": 4})
            check(time.monotonic() - started < 5, "window_size 8192 x 8192 answers at once")
            check(reply["ok"] and reply["w"] <= 1280 and reply["h"] <= 1024, "window_size held to the screen: %r"
                  % (reply,))
            time.sleep(0.5)
            on_screen(window_geometry(w.window_id, w.env), "the window after window_size")
    check("WindowScale = 4\n" in open(os.path.join(folder, "config.ini")).read(), "config.ini keeps the scale in effect")


def qa_key_reaches_browser(folder):
    """A QA key sent with the command that opens the state browser is the
    browser's key press: S saves the slot, under each driver the tests use."""
    cartridge = os.path.join(folder, "qa_key_browser.nes")
    shutil.copy(DEMO_NES, cartridge)
    slot = os.path.join(os.path.dirname(ICEBRAND), "saves", "qa_key_browser.slot01.cycstate")
    for driver in ("dummy", "offscreen"):
        if os.path.exists(slot):
            os.remove(slot)
        with Game(cartridge, folder, env={"SDL_VIDEODRIVER": driver}) as game:
            client = game.connect()
            client.wait_frame(30)
            client.send({"cmd": "action", "name": "state_menu", "id": 1}, {"cmd": "key", "name": "S", "frames": 2,
                                                                             "id": 2})
            check(client.reply()["ok"] and client.reply()["ok"], "action and key")
            check_equal(client.ask({"cmd": "state", "id": 3})["state_panel"], "states", driver + ": browser open")
            # The reply can leave before the frame has handled the key: the
            # game ends only once the slot is written, or after ten seconds.
            deadline = time.monotonic() + 10
            while not os.path.exists(slot) and time.monotonic() < deadline:
                time.sleep(0.05)
        check(os.path.exists(slot), driver + ": the QA S key saved the slot (%s)" % game.out[-300:])


def state_browser_look(folder):
    """The save-state browser in the menu's colours and Lato, as golden; the
    rewind view likewise, its preview the held moment's whole picture."""
    cartridge = os.path.join(folder, "panel_look.nes")
    shutil.copy(DEMO_NES, cartridge)
    for old in glob.glob(os.path.join(os.path.dirname(ICEBRAND), "saves", "panel_look.slot*")):
        os.remove(old)
    config = "[Display]\nWindowScale = 3\n[Rewind]\nEnabled = 1\n"
    with WindowOnX(folder, config_text=config, cartridge=cartridge) as w:
        if w.client:
            check(w.client.ask({"cmd": "action", "name": "state_menu", "id": 2})["ok"], "the browser opens")
            time.sleep(0.7)
            compare_with_golden(w.env, folder, w.window_id, golden("state_browser.png"), "the save-state browser",
                                inset=32)
            check(w.client.ask({"cmd": "action", "name": "state_menu", "id": 3})["ok"], "the browser closes")
            w.client.wait_frame(60)
            check(w.client.ask({"cmd": "action", "name": "rewind", "id": 4})["ok"], "the rewind view opens")
            time.sleep(0.7)
            check(w.client.ask({"cmd": "state", "id": 5})["rewind_count"] >= 3, "the history holds moments")
            compare_with_golden(w.env, folder, w.window_id, golden("rewind_view.png"), "the rewind view", inset=32)


no_display(scratch("player_no_display"))
qa_key_reaches_browser(scratch("player_qa_key"))
short_taps(scratch("player_taps"))
menu_at_scales(scratch("player_menu"))
window_scale_row(scratch("player_scale"))
state_browser_look(scratch("player_panel"))
finish()
