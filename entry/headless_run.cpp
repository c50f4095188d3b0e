// The headless run: preparation of the outputs, the frame loop, and the end
// of the run with its summary and end-of-run files. An output that cannot be
// created or written is reported ("cannot write %s") and makes the exit
// status 2; the battery saves are still written after it.
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "cartridge/barcode.h"
#include "cartridge/fds.h"
#include "cartridge/zapper.h"
#include "core/capture_log.h"
#include "core/frame_runner.h"
#include "core/ramview.h"
#include "entry/session_start.h"
#include "machine/machine.h"
#include "records/evring.h"
#include "records/output_file.h"
#include "records/trace.h"
#include "runtime/build_identity.h"
#include "runtime/cheats.h"
#include "runtime/cyc_state.h"
#include "runtime/disk_control.h"
#include "runtime/disk_save.h"
#include "runtime/frame_log.h"
#include "runtime/game_adapter.h"
#include "runtime/input_script.h"
#include "runtime/miss_log.h"
#include "runtime/output_paths.h"
#include "runtime/present_out.h"
#include "runtime/run_summary.h"
#include "runtime/stop_request.h"
#include "runtime/test_cartridge_drivers.h"
#include "runtime/wav_output.h"
#include "runtime/zapper_schedule.h"
#include "session/session.h"
#include "video_audio/png_writer.h"

