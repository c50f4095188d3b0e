"""The QA server under load, from real clients over loopback: one write of
a thousand screenshot requests (the frame's work is bounded, the figures are
printed), a client that trickles a line a byte at a time (it holds the slot
no longer than a silent client), a client that pipelines faster than it
reads (slowed, never dropped), and a connection from another user (refused;
only when the tests run as root). Every wait is bounded."""
import json
import os
import socket
import threading
import time

from cli_support import check, check_equal, finish, scratch
from tcp_support import Game, TIMEOUT
from window_support import DEMO_NES

folder = scratch("qa_load")


def read_replies(client, count, deadline_s, pause_s=0.0):
    """Up to count replies as dicts, with the time each arrived; pause_s
    after every read from the socket makes a slow reader."""
    replies = []
    client.sock.settimeout(deadline_s)
    end = time.monotonic() + deadline_s
    try:
        while len(replies) < count and time.monotonic() < end:
            if b"\n" not in client.buffer:
                data = client.sock.recv(65536)
                if not data:
                    break
                client.buffer += data
                time.sleep(pause_s)
                continue
            line, client.buffer = client.buffer.split(b"\n", 1)
            replies.append((time.monotonic(), json.loads(line)))
    except (socket.timeout, ConnectionResetError):
        pass
    return replies


def flood():
    shot = os.path.join(folder, "flood.png")
    with Game(DEMO_NES, folder) as game:
        client = game.connect()
        client.wait_frame(30)
        lines = []
        for i in range(1000):
            lines.append(json.dumps({"cmd": "screenshot", "path": shot, "id": i + 1}))
            if i % 50 == 49:
                lines.append(json.dumps({"cmd": "ping", "id": -(i + 1)}))
        sent_at = time.monotonic()
        threading.Thread(target=client.send_raw, args=(("\n".join(lines) + "\n").encode(),), daemon=True).start()
        replies = read_replies(client, len(lines), 120)
        check_equal(len(replies), len(lines), "every request of the flood is answered")
        shots = [r for _, r in replies if r.get("id", 0) > 0]
        check(all(r.get("ok") for r in shots), "every screenshot succeeded")
        pings = [(t, r["frame"]) for t, r in replies if r.get("id", 0) < 0 and "frame" in r]
        if check(len(pings) == 20, "the pings inside the flood are answered"):
            elapsed = pings[-1][0] - sent_at
            frames = pings[-1][1] - pings[0][1]
            gaps = [(b[0] - a[0]) / max(1, b[1] - a[1]) for a, b in zip(pings, pings[1:])]
            check(frames > 0, "the game's frames go on during the flood")
            print("figure: 1000 screenshots in one write: answered in %.2f s over %d frames; "
                  "%.1f ms a frame on average, %.1f ms at worst between two pings"
                  % (elapsed, frames, 1000.0 * elapsed / max(1, frames), 1000.0 * max(gaps or [0])), flush=True)
        client.close()


def trickle():
    with Game(DEMO_NES, folder) as game:
        slow = game.connect()
        slow.wait_frame(10)
        slow.send_raw(b'{"cmd":"ping"')
        stop = threading.Event()

        def drip():
            while not stop.is_set():
                try:
                    slow.send_raw(b" ")
                except OSError:
                    return
                stop.wait(1.0)

        threading.Thread(target=drip, daemon=True).start()
        started = time.monotonic()
        other = socket.create_connection(("127.0.0.1", game.port), timeout=TIMEOUT)
        other.sendall(b'{"cmd":"ping","id":9}\n')
        other.settimeout(20)
        try:
            data = other.recv(4096)
        except socket.timeout:
            data = b""
        waited = time.monotonic() - started
        stop.set()
        check(b'"id":9' in data, "the waiting client is answered (%r)" % data[:100])
        check(waited < 9, "within the idle time and a margin, not while the line trickles (%.1f s)" % waited)
        print("figure: a client trickling a line held the slot %.1f s" % waited, flush=True)
        other.close()
        slow.close()


def pipelined():
    with Game(DEMO_NES, folder) as game:
        client = game.connect()
        client.wait_frame(10)
        request = (json.dumps({"cmd": "read_ram", "addr": 0, "len": 4096}) + "\n").encode()
        count = 1500  # about 12 MB of replies, three times the reply queue's limit
        client.send_raw(request * count)
        # About 3 MB a second: it reads all the time, only slower than the
        # game answers.
        replies = read_replies(client, count, 120, pause_s=0.02)
        check_equal(len(replies), count, "a client that reads while it pipelines gets every reply")
        check(all(r.get("ok") for _, r in replies), "and every reply succeeded")
        client.close()
        game.end()
        check("dropped a client" not in game.err, "the reading client was not dropped (%r)" % game.err[-300:])


def other_user():
    if os.geteuid() != 0:
        print("skipped: a connection from another user needs root to switch users", flush=True)
        return
    with Game(DEMO_NES, folder) as game:
        game.connect().close()  # the window is up
        child = os.fork()
        if child == 0:
            answered = 2
            try:
                os.setgid(65534)
                os.setuid(65534)
                s = socket.create_connection(("127.0.0.1", game.port), timeout=TIMEOUT)
                s.sendall(b'{"cmd":"ping","id":3}\n')
                s.settimeout(10)
                answered = 1 if s.recv(4096) else 0
            except (OSError, socket.timeout):
                answered = 0
            os._exit(answered)
        _, status = os.waitpid(child, 0)
        check_equal(os.WEXITSTATUS(status), 0, "another user's connection gets no reply")
        mine = game.connect()
        check(mine.ask({"cmd": "ping", "id": 4}).get("ok"), "the game's own user still drives it")
        mine.close()
        game.end()
        check("refused a connection from another user (uid 65534)" in game.err,
              "the refusal is one line on the game's side (%r)" % game.err[-300:])


flood()
trickle()
pipelined()
other_user()
finish()
