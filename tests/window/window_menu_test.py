"""The in-game menu, the save-state browser and rewind in a real window run.

Under SDL's dummy driver, driven through the QA server: Escape opens the
menu and the game pauses, the menu's window-scale row reaches config.ini,
F7 saves a slot (asking before it overwrites) and loads it, and F8 rewinds:
the game then goes on from the chosen moment with the hash lines of a
headless run through the same frames.

In a disk program: the disk button's drive panel is the window's notice,
the Disk Drive rows swap the side at once and set auto swap in config.ini
and in the running drive.

Under Xvfb, with keys from xdotool: Escape opens the menu and the X screen
shows it drawn as our golden picture shows it (within a tolerance); a disk
program's Disk Drive section is drawn likewise. ICEBRAND_WRITE_GOLDEN=1
writes the golden pictures anew."""
import glob
import os
import re
import shutil
import subprocess
import time

import fds_images as images
from cli_support import scratch, check, check_equal, finish
from fds_support import bios_copy, swap_sides, write_image
from tcp_support import Game, connect, free_port
from window_support import DEMO_NES, ICEBRAND, headless_hashes, replay_lines
from x_support import compare_with_golden, start_xvfb, wait_for_window, x_env, x_tool

GOLDEN_FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
GOLDEN = os.path.join(GOLDEN_FOLDER, "menu_open.png")
GOLDEN_DISK = os.path.join(GOLDEN_FOLDER, "menu_disk.png")
# From the section list: Display, Graphics, Audio, System, then Disk Drive.
TO_DISK_DRIVE = ("down", "down", "down", "down", "accept")
# System's rows: Resume game, Quit, Save states.
TO_SAVE_STATES = ("down", "down", "down", "accept", "down", "down", "accept")


def state(client):
    return client.ask({"cmd": "state", "id": 1})


def press(client, name):
    """A shortcut key held for a few frames, as a hand presses it: the
    shortcuts read the keyboard's state once a frame."""
    check(client.ask({"cmd": "key", "name": name, "frames": 3, "id": 2})["ok"], "key " + name)
    time.sleep(0.4)


def tap(client, name):
    """One key-down and key-up in one frame: a single press for the menu and
    the panel, which read key events."""
    check(client.ask({"cmd": "key", "name": name, "frames": 1, "id": 2})["ok"], "key " + name)
    time.sleep(0.1)


def nav(client, *moves):
    for move in moves:
        reply = client.ask({"cmd": "menu", "nav": move, "id": 3})
        check(reply["ok"], "menu nav %s: %s" % (move, reply))