namespace {

// Plays the loaded game frame by frame without a window and records what the options ask for. One
// HeadlessRun carries the open streams, the frame counter and the failure flags through the three
// stages. prepare settles the starting frame and opens the streams, run_frame sets the input, runs
// one frame, writes its outputs and advances the counter, and finish writes the end files and
// works out the exit status. A stage that cannot go on returns an exit status in place of run_on,
// and abandon then closes what is already open.
constexpr int default_audio_rate = 48000;
// Serves the millisecond stamps of frame_time_ms; pacing takes its frame length from
// machine_frame_seconds instead.
constexpr double ntsc_frames_per_second = 60.0988;

// Both references point into the caller's session, which must outlive the run. Null streams and
// false flags mean that the output was not asked for or not opened yet, so finish and abandon can
// work on a partly prepared run.
struct HeadlessRun {
    RuntimeSession& session;
    const RuntimeOptions& o;
    FILE* hash_file = nullptr;
    FILE* trace_file = nullptr;
    WavOutput wav = {};
    int audio_rate = 0;  // samples per second of the WAV output, 0 without one
    // The frame log takes its stream in open_outputs and no handle is kept here, so this flag is
    // what tells the end of the run to call frame_log_end.
    bool frame_log_on = false;
    AcccoinDriver acccoin = {};
    SpamDriver spam = {};
    std::vector<ZapperStep> zapper = {};
    // Index of the first step not yet applied. It moves forward only, so the steps must be in
    // frame order.
    size_t zapper_next = 0;
    int64_t frame = 0;  // the frame about to run
    int64_t first_frame = 0;  // the first frame this run ran (a loaded state's)
    // Monotonic time at which the current frame should end; pace moves it on by one frame length
    // at a time.
    double deadline = 0;
    double started = 0;
    int64_t load_frames = 0;      // frames in which the disk HLE saw loading
    double load_seconds = 0;      // time spent in them
    // Collects failures of the per-frame outputs. The run goes on after one, and finish turns the
    // flag into exit status 2.
    bool output_failed = false;
    bool save_state_failed = false;  // ends the run at once
};

// The monotonic clock is not moved when the system time is set, so neither pacing nor the measured
// times jump.
double now_seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Splits the time into whole seconds and nanoseconds: 1.25 becomes 1 s and 250000000 ns. The value
// must not be negative.
void sleep_seconds(double seconds) {
    timespec t;
    t.tv_sec = time_t(seconds);
    t.tv_nsec = long((seconds - double(t.tv_sec)) * 1e9);
    // When a signal interrupts the sleep, nanosleep stores the time still left in t, so the retry
    // sleeps for the rest and not for the full time again. Any other error ends the wait.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// Passes ok through, saying "cannot write" when it is false.
bool reported(bool ok, const char* path) {
    if (!ok) std::fprintf(stderr, "cannot write %s\n", path);
    return ok;
}

// Closes a file the run wrote; false (after the message) when any write to
// it failed.
bool close_output(FILE* file, const char* path) {
    // A stream that was never opened counts as a success, which lets finish pass its handles
    // without testing them.
    if (!file) return true;
    // The error flag has to be read before fclose, which ends the stream. Both results count,
    // because buffered data may first fail to reach the disk when fclose flushes it.
    const bool written = !std::ferror(file);
    const bool closed = std::fclose(file) == 0;
    return reported(written && closed, path);
}

// A streamed output, or null after "cannot write PATH: reason".
FILE* open_output(const char* path) {
    char reason[128] = "";
    FILE* file = output_open_stream(path, reason, sizeof reason);
    if (!file) std::fprintf(stderr, "cannot write %s: %s\n", path, reason);
    return file;
}

bool write_text_file(const char* path, void (*write)(FILE*)) {
    FILE* file = open_output(path);
    if (!file) return false;
    write(file);
    return close_output(file, path);
}

bool write_picture(const char* path) { return reported(png_write_file(path, machine_frame_rgb(), 256, 240), path); }

bool write_numbered_picture(const char* path, int64_t frame) {
    char name[1024];
    // If no numbered name can be formed, the path as given is named in the message, since there is
    // no better one to show.
    if (!numbered_output_path(name, sizeof name, path, frame)) return reported(false, path);
    return write_picture(name);
}

// Narrows a frame number to 32 bits. Negative and too large values both become the highest number:
// -1 and 4294967296 give 0xFFFFFFFF, while 600 stays 600.
uint32_t ring_frame(int64_t frame) { return frame < 0 || frame > 0xFFFFFFFFll ? 0xFFFFFFFFu : uint32_t(frame); }

bool write_ring_dump(const RuntimeOptions& o) {
    FILE* file = open_output(o.ring_out);
    if (!file) return false;
    evring_dump(file, ring_frame(o.ring_frames.first), ring_frame(o.ring_frames.last));
    return close_output(file, o.ring_out);
}

bool write_capture_log(const char* path) {
    // A negative count means the write failed; zero is a valid result and is printed like the
    // others.
    const long variants = ramview_capture_write(path, runtime_build_identity().program_name);
    if (variants < 0) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    std::printf("capture-log: %llu RAM instructions ran with no view this run; %ld instruction variants -> %s\n",
                static_cast<unsigned long long>(ramview_stats.ram_instructions), variants, path);
    return true;
}

bool write_ram_view_list(const char* path) {
    FILE* file = open_output(path);
    if (!file) return false;
    ramview_write_list(file);
    return close_output(file, path);
}

// Every input is read and every refusal made before the first output is
// created, so a refused run leaves old outputs as they were.
int prepare_inputs(HeadlessRun& run) {
    const RuntimeOptions& o = run.o;
    if (o.trace_out && o.trace_frame < 0) {
        std::fputs("--trace-out needs --trace-frame N (the frame to trace)\n", stderr);
        return 2;
    }
    if (o.capture_log && !ramview_capture_enable()) {
        std::fputs("--capture-log: out of memory for the capture tables\n", stderr);
        return 2;
    }
    if (o.miss_log && !miss_log_begin()) {
        std::fputs("--miss-log: out of memory for the miss tables\n", stderr);
        return 2;
    }
    // The audio output stage starts before a state is loaded: the state
    // brings its filter history along.
    if (o.wav_out) {
        // The game layer is handed 48000 and its answer is the rate used.
        const int rate = int(vek_audio_rate(default_audio_rate));
        // Without audio output the rate stays 0, so open_outputs creates no WAV file. This is a
        // message and not a refusal: the run continues.
        if (machine_audio_enable(rate)) run.audio_rate = rate;
        else std::fprintf(stderr, "%s has no audio output\n", machine_runtime_name());
    }
    if (o.input_script && !input_script_load(o.input_script)) return 2;
    if (o.load_state) {
        const SessionResult loaded = session_load_state_file(o.load_state);
        if (!loaded.ok) {
            std::fprintf(stderr, "--load-state %s: %s\n", o.load_state, loaded.message);
            return 2;
        }
        // Frame numbers continue from the state and do not restart at 0, and the disk events and
        // cheats are moved to the same frame. With a state at frame 1000 and a frame limit of
        // 1200, frames 1000 to 1199 run, 200 in all.
        run.frame = session_state.frame;
        disk_events_skip_to(run.frame);
        cheat_skip_to(run.frame);
        if (o.replay_exact && fds_is_loaded()) disk_swap_cancel(disk_swap_controller());
        std::printf("state: loaded %s, continuing at frame %ld\n", o.load_state, static_cast<long>(run.frame));
    }
    if (o.zapper_input) {
        ZapperStatus zapper = {};
        machine_zapper_status(zapper);
        // Port 0 stands for no Zapper. The check precedes the loading of the schedule, whose steps
        // would have nothing to aim.
        if (zapper.port == 0) {
            std::fputs("--zapper-input needs a Zapper port\n", stderr);
            return 2;
        }
        if (!zapper_schedule_load(o.zapper_input, run.zapper)) return 2;
        // Steps from before the starting frame are dropped. With a state at frame 300 and steps at
        // 100 and 300, the index starts at 1. Without this, run_frame would apply the old steps
        // together in its first frame.
        while (run.zapper_next < run.zapper.size() && run.zapper[run.zapper_next].frame < run.frame)
            run.zapper_next += 1;
    }
    // A negative value means the option was not given. Power-on has already set this number; it is
    // set again here, after any state has been loaded.
    if (o.extra_scanlines >= 0 && !machine_set_extra_scanlines(unsigned(o.extra_scanlines))) {
        std::fputs("--extra-scanlines requires an MMC1, UxROM or MMC3 cartridge\n", stderr);
        return 2;
    }
    return run_on;
}

// Each stream is recorded in run, or handed to its writer, right after it opens. If a later one
// fails, the early return leaves the earlier ones where abandon can find and close them.
int open_outputs(HeadlessRun& run) {
    const RuntimeOptions& o = run.o;
    if (o.hash_out) {
        run.hash_file = open_output(o.hash_out);
        if (!run.hash_file) return 2;
        trace_enabled = 1;  // the hash lines carry the trace hash
    }
    if (o.trace_out) {
        run.trace_file = open_output(o.trace_out);
        if (!run.trace_file) return 2;
        // Tracing is switched on for the whole run, but run_frame attaches this file for the
        // chosen frame alone.
        trace_enabled = 1;
    }
    if (o.frame_log) {
        FILE* file = open_output(o.frame_log);
        if (!file) return 2;
        frame_log_begin(file, o.frame_log_frames, o.frame_log_mesen);
        run.frame_log_on = true;
    }
    if (run.audio_rate > 0) {
        FILE* file = open_output(o.wav_out);
        if (!file) return 2;
        wav_output_begin(run.wav, file, run.audio_rate);
        std::printf("audio: %d Hz, %s output stage%s\n", run.audio_rate,
                    machine_console_kind_name(machine_console_kind()),
                    o.console_kind < 0 ? " (the board's default)" : "");
    }
    return run_on;
}

int prepare(HeadlessRun& run) {
    const RuntimeOptions& o = run.o;
    const int inputs = prepare_inputs(run);
    if (inputs != run_on) return inputs;
    const int outputs = open_outputs(run);
    if (outputs != run_on) return outputs;
    acccoin_driver_init(run.acccoin);
    if (o.spam_page >= 0) {
        const NesHeaderInfo& h = run.session.header;
        const uint8_t* prg = run.session.image.data() + h.data_offset;
        spam_driver_init(run.spam, prg, h.prg_rom_size, o.spam_page, o.spam_row, o.spam_seed, !o.spam_no_dpad);
    }
    // Taken after the inputs, because a loaded state may have moved the frame; frame_reached later
    // judges requests against it.
    run.first_frame = run.frame;
    // The clock is read last, so time spent on preparation is not counted and pacing does not
    // begin already behind.
    run.deadline = run.started = now_seconds();
    return run_on;
}

// With the acccoin driver and no frame limit given, the driver alone decides the end; with both,
// whichever comes first does. A limit of 600 makes 599 the last frame, and a state loaded at or
// past the limit runs no frame. Stop signals and failed state saves are tested by the caller.
bool run_finished(const HeadlessRun& run) {
    if (run.o.acccoin && run.acccoin.done) return true;
    return !(run.o.acccoin && !run.o.frames_given) && run.frame >= run.o.frames;
}

// Picks one source of input per frame: the spam driver comes before the acccoin driver, and both
// before the script. The two drivers set controller 0 and return, so neither the script nor the
// game's input hook takes part in those runs.
void set_controllers(HeadlessRun& run) {
    const RuntimeOptions& o = run.o;
    if (o.spam_page >= 0) {
        machine_set_buttons(0, spam_driver_step(run.spam, machine_cpu_ram(), stdout));
        return;
    }
    if (o.acccoin) {
        machine_set_buttons(0, acccoin_driver_step(run.acccoin, machine_cpu_ram()));
        return;
    }
    // Without a script the game sees released pads; its input hook may still
    // press buttons.
    InputScriptFrame script = {};
    input_script_step(run.frame, script);
    vek_set_pad_bytes(script.game_pads, 4);
    vek_set_ext_words(script.ext_words, 4);
    // The hook works on script.pads, so it has to run before the buttons are set from them; after
    // that, its presses would not reach the machine in this frame.
    vek_input_hook(script.pads);
    machine_set_buttons(0, script.pads[0]);
    machine_set_buttons(1, script.pads[1]);
}

void pace(HeadlessRun& run) {
    // Fast load: the frames that read the disk run at full speed.
    if (fds_is_loaded() && fds_fast_load_active()) {
        // The deadline follows the clock while loading. Left in the past, it would let the frames
        // after the load run unpaced until they had caught up.
        run.deadline = now_seconds();
        return;
    }
    // Counting from the previous deadline and not from the current time keeps small delays from
    // adding up: after a late frame the next wait is shorter.
    run.deadline += machine_frame_seconds();
    for (;;) {
        const double remaining = run.deadline - now_seconds();
        if (remaining <= 0) break;
        // A sleep may wake late, so it stops 1 ms early: with 10 ms left it sleeps for 9. At 2 ms
        // or less the loop just reads the clock until the deadline has passed.
        if (remaining > 0.002) sleep_seconds(remaining - 0.001);
    }
}

// Writes one line per frame, taken after the frame has run. Comparing the files of two runs line
// by line gives the first frame at which they part.
void write_hash_line(FILE* file, int64_t frame) {
    CpuSnapshot cpu_state;
    cpu_snapshot(cpu_state);
    std::fprintf(file,
                 "%ld trace=%016llX mem=%016llX PC=%04X A=%02X X=%02X Y=%02X S=%02X P=%02X int=%u%u cycles=%llu "
                 "hw=%016llX\n",
                 static_cast<long>(frame), static_cast<unsigned long long>(trace_state.hash),
                 static_cast<unsigned long long>(machine_memory_hash()), cpu_state.pc, cpu_state.a, cpu_state.x,
                 cpu_state.y, cpu_state.s, cpu_state.p, cpu_state.nmi_pending, cpu_state.irq_pending,
                 static_cast<unsigned long long>(machine_cycles()),
                 static_cast<unsigned long long>(machine_state_hash()));
}

// Time taken by that many frames, with the fraction cut off: 60 frames last 998.36 ms and give
// 998. The count must not be negative.
uint64_t frame_time_ms(int64_t frames) { return uint64_t(double(frames) * 1000.0 / ntsc_frames_per_second); }

// f is the frame just run, and run.frame still equals it here. Ordinary outputs that fail are
// noted and the run goes on, but a failed state save ends it.
void write_frame_outputs(HeadlessRun& run, int64_t f) {
    const RuntimeOptions& o = run.o;
    bool ok = true;
    if (run.frame_log_on) frame_log_after_frame(f);
    if (run.hash_file) write_hash_line(run.hash_file, f);
    if (run.wav.file) wav_output_drain(run.wav);
    // The write stands to the left of && ok so that an earlier failure cannot skip it; the lines
    // below and finish keep the same order.
    if (o.state_out && f == o.state_frame) ok = write_text_file(o.state_out, machine_dump_state) && ok;
    // A spacing of 60 picks frames 0, 60, 120 and so on. The stamp is the end of the frame, hence
    // f + 1: frame 0 gets 16 ms.
    if (o.present_out && o.present_every > 0 && f % o.present_every == 0)
        ok = present_out_write(o.present_out, f, frame_time_ms(f + 1), true) && ok;
    if (o.screenshot && o.shot_every > 0 && f % o.shot_every == 0)
        ok = write_numbered_picture(o.screenshot, f) && ok;
    if (o.mem_out && f == o.mem_frame) ok = write_text_file(o.mem_out, machine_dump_memory) && ok;
    if (!ok) run.output_failed = true;
    // Several requests may name the same frame and are served in list order. The first failure
    // returns at once, so those after it are not tried.
    for (const SaveStateRequest& request : o.save_states) {
        if (request.frame != f) continue;
        char message[256] = "";
        if (!state_save_file(request.path, message, sizeof message)) {
            std::fprintf(stderr, "--save-state %s: %s\n", request.path, message);
            run.save_state_failed = true;
            return;
        }
        std::printf("state: saved %s after frame %ld\n", request.path, static_cast<long>(f));
    }
}

void run_frame(HeadlessRun& run) {
    const RuntimeOptions& o = run.o;
    const int64_t f = run.frame;
    if (o.barcode && f == o.barcode_frame) cart_datach_barcode(o.barcode, o.barcode_module_cycles);
    set_controllers(run);
    // Set anew for each frame, so the file is detached again on the frame after the traced one.
    if (run.trace_file) trace_set_file(f == o.trace_frame ? run.trace_file : nullptr);
    // Applies each step that is due before the frame runs. With steps at 10, 10 and 12, frame 10
    // takes the first two and leaves the index at 2.
    for (; run.zapper_next < run.zapper.size() && run.zapper[run.zapper_next].frame <= f; ++run.zapper_next) {
        const ZapperStep& step = run.zapper[run.zapper_next];
        machine_zapper_aim(step.x, step.y, step.trigger != 0);
    }
    // Receives the time at which the frame starts, f frames into the count, while the call after
    // the frame is given f + 1.
    disk_steps_before_frame(f, frame_time_ms(f), !o.replay_exact);
    frame_log_set_frame(f);
    const double frame_start = now_seconds();
    cheat_run_frame(f);
    // The two game hooks enclose the CPU's frame, and the cheats have been applied before both.
    vek_pre_frame();
    cpu_run_frame();
    vek_post_frame();
    // Read before the disk steps that follow, so it describes the frame just run.
    const bool disk_loading = fds_is_loaded() && fds_hle_loading();
    disk_steps_after_frame(f + 1);
    // The wait comes before the load time is added up, so in a realtime run load_seconds includes
    // it; the summary marks that figure as paced.
    if (o.realtime) pace(run);
    if (disk_loading) {
        run.load_frames += 1;
        run.load_seconds += now_seconds() - frame_start;
    }
    write_frame_outputs(run, f);
    // Advanced last, so once the loop is over run.frame is one past the last frame run, as finish
    // and frame_reached expect.
    run.frame = f + 1;
}

const char* plural(uint32_t n) { return n == 1 ? "" : "s"; }

// The exit disk save and the two "fds" lines; false when the save failed.
bool print_disk_summary(const HeadlessRun& run) {
    // The save goes first so that the count and the path printed below include it. Without a path
    // the line says the saves are in memory only.
    const bool saved = save_write_disk(disk_save_reason_exit);
    const uint32_t saves = disk_saves_written();
    const char* path = disk_save_path();
    std::printf("fds: side %d in the drive at exit, %u disk bytes written, %u disk save%s written%s%s, %llu FDS events "
                "recorded\n",
                fds_current_side(), fds_disk_write_count(), saves, plural(saves),
                path ? " to " : " (no --save-file: in memory only)", path ? path : "",
                static_cast<unsigned long long>(evring_total()));
    FdsHleStats stats;
    fds_hle_stats(stats);
    std::printf("fds hle: %s; %u disk-ID request%s seen, %u auto swap%s, %u disk bump%s, %u load span%s, %ld load frames "
                "(%.2f s at 60 fps) took %.2f s%s; run %.2f s\n",
                fds_hle_status_text(), stats.id_requests, plural(stats.id_requests), stats.swaps, plural(stats.swaps),
                stats.bumps, plural(stats.bumps), stats.spans, plural(stats.spans), static_cast<long>(run.load_frames),
                double(run.load_frames) * machine_frame_seconds(), run.load_seconds,
                run.o.realtime ? " (paced)" : " (unpaced)", now_seconds() - run.started);
    return saved;
}

// An output asked for at a frame the run never ran was never written.
bool frame_reached(const char* option, const char* path, int64_t frame, const HeadlessRun& run) {
    // Reached frames go from first_frame up to but not including run.frame. For a run from 1000 to
    // 1200, frame 1199 passes while 999 and 1200 are reported. A negative frame names no
    // particular frame, so there is nothing to check.
    if (!path || frame < 0 || (frame >= run.first_frame && frame < run.frame)) return true;
    if (frame < run.first_frame)
        std::fprintf(stderr, "%s %s: frame %ld was not run (the run started at frame %ld)\n", option, path,
                     static_cast<long>(frame), static_cast<long>(run.first_frame));
    else
        std::fprintf(stderr, "%s %s: frame %ld was not run (the run ended at frame %ld)\n", option, path,
                     static_cast<long>(frame), static_cast<long>(run.frame));
    return false;
}

int finish(HeadlessRun& run) {
    const RuntimeOptions& o = run.o;
    bool ok = !run.output_failed;
    // The trace writer lets go of the stream before it is closed further down.
    if (run.trace_file) trace_set_file(nullptr);
    if (o.spam_page >= 0)
        std::printf("spam: %d results, %d passed, %d failed\n", int(run.spam.results), int(run.spam.passed),
                    int(run.spam.results - run.spam.passed));
    print_run_summary(o, run.frame, o.acccoin && run.acccoin.timed_out);
    if (o.present_out) print_present_summary();
    if (fds_is_loaded()) ok = print_disk_summary(run) && ok;
    // A file that cannot be written fails the run, but the outputs after it
    // are still written: one bad path should not lose the others.
    if (o.ring_out) ok = write_ring_dump(o) && ok;
    if (o.capture_log) ok = write_capture_log(o.capture_log) && ok;
    if (o.ram_view_list) ok = write_ram_view_list(o.ram_view_list) && ok;
    if (run.frame_log_on) ok = reported(frame_log_end(), o.frame_log) && ok;
    if (o.miss_log) {
        ok = reported(miss_log_write(o.miss_log, runtime_build_identity().program_name), o.miss_log) && ok;
        // The tables are released after they have been written out.
        miss_log_release();
    }
    if (run.wav.file) ok = reported(wav_output_close(run.wav), o.wav_out) && ok;
    ok = close_output(run.hash_file, o.hash_out) && ok;
    ok = close_output(run.trace_file, o.trace_out) && ok;
    // Without a frame, the memory and state dumps are taken after the last one.
    if (o.mem_out && o.mem_frame < 0) ok = write_text_file(o.mem_out, machine_dump_memory) && ok;
    if (o.state_out && o.state_frame < 0) ok = write_text_file(o.state_out, machine_dump_state) && ok;
    ok = frame_reached("--mem-out", o.mem_out, o.mem_frame, run) && ok;
    ok = frame_reached("--state-out", o.state_out, o.state_frame, run) && ok;
    ok = frame_reached("--trace-out", o.trace_out, o.trace_frame, run) && ok;
    for (const SaveStateRequest& request : o.save_states)
        ok = frame_reached("--save-state", request.path, request.frame, run) && ok;
    // This last picture takes the path as given, whereas the periodic ones get a name with the
    // frame number.
    if (o.screenshot) ok = write_picture(o.screenshot) && ok;
    // The last frame run is run.frame - 1, but the elapsed time covers run.frame frames.
    if (o.present_out) ok = present_out_write(o.present_out, run.frame - 1, frame_time_ms(run.frame), false) && ok;
    int status = 0;
    if (o.acccoin) {
        const NesHeaderInfo& h = run.session.header;
        const AcccoinReport report = acccoin_report(run.session.image.data() + h.data_offset, h.prg_rom_size,
                                                    machine_cpu_ram(), stdout, false);
        status = report.failed || report.not_run ? 1 : 0;
    }
    // A failed output outranks a failed test: the result is 2 even when the report alone would
    // give 1.
    return ok ? status : 2;
}

// Closes what the run opened, without its end-of-run outputs.
int abandon(HeadlessRun& run, int status) {
    // Results of closing are ignored here, because the status passed in already tells of the
    // failure that led here.
    if (run.hash_file) std::fclose(run.hash_file);
    if (run.trace_file) std::fclose(run.trace_file);
    if (run.frame_log_on) frame_log_end();
    if (run.wav.file) wav_output_close(run.wav);
    return status;
}

}  // namespace

int headless_run(RuntimeSession& session) {
    HeadlessRun run{.session = session, .o = session.options};
    const int prepared = prepare(run);
    if (prepared != run_on) return abandon(run, prepared);
    // From here a stop signal becomes a request that the loop tests between frames, so a frame in
    // progress is completed first.
    stop_request_arm();
    while (!run_finished(run) && !run.save_state_failed && !stop_request_signal()) run_frame(run);
    if (run.save_state_failed) {
        stop_request_disarm();
        return abandon(run, 2);
    }
    // Read once, before the end files are written: a signal that arrives during finish does not
    // change the exit status.
    const int signal_number = stop_request_signal();
    if (signal_number)
        std::fprintf(stderr, "stopped by signal %d after frame %ld\n", signal_number, static_cast<long>(run.frame - 1));
    // A stopped run still gets its summary and end files. The status from here is used only if no
    // signal came; otherwise 128 plus the signal's number replaces it, for example 130 for SIGINT,
    // which is 2.
    const int status = finish(run);
    stop_request_disarm();
    // The shell's status for a process ended by the signal.
    return signal_number ? 128 + signal_number : status;
}
