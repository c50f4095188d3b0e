"""The QA command server from a real client over loopback: every command of
the table, the drive and HLE commands in a disk program (whose window runs
the same per-frame disk steps as a headless run), a scripted session equal
to a headless run, and the server's safety: cross-protocol refusal, a client that never reads, replaced "ui"
requests, ROM writes, number forms, client paths and malformed lines."""
import json
import os
import socket
import time

import fds_images as images
from cli_support import check, check_equal, finish, memory_rows, run, scratch
from fds_support import bios_copy, swap_sides, write_image, write_sides
from tcp_support import Game, TIMEOUT
from window_support import DEMO_NES, PAD_ECHO_NES, png_rgb

WINDOW_COMMANDS = ["ping", "zapper", "state", "headroom", "key", "pad", "action", "disk", "menu", "hle", "screenshot",
                   "read_ram", "write_ram", "cheat", "ring_dump", "save_state", "load_state", "video", "window_size",
                   "mod_stats", "mod_feature", "quit"]
CHAT_COMMANDS = ["chat", "chat_banner", "chat_poll", "chat_pad", "chat_ram", "chat_call", "chat_config", "chat_clear",
                 "chat_state"]
CHAT_OFF = "Enable Twitch chat and effects in Mods first"
NOT_JSON = "a request is one JSON object on one line"


def ok(**members):
    """A check that the reply succeeded and holds these members."""
    def test(reply):
        return reply.get("ok") is True and all(reply.get(k) == v for k, v in members.items())
    return test


def fails(message):
    return lambda reply: reply.get("ok") is False and reply.get("err") == message


def has(*keys):
    return lambda reply: reply.get("ok") is True and all(k in reply for k in keys)


