"""Every output of a headless run, checked on its content: hash lines, the
trace of one frame, the state and memory dumps (blargg's $6000 status in the
"wram" rows), numbered and final screenshots, the WAV file and its tone, the
CYCFRAME frame log in both modes, the event-ring dump, the miss log and the
capture log merged across runs, the RAM-view list, presentation pictures,
the summary lines and the MMC3 counter trace."""
import os
import re

from cli_support import (DEMO_NES, check, check_equal, finish, memory_rows, patched_copy, read_frame_log,
                         read_hash_lines, read_png, read_wav, run, scratch, shared_cartridge)

RAM_ROUTINE_NES = os.environ["RAM_ROUTINE_NES"]
folder = scratch("outputs")
path = lambda name: os.path.join(folder, name)

# --- hash lines, a traced frame, the state dump -------------------------------
r = run([DEMO_NES, "--frames", "10", "--hash-out", path("h.txt"), "--trace-frame", "5", "--trace-out",
         path("t.txt"), "--state-frame", "4", "--state-out", path("s.txt")])
check_equal(r.status, 0, "hash/trace/state run: exit status")
hashes = read_hash_lines(path("h.txt"))
check_equal([h["frame"] for h in hashes], list(range(10)), "one hash line per frame, numbered from 0")
check(all(a["cycles"] < b["cycles"] for a, b in zip(hashes, hashes[1:])), "cycles grow from line to line")
check(len(set(h["trace"] for h in hashes)) == 10, "the trace hash moves every frame, traced or not")
check(len(set(h["mem"] for h in hashes)) > 1, "the memory hash follows the scrolling picture")
mode = [l for l in r.lines() if l.startswith("mode=")]
check_equal(mode, ["mode=native frames=10 cycles=%d native_cycles=0 (0.0%%)" % hashes[-1]["cycles"]],
            "mode line")
for line in ["native_intervals: cycles=0 spans=0", "raster_output_tiles: tiles=0"]:
    check(line in r.lines(), "summary holds " + line)
check(any(l.startswith("sprite_output_spans: spans=") for l in r.lines()), "sprite span line")
check(any(l.startswith("apu_event_spans: spans=") for l in r.lines()), "APU span line")
check(any(l.startswith("  interpreted: ROM ") and "(100.0%" in l for l in r.lines()),
      "every cycle of the default build is interpreted")

trace = open(path("t.txt")).read().splitlines()
insn = [l for l in trace if " INSN " in l]
cycles = [l for l in trace if " INSN " not in l]
check(all(re.match(r"^\d+ INSN PC=[0-9A-F]{4} A=[0-9A-F]{2} X=[0-9A-F]{2} Y=[0-9A-F]{2} S=[0-9A-F]{2} P=[0-9A-F]{2}$", l)
          for l in insn) and insn, "instruction lines of the trace")
check(all(re.match(r"^\d+ ([RW\-rwM] [0-9A-F]{4} [0-9A-F]{2} db=[0-9A-F]{2}( done)?|H \([0-9A-F]{4}\))$", l)
          for l in cycles), "cycle lines of the trace")
# Frame 5 alone: one line per CPU cycle of that frame.
check_equal(len(cycles), hashes[5]["cycles"] - hashes[4]["cycles"], "trace covers exactly the cycles of frame 5")

state = dict(l.split(" ", 1) for l in open(path("s.txt")).read().splitlines())
check_equal(int(state["hw.cycles"]), hashes[4]["cycles"], "state dump taken after frame 4")
check(any(k.startswith("ppu.") for k in state) and any(k.startswith("apu.") for k in state),
      "state dump holds the PPU and APU lines")