def menu_and_slots(folder):
    config = os.path.join(folder, "config.ini")
    open(config, "w").write("[Rewind]\nEnabled = 1\n")
    replays = os.path.join(folder, "replays")
    # Slots sit in the saves folder beside the program: a cartridge name of
    # this test's own keeps them apart from other runs.
    cartridge = os.path.join(folder, "menu_slots_demo.nes")
    shutil.copy(DEMO_NES, cartridge)
    slots = os.path.join(os.path.dirname(ICEBRAND), "saves", "menu_slots_demo.slot")
    for old in glob.glob(slots + "*"):
        os.remove(old)
    with Game(cartridge, folder, env={"CORVANE_REPLAY_RECORD": "1", "CORVANE_REPLAY_DIR": replays}) as game:
        client = game.connect()
        client.wait_frame(30)
        press(client, "Escape")
        check(state(client)["menu_open"], "Escape opens the menu")
        first = client.frame()
        time.sleep(0.3)
        check_equal(client.frame(), first, "the game pauses under the menu")
        # Display > Window scale, one step down (the dummy display holds no
        # more than scale 3)
        nav(client, "accept", "down", "left")
        time.sleep(0.1)
        check("WindowScale = 2\n" in open(config).read(), "the menu's window scale reached config.ini")
        check_equal(client.ask({"cmd": "menu", "nav": "sideways", "id": 4}),
                    {"id": 4, "ok": False, "err": "menu: nav is toggle, back, up, down, left, right or accept"},
                    "a bad nav word")
        check_equal(client.ask({"cmd": "menu", "open": False, "id": 5}), {"id": 5, "ok": True, "open": False},
                    "the QA server closes the menu")
        client.wait_frame(first + 10)

        # The save-state browser: save into slot 1, asked before overwriting.
        press(client, "F7")
        check_equal(state(client)["state_panel"], "states", "F7 opens the browser")
        tap(client, "S")
        tap(client, "S")
        tap(client, "Return")
        check_equal(state(client)["state_panel"], "closed", "loading the slot closes the browser")

        # The menu's Save states row opens the same browser: a slot saved
        # from there gets its thumbnail too.
        press(client, "Escape")
        nav(client, *TO_SAVE_STATES)
        check_equal(state(client)["state_panel"], "states", "the Save states row opens the browser")
        tap(client, "Right")
        tap(client, "S")
        tap(client, "Escape")
        check_equal(state(client)["state_panel"], "closed", "Escape closes the browser")

        # Rewind: three moments back, then resume there.
        client.wait_frame(220)
        press(client, "F8")
        panel = state(client)
        check_equal((panel["state_panel"], panel["rewind_enabled"]), ("rewind", True), "F8 opens the rewind view")
        check(panel["rewind_count"] > 10, "the history holds moments: %s" % panel)
        for _ in range(3):
            tap(client, "Left")
        chosen = state(client)["rewind_frame"]
        check_equal(chosen, panel["rewind_frame"] - 12, "Left steps back one moment (4 frames) at a time")
        tap(client, "Return")
        check_equal(state(client)["state_panel"], "closed", "resuming closes the view")
        client.wait_frame(chosen + 40)
        client.ask({"cmd": "quit", "id": 9})
        game.proc.wait(timeout=20)
    out = game.out
    opened = re.findall(r"\[cyc ui\] f=(\d+) menu open", out)
    check(len(opened) == 2 and int(opened[0]) >= 30, "two menu open lines: " + out[-2000:])
    statuses = re.findall(r"\[cyc states\] f=(-?\d+) (.*)", out)
    texts = [text for _, text in statuses]
    check_equal(texts[:9], ["Save-state browser opened", "State saved", "Press again to overwrite",
                            "State loaded", "Save-state browser opened", "State saved",
                            "Closed without loading a state", "Rewind opened", "Resumed from rewind"],
                "the panel's status lines")
    resumed = [int(f) for f, text in statuses if text == "Resumed from rewind"]
    check_equal(resumed, [chosen], "resumed at the chosen frame")
    for slot in (1, 2):
        thumb = slots + "%02d.cycstate.thumb" % slot
        check(os.path.exists(thumb) and os.path.getsize(thumb) == 82964, "slot %d has its thumbnail" % slot)
    for written in glob.glob(slots + "*"):
        os.remove(written)

    # Every hash line, those after the rewind included, is the headless run's
    # line for the same frame: the game went on from the chosen moment.
    window = [(int(l[1]), l[2], l[3], int(l[10])) for l in replay_lines(replays, "H")]
    frames = [w[0] for w in window]
    check(frames.count(chosen + 5) == 2, "frames after the chosen moment ran twice")
    expected = {h["frame"]: (h["frame"], h["mem"], h["hw"], h["cycles"])
                for h in headless_hashes(folder, cartridge, max(frames) + 2)}
    mismatched = [w for w in window if expected.get(w[0]) != w]
    check_equal(mismatched[:3], [], "window hash lines against the headless run")


def disk_program(folder):
    bios = bios_copy(folder)
    return write_image(folder, "swap.fds", images.fwnes(swap_sides())), bios


