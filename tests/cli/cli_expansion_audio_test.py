"""Expansion sound through --wav-out: a program of our own per chip
(tests/asm/expansion_tone.s) holds a constant level from frame 20 and plays
a tone from frame 40 (and the VRC6 saw from frame 80). The first samples
after the level step show the sign and gain of the chip's mix (the output
stage scales the mix by 30000 and its 37 Hz high-pass barely moves the first
sample; the 5B, whose board defaults to the NES output stage with its
steeper high-passes, runs with --console famicom to share that stage); each
tone's frequency is counted from its mean crossings."""
import math
import os

from cli_support import check, check_equal, finish, read_wav, run, scratch

PROGRAMS = os.environ["EXPANSION_TONES_DIR"]
folder = scratch("expansion_audio")
RATE = 48000
FRAME_SAMPLES = RATE / 60.0988  # samples per NTSC frame
N163_GAIN = 10 ** (12 / 20) * 0.1488 / 225

# chip: (mix value of the constant level or None, [(first frame, last frame, Hz)])
CHIPS = {
    "vrc6": (-15 * 0.00992, [(45, 78, 1789773 / (16 * 254)), (85, 118, 1789773 / (14 * 290))]),
    "5b": (10 ** ((31 - 31) * 1.5 / 20) * 0.1488, [(45, 118, 1789773 / (32 * 127))]),
    "n163": ((15 - 8) * 15 * N163_GAIN, [(45, 118, 1789773 * 3867 / (15 * 65536 * 16))]),
    "vrc7": (None, [(45, 118, 290 * 49716 / 2 ** 15)]),
}


def segment(samples, first_frame, last_frame):
    return samples[int(first_frame * FRAME_SAMPLES):int(last_frame * FRAME_SAMPLES)]


def frequency(part):
    mean = sum(part) / len(part)
    rises = [i for i, (a, b) in enumerate(zip(part, part[1:])) if a < mean <= b]
    return (len(rises) - 1) * RATE / (rises[-1] - rises[0]) if len(rises) > 2 else 0.0


for chip, (level, tones) in CHIPS.items():
    wav = os.path.join(folder, chip + ".wav")
    console = ["--console", "famicom"] if chip == "5b" else []
    r = run([os.path.join(PROGRAMS, "expansion_tone_%s.nes" % chip), "--frames", "120", "--wav-out", wav] + console)
    check_equal(r.status, 0, "%s: exit status" % chip)
    stage_line = "audio: 48000 Hz, famicom output stage" + ("" if console else " (the board's default)")
    check(stage_line in r.lines(), "%s: %s" % (chip, stage_line))
    header, samples, size = read_wav(wav)
    check(max(abs(s) for s in segment(samples, 2, 18)) < 50, "%s: silent before the level step" % chip)
    if level is not None:
        step = segment(samples, 19, 23)
        peak = max(step, key=abs)
        expected = level * 30000
        check(abs(peak - expected) < 0.03 * abs(expected),
              "%s: level step %d, expected %.0f (sign and gain of the mix)" % (chip, peak, expected))
    for first, last, hz in tones:
        part = segment(samples, first, last)
        measured = frequency(part)
        check(abs(measured - hz) < 1.0, "%s: tone from frame %d at %.1f Hz, expected %.1f" % (chip, first, measured, hz))
        check(max(part) - min(part) > 1000, "%s: the tone from frame %d is loud" % (chip, first))
finish()