def command_table(folder):
    shot = os.path.join(folder, "shot.png")
    ring = os.path.join(folder, "ring.txt")
    state = os.path.join(folder, "s.cycstate")
    rows = [
        # request, check, what
        ('{"cmd":"ping","id":5}', lambda r: r["id"] == 5 and r["ok"] and r["frame"] > 0, "ping with a numeric id"),
        ('{"cmd":"ping","id":"7"}', lambda r: r["id"] == 7 and r["ok"], "ping with a quoted id"),
        ('{"cmd":"ping"}', lambda r: r["id"] == 0 and r["ok"], "ping without an id"),
        ("ping", fails(NOT_JSON), "a raw line after the first is refused, not run"),
        ({"cmd": "nope", "id": 3}, lambda r: r["id"] == 3 and fails("unknown command (try help)")(r), "unknown"),
        ({"cmd": "help"}, lambda r: [c["name"] for c in r["commands"]] == WINDOW_COMMANDS + CHAT_COMMANDS + ["help"]
         and r["commands"][0]["summary"] == "liveness; the frame counter", "help in registration order, help last"),
        ({"cmd": "read_ram", "addr": 65535, "len": 2}, fails("read_ram: addr, len (<= 4096)"), "read past the end"),
        ({"cmd": "read_ram", "addr": 65535, "len": 1}, lambda r: r["ok"] and len(r["hex"]) == 2, "last byte"),
        ({"cmd": "read_ram", "addr": 0, "len": 4097}, fails("read_ram: addr, len (<= 4096)"), "len over 4096"),
        ({"cmd": "read_ram", "addr": 0, "len": 0}, fails("read_ram: addr, len (<= 4096)"), "len 0"),
        # Ranges are checked before any sum: an address near 2**63 overflowed.
        ({"cmd": "read_ram", "addr": 2**63 - 1, "len": 2}, fails("read_ram: addr, len (<= 4096)"), "addr near 2**63"),
        ({"cmd": "read_ram", "addr": 2**63 - 4096, "len": 4096}, fails("read_ram: addr, len (<= 4096)"),
         "addr near 2**63, len at its limit"),
        # String escapes are decoded, and a value that does not fit is
        # refused instead of cut.
        ('{"cmd":"screenshot","path":"%s"}' % os.path.join(folder, "caf\\u00e9 \\t.png"),
         lambda r: r["ok"] and r["path"] == os.path.join(folder, "caf\u00e9 \t.png"), "escapes in a path"),
        ({"cmd": "screenshot", "path": os.path.join(folder, "x" * 1100 + ".png")}, fails("screenshot: path"),
         "a path over 1,023 bytes"),
        ('{"cmd":"screenshot","path":"%s\\u0000.png"}' % shot, fails("screenshot: path"), "a NUL escape"),
        ({"cmd": "write_ram", "addr": "0x300", "val": 90}, ok(holds=0), "write_ram in RAM"),
        ({"cmd": "read_ram", "addr": 768, "len": 1}, ok(hex="5A"), "the written byte reads back"),
        ({"cmd": "write_ram", "addr": 0x2000, "val": 1},
         fails("write_ram: addr ($0000-$1FFF, $6000-$DFFF), val 0..255"), "write_ram outside its window"),
        ({"cmd": "write_ram", "addr": 0x300, "val": 256},
         fails("write_ram: addr ($0000-$1FFF, $6000-$DFFF), val 0..255"), "write_ram with a value over 255"),
        ({"cmd": "cheat", "text": "HOLD 0301 77"}, lambda r: r["ok"] and r["holds"] == 1 and "0301" in r["active"],
         "cheat HOLD"),
        ({"cmd": "cheat"}, ok(holds=1), "cheat without text lists the holds"),
        ({"cmd": "cheat", "text": "UNHOLD ALL"}, ok(holds=0, active=""), "cheat UNHOLD ALL"),
        ({"cmd": "cheat", "text": "POKE 0302 11"}, ok(holds=0), "cheat POKE"),
        ({"cmd": "read_ram", "addr": 0x301, "len": 2}, ok(hex="7711"), "HOLD and POKE reached RAM"),
        ({"cmd": "cheat", "text": "BOGUS 1 2"}, lambda r: r["ok"] is False and r["err"], "cheat parse error"),
        ({"cmd": "screenshot", "path": shot}, lambda r: r["ok"] and r["path"] == shot and r["size"][1] == 240,
         "screenshot of the picture"),
        ({"cmd": "screenshot", "layer": "nope", "path": shot},
         fails("screenshot: layer is picture (the game alone) or ui (what the window presents)"), "bad layer"),
        ({"cmd": "screenshot"}, fails("screenshot: path"), "screenshot without a path"),
        ({"cmd": "key", "name": "D", "frames": 2}, ok(), "key"),
        ({"cmd": "key", "name": "NoSuchKey"},
         fails('key: name must be an SDL key name ("D", "Return", "Escape", "F1")'), "unknown key"),
        ({"cmd": "pad", "buttons": "a+start", "frames": 2}, ok(), "pad chord"),
        ({"cmd": "pad", "buttons": "leftx+"}, fails("pad: unknown button names"), "pad axis"),
        ({"cmd": "pad"}, fails('pad: buttons is SDL controller button names joined by + ("leftshoulder", "a+start")'),
         "pad without buttons"),
        ({"cmd": "action", "name": "right", "player": 2, "frames": 2}, ok(), "action NES button"),
        ({"cmd": "action", "name": "screenshot", "frames": 2}, ok(), "action shortcut"),
        ({"cmd": "action", "name": "l"}, ok(), "action game button"),
        ({"cmd": "action", "name": "a", "player": 3},
         fails("action: a shortcut, NES button (a ... right), or game button (l, r)"), "action for player 3"),
        ({"cmd": "action"}, fails("action: name"), "action without a name"),
        ({"cmd": "disk", "do": "eject"}, fails("disk: not a disk program"), "disk on a cartridge"),
        ({"cmd": "menu", "open": True}, ok(open=True), "menu opens"),
        ({"cmd": "menu", "nav": "toggle"}, ok(open=False), "menu nav toggle closes it"),
        ({"cmd": "hle", "axis": "fast-load", "value": "on"}, ok(hle=""), "hle"),
        ({"cmd": "hle", "axis": "warp", "value": "on"}, fails("hle: unknown axis"), "hle unknown axis"),
        ({"cmd": "hle"}, fails("hle: axis (auto-swap, fast-load, ...) and value (on, off, default)"), "hle no axis"),
        ({"cmd": "video", "mode": "16x9"}, lambda r: r["ok"] and r["mode"] == "16:9", "video 16x9"),
        ({"cmd": "video", "mode": "16_9"}, lambda r: r["ok"] and r["mode"] == "16:9", "video 16_9"),
        ({"cmd": "video", "mode": "wide"}, fails("video: mode is stock, 16:9, 21:9, 32:9 or fit"), "video bad"),
        ({"cmd": "video", "mode": "stock"}, lambda r: r["ok"] and r["mode"] == "stock", "video back to stock"),
        ({"cmd": "video"}, has("mode", "width", "native_x0", "drawable", "compositor"), "video status"),
        ({"cmd": "window_size", "w": 640, "h": 480}, ok(), "window_size"),
        ({"cmd": "window_size", "w": 10, "h": 480}, fails("window_size: w, h"), "window_size too small"),
        ({"cmd": "headroom"}, lambda r: r["ok"] and isinstance(r["report"], str), "headroom"),
        ({"cmd": "mod_stats"}, has("hook_sites", "armed", "fired", "calls", "composed", "native"), "mod_stats"),
        ({"cmd": "mod_feature", "package": "p", "feature": "f", "enabled": True},
         fails("mod_feature: this program has no mod catalog"), "mod_feature"),
        ({"cmd": "zapper", "x": 100, "y": 50, "trigger": True},
         ok(port=2, aim=[100, 50], trigger=True, mouse=False), "zapper aimed by command"),
        ({"cmd": "zapper", "mouse": True}, ok(mouse=True), "zapper back to the mouse"),
        ({"cmd": "ring_dump", "path": ring}, ok(), "ring_dump"),
        ({"cmd": "ring_dump"}, fails("ring_dump: path [first, last]"), "ring_dump without a path"),
        ({"cmd": "state"}, lambda r: r["ok"] and r["menu_open"] is False and r["fds"] is False and
         r["pads"] is not None and r["picture"][1] == 240 and r["state_panel"] == "closed" and
         r["rewind_frame"] == -1, "state"),
        ({"cmd": "save_state", "path": state}, has("frame"), "save_state"),
        ({"cmd": "load_state", "path": os.path.join(folder, "missing.cycstate")},
         lambda r: r["ok"] is False and r["err"], "load_state of a missing file"),
        ({"cmd": "save_state"}, fails("save_state: path"), "save_state without a path"),
    ]
    rows += [({"cmd": name, "user": "u", "text": "t"}, fails(CHAT_OFF), name + " is off") for name in CHAT_COMMANDS[:6]]
    rows += [
        ({"cmd": "chat_config", "lines": 40, "ms": 10, "side": "RIGHT", "offset": 100, "scale": 9},
         ok(lines=16, ms=500, side="left", offset=80, scale=8, valign="bottom", show=True), "chat_config clamps"),
        ({"cmd": "chat_config", "lines": 0, "ms": 700000, "side": "right", "valign": "top", "show": False},
         ok(lines=1, ms=600000, side="right", valign="top", show=False), "chat_config other ends"),
        ({"cmd": "chat_clear"}, ok(), "chat_clear"),
        ({"cmd": "chat_state"}, ok(enabled=False, messages=0, banner=False, pad_effects=0, ram_effects=0, show=False),
         "chat_state"),
    ]
    return rows


