"""A virtual X server for the window tests, and the X tools that find the
window, send it keys and read its pixels back from the screen."""
import os
import shutil
import subprocess
import time

from cli_support import check, check_equal
from window_support import picture_difference, png_rgb, write_png_rgb


def start_xvfb():
    """An Xvfb on a display of this process's own; (process, display).

    Left to choose with -displayfd alone, Xvfb tries the numbers from 0 up,
    and servers started side by side by other tests have ended up where a
    program's window was not on the server the test looked at. A number
    taken from the process id is tried first: a server refuses a display
    another one holds, so a clash only costs another try."""
    first = 1000 + (os.getpid() % 5000) * 4
    for number in list(range(first, first + 4)) + [None]:
        read_end, write_end = os.pipe()
        where = [":%d" % number] if number is not None else []
        xvfb = subprocess.Popen(["Xvfb"] + where + ["-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                                    "-nolisten", "tcp"],
                                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        display = b""
        with os.fdopen(read_end, "rb") as reader:
            while not display.endswith(b"\n"):
                chunk = reader.read(1)
                if not chunk:
                    break
                display += chunk
        if display.strip():
            return xvfb, ":" + display.decode().strip()
        xvfb.wait()
    raise RuntimeError("no X display could be started")


def x_tool(args, env, timeout=20):
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout)


def process_running(pid):
    """False once the process has ended (a child not yet reaped is a zombie)."""
    try:
        return open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def wait_for_window(pid, env):
    """The id of the process's visible window; None when it ends first or
    shows none within a minute (the window tests run side by side with the
    longest builds in CI)."""
    started = time.time()
    while time.time() < started + 60 and process_running(pid):
        found = x_tool(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env).stdout.split()
        if found:
            return found[0]
        time.sleep(0.1)
    if process_running(pid):
        # What the X server holds helps tell a slow start from a lost window.
        hidden = x_tool(["xdotool", "search", "--pid", str(pid)], env).stdout.split()
        visible = [(w, x_tool(["xdotool", "getwindowname", w], env).stdout.strip(),
                    x_tool(["xdotool", "getwindowpid", w], env).stdout.strip())
                   for w in x_tool(["xdotool", "search", "--onlyvisible", "--name", ""], env).stdout.split()]
        print("no visible window of process %d after %.0f s; its windows: %s; visible windows (id, name, pid): %s"
              % (pid, time.time() - started, hidden or "none", visible or "none"), flush=True)
    return None


def window_geometry(window_id, env):
    """The window's place and size on the X screen. xdotool has once
    answered without them (a CI run of the layers test): it is asked again
    for a few seconds, then the test stops with what xdotool said, which
    tells a lost window from a late answer."""
    deadline = time.time() + 5
    while True:
        answer = x_tool(["xdotool", "getwindowgeometry", "--shell", window_id], env)
        fields = dict(line.split("=", 1) for line in answer.stdout.split() if "=" in line)
        if all(key in fields for key in ("X", "Y", "WIDTH", "HEIGHT")):
            return int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"])
        if time.time() > deadline:
            raise RuntimeError("xdotool gave no geometry for window %s: %r %r"
                               % (window_id, answer.stdout.strip(), answer.stderr.strip()))
        time.sleep(0.1)


def screen_picture(env, folder, x, y, width, height):
    """The RGB bytes of a part of the X screen."""
    path = os.path.join(folder, "screen.png")
    x_tool(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage", "-depth", "8",
            "png24:" + path], env, timeout=60)
    keep = os.path.join(folder, "x-screen.png")
    shutil.copy(path, keep)
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], env=env, capture_output=True,
                          timeout=60).stdout


def compare_with_golden(env, folder, window_id, golden, what, inset=0):
    """The window's pixels on the X screen, less inset pixels on every side
    (where the game moves behind a panel), against a golden picture of our
    own build, within a tolerance (ICEBRAND_WRITE_GOLDEN=1 writes it anew);
    the pixels."""
    x, y, width, height = window_geometry(window_id, env)
    x, y, width, height = x + inset, y + inset, width - 2 * inset, height - 2 * inset
    rgb = screen_picture(env, folder, x, y, width, height)
    if os.environ.get("ICEBRAND_WRITE_GOLDEN") == "1":
        write_png_rgb(golden, width, height, rgb)
    golden_w, golden_h, expected = png_rgb(golden)
    check_equal((width, height), (golden_w, golden_h), what + ": window size")
    if (width, height) == (golden_w, golden_h):
        far, mean = picture_difference(rgb, expected)
        check(far < 0.03 and mean < 6, "%s as drawn matches the golden picture %s: %.4f of the pixels differ, mean "
              "difference %.2f (screen in %s)" % (what, os.path.basename(golden), far, mean, folder))
    return rgb


def x_env(display):
    """The environment of a window run on the X display."""
    env = dict(os.environ)
    env.update({"DISPLAY": display, "CORVANE_REPLAY_RECORD": "0", "CORVANE_NO_LAUNCHER": "1"})
    env.pop("SDL_VIDEODRIVER", None)
    return env
