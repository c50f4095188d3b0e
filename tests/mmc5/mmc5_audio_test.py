"""MMC5 sound through --wav-out, played by a program of our own
(mmc5_tone.s): the pulse and the PCM at the pitch their settings give, as
loud as the mix's gains say next to the console's own pulse, and mixed with
the opposite sign to the console's channels."""
import os

from cli_support import check, finish, read_wav, run, scratch

TONE_NES = os.environ["MMC5_TONE_NES"]
CPU_HZ = 236.25e6 / 11 / 12
SETTINGS = 16 + 7 * 8192 + 0x10  # file offset of the program's settings at $E010
FRAMES = 90
START = 0.45  # seconds: past the program's quiet start
PULSE_GAIN = 0.00992  # per volume step, MMC5 pulse
PCM_GAIN = 0.004420049150665695  # per PCM step
APU_PULSE_15 = 95.52 / (8128.0 / 15 + 100.0)  # the console's pulse at volume 15

folder = scratch("mmc5_audio")


def play(name, mode, period=253, half=100, low=0x01, high=0x23):
    image = bytearray(open(TONE_NES, "rb").read())
    image[SETTINGS:SETTINGS + 6] = bytes([mode, period & 0xFF, period >> 8, half, low, high])
    path = os.path.join(folder, name + ".nes")
    open(path, "wb").write(image)
    wav = os.path.join(folder, name + ".wav")
    r = run([path, "--headless", "--frames", str(FRAMES), "--wav-out", wav])
    check(r.status == 0, name + " ran: " + r.err)
    header, samples, _ = read_wav(wav)
    rate = header[7]
    return rate, samples


def steady(rate, samples):
    return samples[int((START + 0.2) * rate):]


def frequency(rate, samples):
    """From rising crossings of the mean, each placed between its samples."""
    mean = sum(samples) / len(samples)
    crossings = []
    for i in range(1, len(samples)):
        a, b = samples[i - 1] - mean, samples[i] - mean
        if a < 0 <= b:
            crossings.append(i - 1 + a / (a - b))
    return (len(crossings) - 1) * rate / (crossings[-1] - crossings[0])


def swing(samples):
    return max(samples) - min(samples)


def first_edge_sign(rate, samples):
    """The sign of the first large excursion after the quiet start."""
    tail = samples[int(START * 0.8 * rate):]
    peak = max(abs(s) for s in tail)
    edge = next(s for s in tail if abs(s) > peak / 2)
    return 1 if edge > 0 else -1


# The MMC5 pulse and the console's pulse at periods 253 and 700.
for period in (253, 700):
    expected = CPU_HZ / (16 * (period + 1))
    rate, mmc5 = play("mmc5_pulse_%d" % period, 0, period=period)
    rate, apu = play("apu_pulse_%d" % period, 1, period=period)
    got = frequency(rate, steady(rate, mmc5))
    print("MMC5 pulse, period %d: %.2f Hz (expected %.2f Hz)" % (period, got, expected))
    check(abs(got - expected) < expected * 0.002,
          "MMC5 pulse period %d at %.2f Hz, expected %.2f Hz" % (period, got, expected))
    ratio = swing(steady(rate, mmc5)) / swing(steady(rate, apu))
    want = 15 * PULSE_GAIN / APU_PULSE_15
    print("MMC5 pulse / console pulse swing: %.3f (expected %.3f)" % (ratio, want))
    check(abs(ratio - want) < 0.03, "MMC5 pulse / console pulse swing %.3f, expected %.3f" % (ratio, want))
    check(first_edge_sign(rate, mmc5) == -first_edge_sign(rate, apu),
          "the MMC5 pulse is mixed with the opposite sign to the console's pulse")

# PCM as a square wave: 10 x 100 + 21 cycles a period, a step of $22 levels.
rate, pcm = play("pcm_square", 2, half=100, low=0x01, high=0x23)
expected = CPU_HZ / 1021
got = frequency(rate, steady(rate, pcm))
print("PCM square: %.2f Hz (expected %.2f Hz)" % (got, expected))
check(abs(got - expected) < expected * 0.002, "PCM square at %.2f Hz, expected %.2f Hz" % (got, expected))
rate, pulse_near = play("mmc5_pulse_63", 0, period=63)  # 1024 cycles: nearly the PCM's pitch
ratio = swing(steady(rate, pcm)) / swing(steady(rate, pulse_near))
want = 0x22 * PCM_GAIN / (15 * PULSE_GAIN)
print("PCM / MMC5 pulse swing: %.3f (expected %.3f)" % (ratio, want))
check(abs(ratio - want) < 0.03, "PCM / MMC5 pulse swing %.3f, expected %.3f" % (ratio, want))

# A step up of the PCM against a step up of the console's DMC output.
_, dmc = play("dmc_step", 3, high=0x40)
check(first_edge_sign(rate, pcm) == -1, "a rising PCM level pulls the output down")
check(first_edge_sign(rate, dmc) == 1, "a rising DMC level pushes the output up")

finish()