def every_command():
    folder = scratch("tcp_table")
    with Game(DEMO_NES, folder, ["--zapper-port", "2"]) as game:
        client = game.connect()
        client.wait_frame(5)
        for request, test, what in command_table(folder):
            reply = client.ask(request)
            check(reply is not None and test(reply), "%s: %s -> %s" % (what, request, reply))
        width, height, _ = png_rgb(os.path.join(folder, "shot.png"))
        check_equal((width, height), (256, 240), "the screenshot decodes to the picture size")
        check(open(os.path.join(folder, "ring.txt")).read().startswith("# cyc event ring:"), "ring dump text")

        # save_state / load_state round trip with the frame and the RAM.
        state = os.path.join(folder, "round.cycstate")
        # Each pair goes out in one write, so both lines are served in the
        # same frame's poll and no frame runs between them.
        read_all = {"cmd": "read_ram", "addr": 0, "len": 2048}
        client.send({"cmd": "save_state", "path": state}, read_all)
        saved, before = client.reply(), client.reply()["hex"]
        client.wait_frame(saved["frame"] + 20)
        client.ask({"cmd": "write_ram", "addr": 0x310, "val": 0xEE})
        client.send({"cmd": "load_state", "path": state}, read_all)
        loaded, after = client.reply(), client.reply()["hex"]
        check_equal(loaded.get("frame"), saved["frame"], "load_state replies with the saved frame")
        check_equal(after, before, "load_state restores the RAM of the save")
        check(client.frame() >= saved["frame"], "the frame counter continues from the state")

        reply = client.ask({"cmd": "quit", "id": 9})
        check_equal(reply, {"id": 9, "ok": True}, "quit replies")
        check_equal(game.proc.wait(timeout=TIMEOUT), 0, "quit ends the program with status 0")
    check("[cyc tcp] listening on 127.0.0.1:%d\n" % game.port in game.out, "the server says where it listens: " + game.out)


