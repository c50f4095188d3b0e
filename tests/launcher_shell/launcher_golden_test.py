"""Golden pictures of the launcher as a user sees it: the dashboard with a
verified ROM, an unrecognised ROM and no ROM, the settings page, the
controller page, the netplay pages over a fake netplay service (mode
choice, lobby list, lobby room; one run), and the memory-card manager over a
fake card service with saves, each compared with the picture in golden/ allowing small
rendering differences (at most 1% of the pixels off by more than 24 in a
channel). GOLDEN_UPDATE=1 writes the pictures into golden/ instead."""
import hashlib
import os
import subprocess

from shell_support import DEMO_NES, XServer, check, compare_with_golden, finish, scratch

GOLDEN_LAUNCHER = os.environ["GOLDEN_LAUNCHER"]
GOLDEN_NETPLAY_LAUNCHER = os.environ["GOLDEN_NETPLAY_LAUNCHER"]

demo_digest = hashlib.sha256(open(DEMO_NES, "rb").read()[16:]).hexdigest()
other_digest = hashlib.sha256(b"another game").hexdigest()

# (name, build digest, ROM given, script after the first frames); in place of
# a digest, a platform ("nes", "psx") runs the launcher over the fake services.
RUNS = [
    ("dashboard_verified", demo_digest, True,
     "shot:{out}/dashboard_verified.png;view:settings;wait:2;shot:{out}/settings.png;view:controller;wait:2;"
     "shot:{out}/controller.png"),
    ("dashboard_unverified", other_digest, True, "shot:{out}/dashboard_unverified.png"),
    ("dashboard_no_rom", demo_digest, False, "shot:{out}/dashboard_no_rom.png"),
    ("netplay", "nes", False,
     "view:netplay_mode;wait:2;shot:{out}/netplay_mode.png;view:netplay;wait:3;shot:{out}/lobby_list.png;"
     # Join the LAN lobby's row, then put off choosing a ROM.
     "click:715,283;wait:4;click:559,478;wait:3;shot:{out}/lobby_room.png"),
    # The pointer rests on the manager's help line, so no row is hovered.
    ("memory_cards", "psx", False, "click:550,78;wait:2;shot:{out}/memory_card_manager.png"),
]
PICTURES = ["dashboard_verified", "settings", "controller", "dashboard_unverified", "dashboard_no_rom",
            "netplay_mode", "lobby_list", "lobby_room", "memory_card_manager"]


def take_pictures(display, folder):
    for name, digest, with_rom, script in RUNS:
        env = dict(os.environ)
        env.update({"DISPLAY": display, "SDL_AUDIODRIVER": "dummy", "GOLDEN_SHA256": digest,
                    "KTZ_SCRIPT": "wait:2;" + script.format(out=folder) + ";quit"})
        # Each run in a folder of its own: the launcher remembers the last
        # ROM in rom.cfg there.
        run_folder = os.path.join(folder, name)
        os.makedirs(run_folder)
        config = os.path.join(run_folder, "config.ini")
        if digest in ("nes", "psx"):  # over the fake services
            args = [GOLDEN_NETPLAY_LAUNCHER, config, digest]
            env.pop("GOLDEN_SHA256")
        else:
            args = [GOLDEN_LAUNCHER, config] + ([DEMO_NES] if with_rom else [])
        p = subprocess.run(args, cwd=run_folder, env=env, capture_output=True, timeout=60)
        check(p.returncode == 0, "%s: launcher run: %s" % (name, p.stderr.decode(errors="replace")))


with XServer() as x:
    folder = scratch("golden")
    take_pictures(x.display, folder)
for name in PICTURES:
    compare_with_golden(os.path.join(folder, name + ".png"), name)
finish()
