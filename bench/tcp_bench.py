#!/usr/bin/env python3
"""The QA server's figures, printed (never asserted): the round trip of
"ping" (median over 1000, in frames and milliseconds) in a normally paced
window run, and the frames per second of an uncapped window run with a
client polling "state" every frame next to one without a client.
    bench/tcp_bench.py BUILD_DIR"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
os.environ.setdefault("ICEBRAND", os.path.join(build, "icebrand"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "window"))
from tcp_support import DUMMY, Game  # noqa: E402

DEMO = os.path.join(build, "demo", "demo.nes")
UNCAPPED_FRAMES = 3000


def ping_latency(folder):
    with Game(DEMO, folder) as game:
        client = game.connect()
        client.wait_frame(10)
        millis, frames = [], []
        for i in range(1000):
            start = time.perf_counter()
            reply = client.ask({"cmd": "ping", "id": i})
            millis.append((time.perf_counter() - start) * 1000)
            frames.append(reply["frame"])
        # Requests sent one after the other: each reply's frame step is the
        # round trip in frames.
        steps = [b - a for a, b in zip(frames, frames[1:])]
        client.ask({"cmd": "quit"})
        game.proc.wait(timeout=10)
    print("ping round trip: median %.3f ms, median %.1f frames (1000 pings; min %.3f ms, max %.3f ms)"
          % (statistics.median(millis), statistics.median(steps), min(millis), max(millis)))


def uncapped_fps(folder, poll):
    with Game(DEMO, folder, ["--uncapped", "--exit-after", str(UNCAPPED_FRAMES)]) as game:
        if poll:
            client = game.connect()
            last = -1
            try:
                while True:
                    reply = client.ask({"cmd": "state"})
                    if reply is None:
                        break
                    last = reply["frame"]
            except OSError:
                pass
        game.proc.wait(timeout=300)
        out = game.proc.stdout.read().decode()
    fps = re.search(r"window benchmark: .* fps=([0-9.]+)", out)
    return float(fps.group(1)) if fps else 0.0


folder = tempfile.mkdtemp(prefix="tcp-bench-")
ping_latency(folder)
alone = [uncapped_fps(folder, False) for _ in range(3)]
polled = [uncapped_fps(folder, True) for _ in range(3)]
print("uncapped demo, %d frames: %.1f fps without a client, %.1f fps with a client polling state every frame "
      "(median of 3)" % (UNCAPPED_FRAMES, statistics.median(alone), statistics.median(polled)))