def crosshair():
    """The crosshair follows a Zapper aimed by command, and the menu hides it."""
    folder = scratch("tcp_crosshair")
    with Game(DEMO_NES, folder, ["--zapper-port", "2"]) as game:
        client = game.connect()
        client.wait_frame(5)
        aim = (100, 50)
        client.ask({"cmd": "zapper", "x": aim[0], "y": aim[1]})

        def centre_and_bar(name):
            # A few draws (the game stands still under the menu; the window
            # draws on).
            shot = os.path.join(folder, name)
            time.sleep(0.3)
            reply = client.ask({"cmd": "screenshot", "layer": "ui", "path": shot})
            width, height, rgb = png_rgb(shot)
            scale = width // 256

            def pixel(x, y):
                at = ((y * scale + scale // 2) * width + x * scale + scale // 2) * 3
                return tuple(rgb[at:at + 3])
            return reply, pixel(*aim), pixel(aim[0] - 5, aim[1])

        reply, centre, bar = centre_and_bar("aimed.png")
        check(reply["ok"], "ui screenshot: %s" % reply)
        check_equal((centre, bar), ((255, 255, 255), (0, 0, 0)), "the crosshair at the commanded aim")
        client.ask({"cmd": "menu", "open": True})
        _, centre, bar = centre_and_bar("menu.png")
        check((centre, bar) != ((255, 255, 255), (0, 0, 0)), "no crosshair while the menu takes the input")


def disk_program():
    """The drive and HLE commands of a disk program, and the window's disk
    steps: the swap controller inserts the chosen side after its settle
    time, auto-swap answers the program's disk-ID check, and the idle-motor
    policy writes the disk save while the game runs."""
    folder = scratch("tcp_disk")
    bios = bios_copy(folder)
    image = write_image(folder, "swap.fds", images.fwnes(swap_sides()))

    def side_b_code_ran(client):
        return client.ask({"cmd": "read_ram", "addr": 0x301})["hex"] == "B2"

    with Game(image, folder, ["--fds-bios", bios, "--no-save"]) as game:
        client = game.connect()
        client.wait_frame(90)
        check_equal(client.ask({"cmd": "read_ram", "addr": 0x300})["hex"], "A1", "side A's code ran in the window")
        rows = [
            ({"cmd": "state"}, lambda r: r["ok"] and r["fds"] is True and r["side"] == 0 and r["sides"] == 2 and
             r["hle"] == "HLE OFF" and r["disk_save"] == "SAVING OFF", "state of a disk program"),
            ({"cmd": "disk", "do": "spin"}, fails("disk: do is press, choose, eject or insert"), "unknown disk action"),
            ({"cmd": "disk", "do": "insert", "side": 1}, fails("disk: refused (see the drive state)"),
             "insert into a full drive"),
            ({"cmd": "disk", "do": "eject"}, ok(), "eject"),
            ({"cmd": "state"}, lambda r: r["side"] == -1 and r["motor"] is False, "the drive is empty"),
            ({"cmd": "disk", "do": "eject"}, fails("disk: refused (see the drive state)"), "eject an empty drive"),
            ({"cmd": "disk", "do": "insert"}, fails("disk: refused (see the drive state)"), "insert without a side"),
            ({"cmd": "disk", "do": "insert", "side": 2}, fails("disk: refused (see the drive state)"), "no side 2"),
            ({"cmd": "disk", "do": "insert", "side": 0}, ok(), "insert side 0"),
            ({"cmd": "disk", "do": "choose", "side": 7}, fails("disk: refused (see the drive state)"), "choose side 7"),
            ({"cmd": "hle", "axis": "fast-load", "value": "on"}, ok(hle="HLE FAST"), "hle fast-load on"),
            ({"cmd": "hle", "axis": "fast-load", "value": "default"}, ok(hle="HLE OFF"), "hle fast-load default"),
            ({"cmd": "hle", "axis": "auto-swap", "value": "off"}, ok(hle="HLE OFF"), "hle auto-swap off"),
            ({"cmd": "state"}, lambda r: r["hle"] == "HLE OFF", "state shows the HLE text"),
        ]
        for request, test, what in rows:
            reply = client.ask(request)
            check(reply is not None and test(reply), "%s: %s -> %s" % (what, request, reply))
        check(not side_b_code_ran(client), "side B's code has not run yet")
        # The first press only shows the panel; the second ejects and
        # targets side B, which the controller's step inserts 30 frames on.
        check(client.ask({"cmd": "disk", "do": "press"})["ok"], "press: peek")
        check(client.ask({"cmd": "disk", "do": "press"})["ok"], "press: swap")
        check_equal(client.ask({"cmd": "state"})["side"], -1, "the press ejected the disk")
        start = client.frame()
        client.wait_frame(start + 150)
        check_equal(client.ask({"cmd": "state"})["side"], 1, "the controller's step put side B in")
        check(side_b_code_ran(client), "side B's code ran after the press")
        client.ask({"cmd": "quit"})
        check_equal(game.proc.wait(timeout=TIMEOUT), 0, "quit in a disk program")
        game.end()
        check("disk action: peek" in game.out and "disk action: swap" in game.out and
              "insert side 1 (disk action)" in game.out, "the controller's log lines: " + game.out)

    # Auto-swap from config.ini: the window answers the disk-ID check.
    config = os.path.join(folder, "config.ini")
    text = open(config).read()
    check("AutoSwap = off" in text and "FastLoad = default" in text, "hle settings written to config.ini")
    open(config, "w").write(text.replace("AutoSwap = off", "AutoSwap = on"))
    with Game(image, folder, ["--fds-bios", bios, "--no-save"]) as game:
        client = game.connect()
        check_equal(client.ask({"cmd": "state"})["hle"], "HLE SWAP", "auto-swap from config.ini")
        for _ in range(100):
            if side_b_code_ran(client):
                break
            client.wait_frame(client.frame() + 10)
        check(side_b_code_ran(client), "auto-swap reaches side B in the window without input")
        client.ask({"cmd": "quit"})
        game.proc.wait(timeout=TIMEOUT)

    # The save policy runs in the window: the file appears during the run.
    write_image(folder, "write.fds", images.fwnes(write_sides()))
    save = os.path.join(folder, "write.fdssave")
    with Game(os.path.join(folder, "write.fds"), folder, ["--fds-bios", bios, "--save-file", save]) as game:
        client = game.connect()
        for _ in range(100):
            if os.path.exists(save):
                break
            client.wait_frame(client.frame() + 10)
        check(os.path.exists(save) and open(save, "rb").read(8) == b"QVFDSAV\x1a",
              "the idle-motor policy wrote the disk save while the window ran")
        check(game.proc.poll() is None, "the game still runs")
        client.ask({"cmd": "quit"})
        game.proc.wait(timeout=TIMEOUT)


def scripted_session():
    """Load a state, hold buttons, read RAM and take a screenshot: the same
    bytes and picture as a headless run from that state with that input."""
    folder = scratch("tcp_session")
    state = os.path.join(folder, "start.cycstate")
    r = run([PAD_ECHO_NES, "--frames", "40", "--save-state", "30:" + state])
    check_equal(r.status, 0, "the headless run that saves the starting state")
    hold = 25
    with Game(PAD_ECHO_NES, folder) as game:
        client = game.connect()
        client.send({"cmd": "load_state", "path": state, "id": 1},
                    {"cmd": "action", "name": "right", "frames": hold, "id": 2},
                    {"cmd": "action", "name": "a", "frames": hold, "id": 3},
                    {"cmd": "ping", "id": 4})
        replies = [client.reply() for _ in range(4)]
        start = replies[0]["frame"]
        check(all(r["ok"] for r in replies) and replies[3]["frame"] == start, "load and holds in one frame: %s" % replies)
        client.wait_frame(start + hold + 10)
        shot = os.path.join(folder, "window.png")
        client.send({"cmd": "read_ram", "addr": 0, "len": 2048, "id": 5},
                    {"cmd": "screenshot", "path": shot, "id": 6}, {"cmd": "ping", "id": 7})
        ram, picture, ping = client.reply(), client.reply(), client.reply()
        client.ask({"cmd": "quit"})
        game.proc.wait(timeout=TIMEOUT)
    end = ping["frame"]
    script = os.path.join(folder, "input.txt")
    # The hold covers hold - 1 frames, from the frame of the command on.
    open(script, "w").write("%d A+RIGHT\n%d -\n" % (start, start + hold - 1))
    mem = os.path.join(folder, "mem.txt")
    ref = os.path.join(folder, "headless.png")
    r = run([PAD_ECHO_NES, "--load-state", state, "--frames", str(end), "--input", script, "--mem-frame",
             str(end - 1), "--mem-out", mem, "--screenshot", ref])
    check_equal(r.status, 0, "the headless run from the state: " + r.err)
    # pad_echo keeps a history of port 1 at $0300-$03FF.
    check_equal(bytes.fromhex(ram["hex"])[0x300:0x400].count(0x81), hold - 1, "the game read A+Right in hold - 1 frames")
    check_equal(bytes.fromhex(ram["hex"]), memory_rows(mem, "ram"), "RAM equals the headless run's")
    check_equal(png_rgb(shot), png_rgb(ref), "the screenshot equals the headless run's picture")


def holds_reach_the_game():
    """Keys go through the keyboard bindings, pad buttons through the
    virtual controller's: the game reads them (pad_echo's history)."""
    folder = scratch("tcp_holds")
    # Hidden: SDL then lets controllers through without keyboard focus, which
    # no window has under the dummy driver.
    with Game(PAD_ECHO_NES, folder, ["--hidden"]) as game:
        client = game.connect()
        client.wait_frame(5)
        for request, bit, what in [({"cmd": "key", "name": "Right", "frames": 6}, 0x01, "key Right"),
                                   ({"cmd": "pad", "buttons": "dpup+start", "frames": 6}, 0x18, "pad dpup+start")]:
            check(client.ask(request)["ok"], what)
            start = client.frame()
            client.wait_frame(start + 12)
            history = bytes.fromhex(client.ask({"cmd": "read_ram", "addr": 0x300, "len": 256})["hex"])
            check(history.count(bit) >= 4, "%s reaches the game: %s" % (what, history.hex()))
            client.ask({"cmd": "cheat", "text": "POKE 0300-03FF 00"})
        client.ask({"cmd": "quit"})
        game.proc.wait(timeout=TIMEOUT)


def cross_protocol():
    """A web page's form post to the port: the connection closes and the
    JSON line in its body never runs."""
    folder = scratch("tcp_http")
    with Game(DEMO_NES, folder) as game:
        client = game.connect()
        body = b'{"cmd":"quit"}\n{"cmd":"write_ram","addr":768,"val":66}\n'
        client.send_raw(b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n\r\n"
                        % len(body) + body)
        check_equal(client.line(), None, "the server closes an HTTP connection without a reply")
        client.close()
        second = game.connect()
        check(second.frame() >= 0 and game.proc.poll() is None, "the program still runs: quit never ran")
        check(second.ask({"cmd": "read_ram", "addr": 768})["hex"] != "42", "write_ram never ran")
        second.ask({"cmd": "quit"})
        game.proc.wait(timeout=TIMEOUT)


def silent_client():
    """A client that sends help over and over and reads nothing is dropped;
    the game keeps running and the next client is served."""
    folder = scratch("tcp_silent")
    with Game(DEMO_NES, folder) as game:
        first = game.connect()
        first.frame()
        first.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        request = b'{"cmd":"help"}\n' * 200
        dropped = False
        deadline = time.monotonic() + 30
        first.sock.settimeout(0.5)
        while time.monotonic() < deadline:
            try:
                first.sock.sendall(request)
            except socket.timeout:
                continue
            except OSError:
                dropped = True
                break
        check(dropped, "the non-reading client is dropped")
        second = game.connect()
        a = second.frame()
        time.sleep(0.3)
        b = second.frame()
        check(b > a, "frames keep advancing after the drop (%d then %d)" % (a, b))
        second.ask({"cmd": "quit"})
        game.proc.wait(timeout=TIMEOUT)
        game.end()
        check("dropped a client that does not read its replies" in game.err, "the drop is logged: " + game.err[-300:])


def idle_client():
    """An idle client makes way for a connection that waits."""
    folder = scratch("tcp_idle")
    with Game(DEMO_NES, folder) as game:
        first = game.connect()
        first.frame()
        second = game.connect()
        second.sock.settimeout(20)
        started = time.monotonic()
        second.send({"cmd": "ping", "id": 2})
        reply = second.reply()
        check(reply is not None and reply["id"] == 2, "the waiting client is served after the idle one is dropped")
        check(time.monotonic() - started < 15, "within the idle timeout")
        check_equal(first.line(), None, "the idle client was closed")
        second.ask({"cmd": "quit"})
        game.proc.wait(timeout=TIMEOUT)


def safety():
    folder = scratch("tcp_safety")
    config_text = None
    with Game(DEMO_NES, folder) as game:
        client = game.connect()
        client.frame()
        # The "ui" screenshot: a replaced request gets its own error.
        first, second = os.path.join(folder, "ui1.png"), os.path.join(folder, "ui2.png")
        client.send({"cmd": "screenshot", "layer": "ui", "path": first, "id": 11},
                    {"cmd": "screenshot", "layer": "ui", "path": second, "id": 12})
        replies = {r["id"]: r for r in (client.reply(), client.reply())}
        check_equal(replies[11], {"id": 11, "ok": False, "err": "screenshot: replaced by a later ui request"},
                    "the replaced ui request")
        check(replies[12]["ok"] and replies[12]["size"] == list(png_rgb(second)[:2]) and not os.path.exists(first),
              "the later ui request is answered with the window's picture: %s" % replies[12])

        rows = [
            ({"cmd": "write_ram", "addr": 0x8000, "val": 1}, False, "write_ram on PRG ROM"),
            ({"cmd": "write_ram", "addr": 0x6000, "val": 1}, False, "write_ram without PRG-RAM"),
            ('{"cmd":"read_ram","addr":"0300"}', False, "a leading 0 is not octal"),
            ('{"cmd":"read_ram","addr":0300}', False, "a bare leading 0"),
            ('{"cmd":"read_ram","addr":"0x300"}', True, "quoted hexadecimal"),
            ('{"cmd":"read_ram","addr":768}', True, "decimal"),
            ('{"cmd":"read_ram","addr":0}', True, "zero"),
            ('{"cmd":"read_ram","addr":3e2}', False, "an exponent"),
            ('{"cmd":"read_ram","addr":"12abc"}', False, "trailing letters"),
            ('{"cmd":"read_ram","addr":99999999999999999999999}', False, "out of range"),
            ('{"cmd":"key","name":"D","frames":"010"}', False, "an octal-looking hold"),
        ]
        for request, success, what in rows:
            reply = client.ask(request)
            check(reply["ok"] is success, "%s: %s -> %s" % (what, request, reply))
        check("not RAM" in client.ask({"cmd": "write_ram", "addr": 0x8000, "val": 1})["err"], "the ROM error says so")
        rom = client.ask({"cmd": "read_ram", "addr": 0x8000})["hex"]
        check(client.ask({"cmd": "write_ram", "addr": 0x8000, "val": int(rom, 16)})["ok"] is False,
              "write_ram of ROM's own byte is refused too")
        ram = client.ask({"cmd": "read_ram", "addr": 0x7F0})["hex"]
        check(client.ask({"cmd": "write_ram", "addr": 0x7F0, "val": int(ram, 16)})["ok"],
              "write_ram of a RAM byte's own value succeeds")

        # Client paths never replace a file of another kind.
        config_text = open(game.config).read() if os.path.exists(game.config) else None
        notes = os.path.join(folder, "notes.txt")
        open(notes, "w").write("my notes\n")
        state = os.path.join(folder, "kept.cycstate")
        picture = os.path.join(folder, "kept.png")
        ring = os.path.join(folder, "kept-ring.txt")
        for request, what in [({"cmd": "save_state", "path": state}, "a new state"),
                              ({"cmd": "screenshot", "path": picture}, "a new picture"),
                              ({"cmd": "ring_dump", "path": ring}, "a new ring dump"),
                              ({"cmd": "save_state", "path": state}, "a state over a state"),
                              ({"cmd": "screenshot", "path": picture}, "a picture over a picture"),
                              ({"cmd": "ring_dump", "path": ring}, "a ring dump over a ring dump")]:
            check(client.ask(request)["ok"], what)
        kinds = {"state": open(state, "rb").read(), "picture": open(picture, "rb").read(),
                 "ring": open(ring, "rb").read(), "notes": open(notes, "rb").read()}
        for request, target in [({"cmd": "save_state", "path": notes}, "notes"),
                                ({"cmd": "save_state", "path": picture}, "picture"),
                                ({"cmd": "screenshot", "path": state}, "state"),
                                ({"cmd": "screenshot", "path": notes}, "notes"),
                                ({"cmd": "ring_dump", "path": state}, "state"),
                                ({"cmd": "ring_dump", "path": notes}, "notes"),
                                ({"cmd": "ring_dump", "path": folder}, "a folder")]:
            reply = client.ask(request)
            check(reply["ok"] is False and "was not replaced" in reply["err"], "%s refused: %s" % (request, reply))
        for name, data in kinds.items():
            path = {"state": state, "picture": picture, "ring": ring, "notes": notes}[name]
            check_equal(open(path, "rb").read(), data, name + " kept")
        check(client.ask({"cmd": "save_state", "path": os.path.join(folder, "no-folder", "x")})["ok"] is False,
              "a path in a missing folder fails")
        check(not [n for n in os.listdir(folder) if ".tmp" in n], "no temporary file is left")

        # Malformed lines: an error each, and the connection still serves.
        client.send_raw(b'{"cmd":"ping","id":1,"pad":"' + b"x" * 10000 + b'"}\n')
        check_equal(client.reply(), {"id": 0, "ok": False, "err": "request line longer than 8191 bytes"}, "long line")
        client.send_raw(b'{"cmd":"ping",\x00"id":2}\n')
        check_equal(client.reply(), {"id": 0, "ok": False, "err": "request line holds a NUL byte"}, "NUL byte")
        client.send_raw(b'{"cmd":"ping","id":3,"x":"\xc3\x28"}\n')
        check_equal(client.reply(), {"id": 0, "ok": False, "err": "request line is not valid UTF-8"}, "bad UTF-8")
        client.send_raw(b'{"cmd":"ping","id":4,"x":"\xc3\xa9"}\n')
        check_equal(client.reply().get("id"), 4, "valid UTF-8 is served")
        garbage = bytes((i * 73 + 11) % 256 for i in range(3000)).replace(b"\n", b"")
        client.send_raw(garbage + b"\n")
        check(client.reply()["ok"] is False, "binary garbage gets an error")
        check_equal(client.ask({"cmd": "ping", "id": 8})["id"], 8, "the connection still serves")
        client.ask({"cmd": "quit"})
        check_equal(game.proc.wait(timeout=TIMEOUT), 0, "exit status after the safety checks")
    check(config_text is None or open(os.path.join(folder, "config.ini")).read().startswith("#"),
          "config.ini is still a settings file")


every_command()
crosshair()
disk_program()
scripted_session()
holds_reach_the_game()
cross_protocol()
silent_client()
idle_client()
safety()
finish()