# --- memory dump: blargg's status byte in the "wram" rows ----------------------
# The ROM leaves its 8 KB at $6000 undeclared; a copy declares it (header
# byte 8), as the test-ROM notes ask of a runner.
basics_source = shared_cartridge("instr_test-v5/rom_singles/01-basics.nes")
if basics_source:
    basics = patched_copy(basics_source, folder, "basics.nes", {8: 1})
    r = run([basics, "--frames", "60", "--mem-out", path("m.txt")])
    check_equal(r.status, 0, "blargg run: exit status")
    wram = memory_rows(path("m.txt"), "wram")
    check_equal(len(wram), 8192, "wram rows hold the 8 KB at $6000")
    check_equal(wram[1:4], b"\xde\xb0\x61", "blargg signature at $6001")
    check_equal(wram[0], 0, "blargg status $6000: passed")
    check(b"Passed" in wram, "blargg's text at $6004 says Passed")
    check_equal(len(memory_rows(path("m.txt"), "ram")), 2048, "ram rows")
    check(open(path("m.txt")).readline().startswith("cycles "), "memory dump starts with the cycle count")
    # --mem-frame picks a frame; the dump of frame 0 shows the test still running.
    r = run([basics, "--frames", "60", "--mem-frame", "0", "--mem-out", path("m0.txt")])
    check(memory_rows(path("m0.txt"), "wram")[1:4] != b"\xde\xb0\x61" or memory_rows(path("m0.txt"), "wram")[0] != 0,
          "the dump of frame 0 is not the final one")

# --- screenshots ---------------------------------------------------------------
r = run([DEMO_NES, "--frames", "65", "--screenshot", path("shot.png"), "--shot-every", "30"])
check_equal(r.status, 0, "screenshot run: exit status")
names = sorted(n for n in os.listdir(folder) if n.startswith("shot"))
check_equal(names, ["shot.png", "shot_00000.png", "shot_00030.png", "shot_00060.png"], "numbered pictures")
width, height, frame30 = read_png(path("shot_00030.png"))
check_equal((width, height), (256, 240), "picture size")
colours = set(p for row in frame30 for p in row)
check(len(colours) >= 3, "the demo shows its checkerboard and ball")
_, _, final = read_png(path("shot.png"))
check(final != frame30, "the picture moves between frame 30 and the last frame")
_, _, frame60 = read_png(path("shot_00060.png"))
check(frame60 != final, "numbered picture 60 is the frame 60 picture, not the last")
r = run([DEMO_NES, "--frames", "2", "--screenshot", path("out.d/x")])
check_equal(r.status, 2, "screenshot into a missing folder fails")
os.makedirs(path("out.d"))
run([DEMO_NES, "--frames", "2", "--screenshot", path("out.d/shot"), "--shot-every", "1"])
check(os.path.exists(path("out.d/shot_00000.png")), "a dot in a folder name is no extension")