def disk_rows(folder):
    image, bios = disk_program(folder)
    with Game(image, folder, ["--fds-bios", bios, "--no-save"]) as game:
        client = game.connect()
        client.wait_frame(60)
        check(client.ask({"cmd": "disk", "do": "press", "id": 2})["ok"], "the disk button")
        shown = state(client)
        toast = shown["toast"]
        check_equal((toast["visible"], toast["title"]), (True, "DISK 1 SIDE A"), "the drive panel is the notice")
        check(toast["body"].endswith("\n%s AGAIN: DISK 1 SIDE B" % shown["disk_binding"]),
              "the panel names the bound disk button: %s" % toast)

        check(client.ask({"cmd": "menu", "open": True, "id": 3})["open"], "the menu opens")
        nav(client, *TO_DISK_DRIVE)
        nav(client, "down", "accept")  # Swap to the next side
        check_equal(state(client)["side"], -1, "the swap row ejected the disk at once")
        nav(client, "down", "down", "right")  # Auto disk swap: Game default to On
        time.sleep(0.1)
        check("AutoSwap = on\n" in open(game.config).read(), "the auto swap row reached config.ini")
        check_equal(state(client)["hle"], "HLE SWAP", "the running drive swaps on its own")
        client.ask({"cmd": "menu", "open": False, "id": 4})
        client.wait_frame(client.frame() + 60)
        check_equal(state(client)["side"], 1, "the drive's step put side B in")
        client.ask({"cmd": "quit", "id": 9})
        game.proc.wait(timeout=20)
    check(re.search(r"disk action: swap \(side -1, target 1\)", game.out) is not None,
          "one swap from the row: " + game.out[-1500:])


def menu_on_x(folder):
    xvfb, display = start_xvfb()
    env = x_env(display)
    port = free_port()
    try:
        game = subprocess.Popen([ICEBRAND, DEMO_NES, "--exit-after", "400", "--tcp", str(port), "--config",
                                 os.path.join(folder, "config.ini")], cwd=folder, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        window_id = wait_for_window(game.pid, env)
        check(window_id is not None, "the window appears on the X screen")
        if window_id:
            # The demo's picture is up after its first frames.
            client = connect(port)
            client.wait_frame(60)
            client.close()
            x_tool(["xdotool", "windowfocus", "--sync", window_id], env)
            x_tool(["xdotool", "keydown", "Escape"], env)
            time.sleep(0.3)
            x_tool(["xdotool", "keyup", "Escape"], env)
            time.sleep(0.7)
            compare_with_golden(env, folder, window_id, GOLDEN, "the menu")
            x_tool(["xdotool", "keydown", "Escape"], env)
            time.sleep(0.3)
            x_tool(["xdotool", "keyup", "Escape"], env)
        out, err = game.communicate(timeout=120)
        check_equal(game.returncode, 0, "exit status (%s)" % err[-500:])
    finally:
        xvfb.terminate()
        xvfb.wait(timeout=20)
    check(re.search(r"\[cyc ui\] f=\d+ menu open\n", out) is not None, "Escape on X opens the menu: " + out[-500:])
    check(re.search(r"\[cyc ui\] f=\d+ menu closed\n", out) is not None, "Escape again closes it")


def disk_menu_on_x(folder):
    image, bios = disk_program(folder)
    xvfb, display = start_xvfb()
    env = x_env(display)
    port = free_port()
    game = None
    try:
        game = subprocess.Popen([ICEBRAND, image, "--fds-bios", bios, "--no-save", "--exit-after", "3000", "--tcp",
                                 str(port), "--config", os.path.join(folder, "config.ini")], cwd=folder, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        window_id = wait_for_window(game.pid, env)
        check(window_id is not None, "the disk program's window appears on the X screen")
        if window_id:
            client = connect(port)
            client.wait_frame(60)
            # An empty drive keeps the rows' texts still while the menu is up.
            check(client.ask({"cmd": "disk", "do": "eject", "id": 2})["ok"], "eject")
            check(client.ask({"cmd": "menu", "open": True, "id": 3})["open"], "the menu opens")
            nav(client, *TO_DISK_DRIVE)
            time.sleep(0.7)
            compare_with_golden(env, folder, window_id, GOLDEN_DISK, "the Disk Drive section")
            client.ask({"cmd": "quit", "id": 9})
            client.close()
        out, err = game.communicate(timeout=120)
        check_equal(game.returncode, 0, "exit status (%s)" % err[-500:])
    finally:
        if game and game.poll() is None:
            game.kill()
        xvfb.terminate()
        xvfb.wait(timeout=20)


menu_and_slots(scratch("menu_dummy"))
disk_rows(scratch("menu_disk"))
menu_on_x(scratch("menu_x"))
disk_menu_on_x(scratch("menu_disk_x"))
finish()
