"""A real client for the QA command server: starts the program on a free
port under SDL's dummy drivers, talks to it line by line over loopback with
timeouts, and ends it."""
import json
import os
import socket
import subprocess
import time

from cli_support import without_mods_line

ICEBRAND = os.environ["ICEBRAND"]
DUMMY = {"SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy", "CORVANE_REPLAY_RECORD": "0",
         "CORVANE_NO_LAUNCHER": "1"}
TIMEOUT = 10.0


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Game:
    """The program in a window run with the server on; a with-block ends it."""

    def __init__(self, cartridge, folder, extra=(), env=None):
        self.port = free_port()
        full = dict(os.environ)
        full.update(DUMMY)
        full.update(env or {})
        self.config = os.path.join(folder, "config.ini")
        self.proc = subprocess.Popen([ICEBRAND, cartridge, "--tcp", str(self.port), "--config", self.config] +
                                     list(extra), env=full, cwd=folder, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.end()

    def end(self):
        if self.proc.poll() is None:
            self.proc.kill()
        out, err = self.proc.communicate(timeout=TIMEOUT)
        self.out, self.err = out.decode("latin-1"), without_mods_line(err.decode("latin-1"))
        return self.proc.returncode

    def connect(self):
        """A connected client; retries while the window starts."""
        deadline = time.monotonic() + 30
        while True:
            try:
                return Client(socket.create_connection(("127.0.0.1", self.port), timeout=TIMEOUT))
            except OSError:
                if time.monotonic() > deadline or self.proc.poll() is not None:
                    raise
                time.sleep(0.05)


class Client:
    def __init__(self, sock):
        self.sock = sock
        self.buffer = b""

    def close(self):
        self.sock.close()

    def send_raw(self, data):
        self.sock.sendall(data)

    def send(self, *requests):
        """Sends the requests in one segment (dicts as JSON, str as is)."""
        lines = [r if isinstance(r, str) else json.dumps(r) for r in requests]
        self.sock.sendall(("\n".join(lines) + "\n").encode())

    def line(self):
        """The next reply line as text; None when the server closed."""
        while b"\n" not in self.buffer:
            data = self.sock.recv(65536)
            if not data:
                return None
            self.buffer += data
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode()

    def reply(self):
        text = self.line()
        return None if text is None else json.loads(text)

    def ask(self, request):
        self.send(request)
        return self.reply()

    def frame(self):
        return self.ask({"cmd": "ping", "id": 1})["frame"]

    def wait_frame(self, frame):
        """Pings until the window frame counter reaches frame (bounded)."""
        for _ in range(2000):
            now = self.frame()
            if now >= frame:
                return now
            time.sleep(0.005)
        raise AssertionError("the window never reached frame %d" % frame)


def connect(port):
    """A client of the QA server, which listens shortly after the window shows."""
    deadline = time.monotonic() + 30
    while True:
        try:
            return Client(socket.create_connection(("127.0.0.1", port), timeout=10))
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)