# --- WAV -----------------------------------------------------------------------
r = run([DEMO_NES, "--frames", "120", "--wav-out", path("a.wav")])
check_equal(r.status, 0, "WAV run: exit status")
check("audio: 48000 Hz, nes output stage (the board's default)" in r.lines(), "audio line")
header, samples, size = read_wav(path("a.wav"))
riff, riff_size, wave, fmt, fmt_size, pcm, channels, rate, byte_rate, align, bits, data, data_size = header
check_equal((riff, wave, fmt, data), (b"RIFF", b"WAVE", b"fmt ", b"data"), "WAV chunk tags")
check_equal((fmt_size, pcm, channels, rate, byte_rate, align, bits), (16, 1, 1, 48000, 96000, 2, 16), "WAV format")
check_equal(data_size, 2 * len(samples), "WAV data size")
check_equal(riff_size, 36 + data_size, "RIFF size")
check_equal(size, 44 + data_size, "file size")
expected = 120 * 48000 / 60.0988
check(abs(len(samples) - expected) < 48000 / 60, "about two seconds of samples (%d)" % len(samples))
# The demo plays 1789773 / (16 x 254) = 440.4 Hz from its first frames.
tail = samples[len(samples) // 2:]
mean = sum(tail) / len(tail)
rises = sum(1 for a, b in zip(tail, tail[1:]) if a < mean <= b)
frequency = rises * 48000 / len(tail)
check(abs(frequency - 440.4) < 3, "the tone is 440 Hz (%.1f)" % frequency)
check(max(tail) - min(tail) > 2000, "the tone is loud")
r = run([DEMO_NES, "--frames", "120", "--wav-out", path("f.wav"), "--console", "famicom"])
check("audio: 48000 Hz, famicom output stage" in r.lines(), "audio line with --console")
r = run([DEMO_NES, "--frames", "0", "--wav-out", path("z.wav")])
header, samples, size = read_wav(path("z.wav"))
check_equal((size, header[1], header[12]), (44, 36, 0), "a run of no frames gives a bare header")

# --- frame log -----------------------------------------------------------------
for mode in ["vblank", "mesen"]:
    r = run([DEMO_NES, "--frames", "6", "--frame-log", path(mode + ".cyc"), "--frame-log-frames", "3:3",
             "--frame-log-at", mode, "--hash-out", path(mode + ".h")])
    check_equal(r.status, 0, mode + " frame log: exit status")
    version, records = read_frame_log(path(mode + ".cyc"))
    check_equal(version, 2, mode + ": version")
    check_equal([x["frame"] for x in records], [3], mode + ": one record, frame 3")
    rec = records[0]
    check_equal((rec["ram"], rec["ciram"], rec["prg_ram"], rec["chr_ram"], rec["picture"], rec["disk"]),
                (2048, 2048, 0, 0, 122880, 0), mode + ": block sizes of an NROM cartridge with CHR ROM")
    check_equal(rec["size"], 127300, mode + ": record size")
    cycles = read_hash_lines(path(mode + ".h"))
    if mode == "vblank":
        check_equal(rec["cycles"], cycles[3]["cycles"], "vblank: taken after frame 3")
    else:
        check(cycles[2]["cycles"] < rec["cycles"] < cycles[3]["cycles"], "mesen: taken inside frame 3")
r = run([DEMO_NES, "--frames", "4", "--frame-log", path("all.cyc")])
version, records = read_frame_log(path("all.cyc"))
check_equal([x["frame"] for x in records], [0, 1, 2, 3], "default range logs every frame")
check_equal(os.path.getsize(path("all.cyc")), 12 + 4 * 127300, "frame log size")

# --- ring dump, miss log, presentation -----------------------------------------
r = run([DEMO_NES, "--frames", "3", "--ring-out", path("ring.txt"), "--ring-frames", "0:1"])
ring = open(path("ring.txt")).read().splitlines()
check(ring and ring[0].startswith("# cyc event ring: "), "ring dump header")
check(any(l.startswith("# index frame cycle kind detail") for l in ring), "ring dump column line")

miss = path("miss.txt")
for round_ in (1, 2):
    r = run([DEMO_NES, "--frames", "20", "--miss-log", miss])
    check_equal(r.status, 0, "miss log run %d" % round_)
    lines = open(miss).read().splitlines()
    check_equal(lines[:2], ["# ROM instruction starts executed by the interpreter: PRG bank, address, count.",
                            "# Written by cyc_interp --miss-log (merged across runs)."], "miss log header")
    counts = {l.split()[0]: int(l.split()[1]) for l in lines if not l.startswith("#")}
    check(all(re.match(r"^4k:[0-9A-F]{2}:[0-9A-F]{4}$", k) for k in counts), "miss log slots")
    if round_ == 1:
        first = counts
        announced = [l for l in r.lines() if l.startswith("miss-log: ")]
        check_equal(announced, ["miss-log: %d ROM addresses started an instruction on the interpreter this run -> %s"
                                % (len(counts), miss)], "miss log summary line")
    else:
        check_equal(counts, {k: 2 * v for k, v in first.items()}, "a second run adds its counts")
# The reset routine at $8000 starts SEI, CLD, LDX #$40: $8002 starts an
# instruction, its operand byte at $8003 does not.
check("4k:00:8002" in first and "4k:00:8003" not in first, "instruction starts, not operands")
# An older file with 8 KB banks and bare addresses is converted and merged;
# lines outside the ROM or not addresses are dropped.
open(miss, "w").write("# old\n00:8000 5\n8000\n01:A000 0\n4:8000 1\n7FFF 9\nnonsense\n")
run([DEMO_NES, "--frames", "20", "--miss-log", miss])
merged = {l.split()[0]: int(l.split()[1]) for l in open(miss).read().splitlines() if not l.startswith("#")}
check_equal(merged.get("4k:00:8000", 0), first.get("4k:00:8000", 0) + 5 + 1,
            "8 KB form and bare address merged into bank 0")
check_equal(merged.get("4k:02:A000", 0), first.get("4k:02:A000", 0) + 1, "8 KB bank 1 at $A000 is 4 KB bank 2")
check_equal(set(merged), set(first) | {"4k:00:8000", "4k:02:A000"}, "nothing else was merged")

r = run([DEMO_NES, "--frames", "65", "--present-out", path("run.png"), "--present-every", "30"])
names = sorted(n for n in os.listdir(folder) if n.startswith("run"))
check_equal(names, ["run.png", "run_00000.png", "run_00030.png", "run_00060.png"], "presentation pictures")
# The line comes before the final picture: three pictures so far.
check("present: width 256 (stock), 0 composed, 0 pillarboxed, 3 native" in r.lines(), "present line")
check_equal(read_png(path("run.png"))[2], read_png(path("shot.png"))[2], "the presented picture is the frame")

# --- capture log and RAM-view list ----------------------------------------------
# The program copies routines into RAM and runs them; the default build has
# no RAM views, so every RAM instruction is captured.
capture, views = path("capture.txt"), path("views.txt")
for round_ in (1, 2):
    r = run([RAM_ROUTINE_NES, "--frames", "5", "--capture-log", capture, "--ram-view-list", views])
    check_equal(r.status, 0, "capture run %d" % round_)
    announced = [l for l in r.lines() if l.startswith("capture-log: ")]
    check(len(announced) == 1 and re.match(r"^capture-log: [1-9]\d* RAM instructions ran with no view this run; "
                                           r"[1-9]\d* instruction variants -> " + re.escape(capture) + "$",
                                           announced[0]), "capture summary line %d: %s" % (round_, announced))
    lines = open(capture).read().splitlines()
    check_equal(lines[:3], ["# RAM code that ran on the interpreter with no compiled view (cycle backend).",
                            "# Written by cyc_interp --capture-log (merged across runs); game.toml [game] "
                            "cycle_capture_file.",
                            "# insn ADDR BYTES COUNT | code ADDR HASH COUNT PCS + data HEX (1026 bytes) | "
                            "volatile ADDR VALUE IMAGE COUNT"], "capture log header")
    counts = {tuple(l.split()[1:3]): int(l.split()[3]) for l in lines if l.startswith("insn ")}
    if round_ == 1:
        first_counts = counts
        check(("0300", "A911") in counts, "LDA #$11 of the copied routine is captured: %s" % sorted(counts))
        check(not any(address.startswith("01") for address, _ in counts), "the stack page is never captured")
    else:
        check_equal(counts, {k: 2 * v for k, v in first_counts.items()}, "a second run doubles every count")
    check_equal(open(views).read(), "# RAM views: index hash first-last entries folded-bytes runs state\n",
                "the default build lists no views")
# An unwritable capture log fails the run, and the files after it are still written.
os.remove(views)
r = run([RAM_ROUTINE_NES, "--frames", "1", "--capture-log", path("none/capture.txt"), "--ram-view-list", views])
check_equal((r.status, r.err), (2, "cannot write %s\n" % path("none/capture.txt")), "unwritable capture log")
check(os.path.exists(views), "the RAM-view list is written after the failed capture log")

# CYC_MMC3_TRACE (any value) prints one line per counted A12 edge.
MMC3_NES = shared_cartridge("mmc3_irq_tests/4.Scanline_timing.nes")
if MMC3_NES:
    r = run([MMC3_NES, "--frames", "20"], env={"CYC_MMC3_TRACE": ""})
    trace = [l for l in r.err.splitlines() if l.startswith("MMC3 ")]
    check(len(trace) > 0, "MMC3 trace lines")
    line_form = re.compile(r"^MMC3 clk tc=\d+ sl=\d+ dot=\d+ ctr=[0-9A-F]{2} out=[01] vbus=[0-9A-F]{4}$")
    check(all(line_form.match(l) for l in trace), "MMC3 trace line form: %r" % trace[:2])
    r = run([MMC3_NES, "--frames", "20"])
    check("MMC3 clk" not in r.err, "no MMC3 trace without the variable")

finish()
