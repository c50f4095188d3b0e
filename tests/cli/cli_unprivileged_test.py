"""The whole command-line test set again as an unprivileged user (nobody),
on a copy of the programs and images in a temporary folder: as root every
permission check passes, so a permission error that is hidden instead of
reported only shows here. Dropping rights needs root: without it the test
is skipped (exit status 77)."""
import glob
import os
import pwd
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = ["ICEBRAND", "ICEBRAND_TEST_GAME", "DEMO_NES", "BATTERY_COUNTER_NES", "EEPROM_COUNTER_NES",
            "RAM_ROUTINE_NES"]
IMAGE_FOLDERS = ["EXPANSION_TONES_DIR"]  # copied as their .nes images only
groups = sys.argv[1:]

setpriv = shutil.which("setpriv")
python = "/usr/bin/python3"
if os.geteuid() != 0 or not setpriv or not os.path.exists(python):
    print("skipped: needs root, setpriv and %s to run the tests as nobody" % python)
    sys.exit(SKIPPED)
nobody = pwd.getpwnam("nobody")

copy = tempfile.mkdtemp(prefix="icebrand-unprivileged-")
try:
    os.chmod(copy, 0o755)
    env = {"PATH": "/usr/bin:/bin", "SDL_VIDEODRIVER": "dummy", "CORVANE_NO_LAUNCHER": "1", "PYTHONDONTWRITEBYTECODE": "1",
           "TESTROMS": os.environ["TESTROMS"], "LANG": "C.UTF-8"}
    for name in PROGRAMS:
        env[name] = shutil.copy2(os.environ[name], os.path.join(copy, os.path.basename(os.environ[name])))
    for name in IMAGE_FOLDERS:
        env[name] = os.path.join(copy, name.lower())
        os.makedirs(env[name])
        for image in glob.glob(os.path.join(os.environ[name], "*.nes")):
            shutil.copy2(image, env[name])
    tests = shutil.copytree(HERE, os.path.join(copy, "cli"))
    # A window run reads config.ini beside the program first and writes it
    # when it cannot read it; the folder is root's, so give nobody the file,
    # as an installed copy would (an empty one reads as the defaults).
    settings = os.path.join(copy, "config.ini")
    open(settings, "w").close()
    os.chown(settings, nobody.pw_uid, nobody.pw_gid)
    scratch = os.path.join(copy, "scratch")
    os.makedirs(scratch)
    os.chown(scratch, nobody.pw_uid, nobody.pw_gid)
    env.update(SCRATCH=scratch, HOME=scratch)
    failed = []
    left_out = []
    for group in groups:
        script = os.path.join(tests, "cli_%s_test.py" % group)
        p = subprocess.run([setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups", python, script],
                           env=env, cwd=scratch, capture_output=True, text=True, errors="replace")
        print("--- %s as nobody: exit status %d" % (group, p.returncode))
        print(p.stdout[-4000:], p.stderr[-4000:], sep="")
        if p.returncode == SKIPPED:
            left_out.append(group)
        elif p.returncode != 0:
            failed.append(group)
finally:
    shutil.rmtree(copy, ignore_errors=True)
if failed:
    print("failed as nobody: " + ", ".join(failed))
    sys.exit(1)
if left_out:
    print("left out checks as nobody (no shared test cartridges): " + ", ".join(left_out))
    sys.exit(SKIPPED)
print("all groups passed as nobody")
