"""A rebinding done in the launcher for real, under a private X server: a
click on the A button of the controller page and a real key press show the
new key's name on the next frame; a pad button captured the same way and
the key reach the game after PLAY, where pad_echo reads them (the pad
through the game window's SDL virtual controller); a second launcher run
shows the key read back from the saved settings."""
import os
import socket
import subprocess
import time

from cli_support import check, check_equal, finish, scratch
from x_support import start_xvfb
from tcp_support import Client, free_port
from window_support import png_rgb

ICEBRAND = os.environ["ICEBRAND"]
PAD_ECHO_NES = os.environ["PAD_ECHO_NES"]
TIMEOUT = 60
# The A row's key button on the controller page of an 1100 x 880 launcher.
A_BUTTON = (118, 395, 278, 428)
PLAY = "970,817"
# pad_echo's bits of port 1.
BIT_A, BIT_B = 0x80, 0x40


def crop(path, box):
    if not os.path.exists(path):
        return None
    x0, y0, x1, y1 = box
    width, _, rgb = png_rgb(path, y1)
    return b"".join(rgb[(y * width + x0) * 3:(y * width + x1) * 3] for y in range(y0, y1))


def launcher_env(display, script):
    env = dict(os.environ)
    env.update({"DISPLAY": display, "KTZ_SCRIPT": script, "CORVANE_NO_LAUNCHER": "", "SDL_AUDIODRIVER": "dummy",
                "CORVANE_REPLAY_RECORD": "0"})
    return env


def held_bits(client, request, bit):
    """How many of the frames pad_echo kept read bit while request holds."""
    check(client.ask(request)["ok"], "hold %s" % request)
    client.wait_frame(client.frame() + 12)
    history = bytes.fromhex(client.ask({"cmd": "read_ram", "addr": 0x300, "len": 256})["hex"])
    client.ask({"cmd": "cheat", "text": "POKE 0300-03FF 00"})
    return sum(1 for b in history if b & bit)


def rebind_then_play(display, folder):
    """One launcher run going on into the game window."""
    shot = lambda name: os.path.join(folder, name)
    # After the key, a click on an empty spot takes the pointer off the
    # button, to compare it with the second run's unhovered one.
    script = ("wait:2;view:controller;wait:2;shot:%s;click:197,411;wait:1;key:w;shot:%s;click:600,680;wait:1;"
              "shot:%s;cappad:5;padbutton:3;wait:1;click:%s;wait:60"
              % (shot("before.png"), shot("rebound.png"), shot("settled.png"), PLAY))
    port = free_port()
    proc = subprocess.Popen([ICEBRAND, PAD_ECHO_NES, "--tcp", str(port), "--config", os.path.join(folder, "config.ini")],
                            env=launcher_env(display, script), cwd=folder, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    try:
        deadline = time.monotonic() + TIMEOUT
        while True:
            try:
                client = Client(socket.create_connection(("127.0.0.1", port), timeout=10))
                break
            except OSError:
                if time.monotonic() > deadline or proc.poll() is not None:
                    raise
                time.sleep(0.05)
        client.wait_frame(5)
        check(held_bits(client, {"cmd": "key", "name": "W", "frames": 6}, BIT_A) >= 4, "the new key W presses A")
        check_equal(held_bits(client, {"cmd": "key", "name": "Z", "frames": 6}, BIT_A), 0, "the old key Z is free")
        check(held_bits(client, {"cmd": "pad", "buttons": "y", "frames": 6}, BIT_B) >= 4,
              "the virtual controller's Y presses B")
        client.ask({"cmd": "quit"})
        proc.wait(timeout=TIMEOUT)
    finally:
        if proc.poll() is None:
            proc.kill()
        out, err = proc.communicate(timeout=TIMEOUT)
    check("[dbg] shot -> %s" % shot("rebound.png") in err.decode("latin-1"), "the launcher took its pictures")


def read_back(display, folder):
    script = "wait:2;view:controller;wait:2;shot:%s;quit" % os.path.join(folder, "reread.png")
    r = subprocess.run([ICEBRAND, "--config", os.path.join(folder, "config.ini")], env=launcher_env(display, script),
                       cwd=folder, capture_output=True, timeout=TIMEOUT)
    check_equal(r.returncode, 0, "the second launcher run")


folder = scratch("rebind")
xvfb, display = start_xvfb()
try:
    rebind_then_play(display, folder)
    read_back(display, folder)
finally:
    xvfb.terminate()
    xvfb.wait(timeout=10)
before, rebound, settled, reread = (crop(os.path.join(folder, n), A_BUTTON)
                                    for n in ["before.png", "rebound.png", "settled.png", "reread.png"])
check(before is not None and rebound is not None and before != rebound, "the A button changed on the next frame")
check(settled is not None and settled != before, "the A button no longer shows the old key")
check(reread is not None and reread == settled, "the saved key reads back as the same name")
finish()
