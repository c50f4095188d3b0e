"""The adapter's wavetable voice through --wav-out: a tone at the pitch its
frequency register gives, the master volume steps, the volume envelope and
frequency modulation."""
import os
import struct

import fds_images as images
from cli_support import check, finish, read_frame_log, scratch
from fds_support import audio_sides, bios_copy, run_disk, write_image

CPU_HZ = 1789773 * 1.0  # close enough: NTSC 236.25 MHz / 11 / 12
FRAMES = 120
SKIP = 0.3  # seconds of boot, before the program sets the voice

folder = scratch("audio")
bios = bios_copy(folder)


def play(name, settings):
    image = write_image(folder, name + ".fds", images.fwnes(audio_sides(settings)))
    wav = os.path.join(folder, name + ".wav")
    r = run_disk(image, bios, FRAMES, "--no-save", "--wav-out", wav)
    check(r.status == 0, name + " ran: " + r.err)
    data = open(wav, "rb").read()
    rate = struct.unpack_from("<I", data, 24)[0]
    at = data.find(b"data") + 8
    samples = struct.unpack_from("<%dh" % ((len(data) - at) // 2), data, at)
    return rate, samples[int(SKIP * rate):]


def tone(samples):
    mean = sum(samples) / len(samples)
    rising = [i for i in range(1, len(samples)) if samples[i - 1] < mean <= samples[i]]
    return rising, max(samples) - min(samples)


def frequency(rate, samples):
    rising, _ = tone(samples)
    return (len(rising) - 1) * rate / (rising[-1] - rising[0])


# The voice: volume envelope off at gain 32, master volume 0 (full), wave
# table writes off, modulation off, pitch 0x400.
PLAY = [(0x80, 0x80 | 32), (0x87, 0x80), (0x89, 0x00), (0x82, 0x00), (0x83, 0x04)]
rate, samples = play("tone", PLAY)
expected = CPU_HZ * 0x400 / 65536 / 64
measured = frequency(rate, samples)
check(abs(measured - expected) < expected * 0.01, "tone at %.1f Hz, expected %.1f Hz" % (measured, expected))

# The frame log of a disk program ends each record with the sound unit's
# 171-byte snapshot: here the voice's gain and pitch.
image = write_image(folder, "tone.fds", images.fwnes(audio_sides(PLAY)))
log = os.path.join(folder, "tone.cyc")
r = run_disk(image, bios, FRAMES, "--no-save", "--frame-log", log, "--frame-log-frames", "%d:%d" % (FRAMES - 1, FRAMES - 1))
_, records = read_frame_log(log)
check(len(records) == 1 and records[0]["disk"] == 171 and len(records[0]["bytes"]) == records[0]["size"],
      "one record with the disk-audio block: %s" % [(x["disk"], x["size"]) for x in records])
if records:
    snapshot = records[0]["bytes"][-171:]
    check(snapshot[1] == 32 and snapshot[4:6] == b"\x00\x04", "the snapshot holds gain 32 and pitch 0x400")

# Master volume 0..3 scales the level by 36 : 24 : 17 : 14.
swings = []
for volume in range(4):
    _, samples = play("volume%d" % volume, PLAY[:2] + [(0x89, volume)] + PLAY[3:])
    swings.append(tone(samples[-rate // 2:])[1])  # steady state, past the start's transient
ratios = [s / swings[0] for s in swings]
for got, want in zip(ratios, (1, 24 / 36, 17 / 36, 14 / 36)):
    check(abs(got - want) < 0.05, "master volume steps %s" % ratios)

# A decreasing volume envelope, speed 20: a gain step every 21 x 232 x 8
# CPU cycles, so the tone fades from gain 32 to silence in about 0.7 s.
rate, samples = play("envelope", PLAY + [(0x80, 0x00 | 20)])
window = rate // 20
swings = [tone(samples[i:i + window])[1] for i in range(0, len(samples) - window, window)]
start = next(i for i, s in enumerate(swings) if s > 0)
faded = swings[start + 8] if start + 8 < len(swings) else None
check(faded is not None and 0 < faded < swings[start] * 0.7 and swings[-1] < swings[start] / 8,
      "the envelope fades the tone: %s" % swings)

# Modulation: a table of +4 steps bends the pitch away from the plain tone.
mod = PLAY + [(0x87, 0x80)] + [(0x88, 3)] * 32 + [(0x84, 0x80 | 20), (0x86, 0x40), (0x87, 0x00)]
rate, samples = play("modulation", mod)
rising, _ = tone(samples)
periods = [b - a for a, b in zip(rising, rising[1:])]
check(max(periods) - min(periods) > 10, "modulation varies the period (%d..%d samples)" % (min(periods), max(periods)))

finish()
