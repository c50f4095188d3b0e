"""A game module's command-line options and hooks as the runtime uses them,
through a runtime built with a small test game: options the runtime does not
know are offered to the game, applied in order after power-on (the first
refusal ends the start), listed after the usage text; the audio filter acts
on the WAV file and the picture provider on presentation pictures."""
import os

from cli_support import DEMO_NES, check, check_equal, finish, read_png, read_wav, run, scratch

GAME = os.environ["ICEBRAND_TEST_GAME"]
folder = scratch("game_options")
D = DEMO_NES

r = run([], program=GAME)
check_equal(r.status, 2, "no ROM: status")
check(r.err.endswith("       game options:\n"
                     "         --wide  Widen the picture\n"
                     "         --period VALUE  Period length in minutes\n"
                     "         --mute  Silence the audio\n"
                     "         --solid  Present a plain red picture\n"), "game options follow the usage text")

CASES = [
    # (arguments, status, standard error, lines standard output must hold in order)
    ([D, "--frames", "1", "--wide", "--period", "5", "--wide"], 0, "",
     ["apply --wide", "apply --period 5", "apply --wide", "game start", "mode=native frames=1"]),
    # Game options may also stand before the ROM or after other options.
    (["--period", "7", D, "--frames", "1"], 0, "", ["apply --period 7", "game start"]),
    ([D, "--frames", "1", "--period"], 2, "--period needs a value\n", []),
    ([D, "--frames", "1", "--period", "bad", "--wide"], 2, "--period: invalid value bad\n",
     ["apply --period bad"]),
    ([D, "--frames", "1", "--narrow"], 2, "unknown argument: --narrow\n", []),
    ([D, "--frames", "1", "second.nes"], 2, "unknown argument: second.nes\n", []),
]
for args, status, err, out in CASES:
    r = run(args, program=GAME)
    name = " ".join(args)
    check_equal(r.status, status, name + ": status")
    check_equal(r.err, err, name + ": standard error")
    lines = iter(r.lines())
    check(all(any(line.startswith(wanted) for line in lines) for wanted in out),
          name + ": output holds %r in order" % out)
    if status != 0:
        check("game start" not in r.lines(), name + ": the game is not started")

# The audio filter sees every block before it is written.
r = run([D, "--frames", "30", "--wav-out", os.path.join(folder, "loud.wav")], program=GAME)
r = run([D, "--frames", "30", "--wav-out", os.path.join(folder, "mute.wav"), "--mute"], program=GAME)
_, loud, _ = read_wav(os.path.join(folder, "loud.wav"))
_, quiet, _ = read_wav(os.path.join(folder, "mute.wav"))
check(len(loud) == len(quiet) and any(loud), "both WAV files hold the same number of samples")
check(not any(quiet), "the game's filter silenced every sample")

# The game's own picture wins over the presented frame.
r = run([D, "--frames", "2", "--present-out", os.path.join(folder, "p.png"), "--solid"], program=GAME)
width, height, rows = read_png(os.path.join(folder, "p.png"))
check_equal((width, height), (300, 200), "the game's picture size")
check_equal(set(p for row in rows for p in row), {(255, 0, 0)}, "the game's picture")

finish()
