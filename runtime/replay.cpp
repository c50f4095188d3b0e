/*
 * Records a running game as numbered segments, each made of a header, a machine checkpoint and
 * text lines for the frames that follow. For each frame replay_record_input starts a new segment
 * if one is due and queues the gathered observer lines and the input; replay_record_hash then
 * queues the resulting hashes and registers. A writer object takes all records through a bounded
 * queue, and a fault there stops recording until the next replay_init. The functions share one
 * Recorder, which replay_init resets except for the config path, so the policy word has to be set
 * after it. Old segments are deleted by count and by size.
 */
#include "runtime/replay.h"

#include <SDL.h>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "cartridge/fds.h"
#include "cartridge/zapper.h"
#include "core/frame_runner.h"
#include "machine/machine.h"
#include "records/evring.h"
#include "records/output_file.h"
#include "runtime/build_identity.h"
#include "runtime/cheats.h"
#include "runtime/cyc_state.h"
#include "runtime/diagnostics_log.h"
#include "runtime/game_adapter.h"
#include "runtime/present.h"
#include "runtime/replay_folder.h"
#include "runtime/replay_writer.h"

namespace {

// At the default 600 frames a segment, 360 segments hold 216000 frames, one hour at 60 frames a
// second.
constexpr int retained_segments = 360;
constexpr size_t line_buffer_capacity = 262144;
constexpr size_t checkpoint_overhead = 1352;  // path field and record head, with room

// Values that must stay the same within a segment; a difference found by segment_reason starts a
// new one.
struct SegmentStart {
    uint32_t state_loads;
    uint32_t hle_generation;
    uint64_t mods_generation;
    uint32_t policy;
    int view_mode, width, drawable_width, drawable_height;
};

struct Recorder {
    // stopped lasts until the next replay_init, while paused ends by itself at the next recorded
    // input.
    bool enabled, stopped, paused, segment_open;
    uint32_t segment;  // the open (or last) segment's number
    // Segments from oldest to segment are the ones whose files are still kept.
    uint32_t oldest;
    // Indexed by segment number modulo 360, which works only while no more than 360 segments are
    // kept.
    uint64_t checkpoint_sizes[retained_segments];
    uint64_t checkpoint_sum;
    uint64_t history_limit;
    uint32_t segment_frames, frames_in_segment;
    // Frame number and cycle count the next input should find if the machine ran on without a
    // jump.
    uint32_t expected_frame;
    uint64_t expected_cycles;
    bool expectations_set;
    SegmentStart at_start;
    uint32_t policy;
    int32_t zapper_x, zapper_y, zapper_trigger;
    bool zapper_written;
    std::string lines;  // observer lines since the last input line
    bool lines_overflowed;
    // Lets replay_record_hash write its line only for a frame whose input line was queued.
    bool input_written;
    uint32_t input_frame;
    char stem[64];
    char folder[1100];
    char base[1400];
    char segment_file[replay_path_field];
    char config_path[1100];
    ReplayWriter* writer;
    uint64_t segment_starts, recorded_frames;
    double begin_us, hash_us, segment_ms_total, segment_ms_worst;
};

Recorder rec;

double now_us() {
    return double(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// The whole text must be a number, so "12x" is refused. On failure out is left unset, and callers
// must not read it.
bool parse_whole(const char* text, long low, long high, long& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end || value < low || value > high) return false;
    out = value;
    return true;
}

// Replaces everything but letters and digits, so separators in the name cannot reach the file
// path: "Game 1.2" becomes "Game-1-2".
void build_stem(const char* name) {
    size_t n = 0;
    for (const char* c = name ? name : ""; *c && n < sizeof rec.stem - 1; ++c)
        rec.stem[n++] = std::isalnum(static_cast<unsigned char>(*c)) ? *c : '-';
    rec.stem[n] = '\0';
    if (n == 0) std::snprintf(rec.stem, sizeof rec.stem, "game");
}

void trim_separators(std::string& path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
}

// The recorder's file names hold the time and the process id, so they can
// be guessed: the folder must be one nobody else can plant links in, and
// every file is made new (output_create_new).
bool writable_folder(const std::string& folder) {
    if (folder.empty() || folder.size() >= sizeof rec.folder) return false;
    // The result is ignored because the folder may well exist already; the checks that follow
    // decide. Only the last path level is created.
    mkdir(folder.c_str(), 0700);
    char reason[1200];
    if (!folder_is_private(folder.c_str(), reason, sizeof reason)) {
        diag_warn("[replay] %s: not used for replays\n", reason);
        return false;
    }
    char probe[1200];
    // Creating and removing a small file shows that the folder takes new files before recording
    // commits to it.
    std::snprintf(probe, sizeof probe, "%s/.cyc-replay-%ld", folder.c_str(), long(getpid()));
    FILE* file = output_create_new(probe);
    if (!file) return false;
    std::fclose(file);
    std::remove(probe);
    return true;
}

bool choose_folder() {
    // A folder named here is the only candidate: if it cannot be used, recording stays off instead
    // of going somewhere the user did not ask for.
    const char* chosen = std::getenv("CORVANE_REPLAY_DIR");
    std::string candidate;
    if (chosen && *chosen) {
        candidate = chosen;
        if (!writable_folder(candidate)) return false;
    } else {
        const char* diagnostics = std::getenv("CORVANE_DIAGNOSTICS_DIR");
        // Candidates that were not found stay empty, and writable_folder refuses an empty name, so
        // the loop needs no test of its own.
        std::string candidates[3];
        if (diagnostics && *diagnostics) candidates[0] = diagnostics;
        if (char* base = SDL_GetBasePath()) {
            candidates[1] = base;
            SDL_free(base);
            trim_separators(candidates[1]);
            candidates[1] += "/diagnostics";
        }
        bool found = false;
        for (std::string& c : candidates) {
            // The user's data folder last, and asked for only then: SDL
            // makes it on the asking.
            if (&c == &candidates[2]) {
                if (char* pref = SDL_GetPrefPath("Corvane", "diagnostics")) {
                    c = pref;
                    SDL_free(pref);
                    trim_separators(c);
                }
            }
            if (writable_folder(c)) {
                candidate = c;
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    // Made absolute so that a later change of working directory does not send further segments
    // elsewhere.
    if (candidate[0] != '/') {
        char cwd[1024];
        if (!getcwd(cwd, sizeof cwd)) return false;
        candidate = std::string(cwd) + "/" + candidate;
    }
    for (char& c : candidate)
        if (c == '\\') c = '/';
    // Checked again because putting the working directory in front may have made the path too
    // long.
    if (candidate.size() >= sizeof rec.folder) return false;
    std::snprintf(rec.folder, sizeof rec.folder, "%s", candidate.c_str());
    return true;
}

// The first value tells the event: 0 segment started, 1 ended by length, 2 ended for another
// reason, 3 stopped, 4 paused, 5 oldest deleted.
void ring_event(uint16_t a, uint32_t b, uint32_t c) { evring_record_full(ring_replay, a, b, c); }

void stop_recording(const char* reason) {
    // The first reason wins; later failures that follow from it are not reported again.
    if (rec.stopped) return;
    rec.stopped = true;
    rec.segment_open = false;
    std::fprintf(stderr, "[replay] recording stopped: %s\n", reason);
    std::fflush(stderr);
    diag_log("[replay] recording stopped: %s", reason);
    ring_event(3, uint32_t(rec.segment_starts), machine_frame_number);
}

const char* writer_problem(uint32_t state) {
    switch (state) {
    case replay_writer_too_large: return "an invalid or oversized replay write";
    case replay_writer_file_failed: return "a replay file write failed";
    case replay_writer_queue_full: return "the replay disk writer fell behind (bounded queue full)";
    default: return nullptr;
    }
}

// False (after stopping the recording) when the writer is unhealthy.
bool check_writer() {
    const char* problem = writer_problem(rec.writer->state.load());
    if (problem) stop_recording(problem);
    return !problem;
}

bool send(uint32_t type, const void* data, size_t length) {
    // A refused record stops the recording here only if the writer's state names a problem, so
    // callers still have to look at the result.
    if (replay_writer_enqueue(rec.writer, type, data, length)) return true;
    check_writer();
    return false;
}

void observer_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void observer_line(const char* format, ...) {
    // Events outside an open segment need no line, because the next segment starts from a
    // checkpoint taken after them.
    if (!rec.segment_open) return;
    char line[96];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Lines that do not fit are dropped whole, since a cut line would read as a different event.
    if (n < 0 || size_t(n) >= sizeof line) return;
    if (rec.lines.size() + size_t(n) > line_buffer_capacity) {
        // From here on the segment misses events, so the flag makes replay_record_input start a
        // new one from a fresh checkpoint.
        rec.lines_overflowed = true;
        return;
    }
    rec.lines.append(line, size_t(n));
}

void on_cheat_write(uint16_t address, uint8_t value) {
    observer_line("P %u %04X %02X\n", machine_frame_number, address, value);
}

void on_disk_event(char code, int side) {
    if (code == 'E') observer_line("D %u E\n", machine_frame_number);
    else observer_line("D %u I %u\n", machine_frame_number, unsigned(side));
}

// Used both at a segment's start and for the comparison on each frame. A field added here also
// needs its test in segment_reason.
SegmentStart current_values() {
    SegmentStart v = {};
    v.state_loads = state_load_count;
    v.hle_generation = fds_hle_settings_generation();
    v.mods_generation = vek_mods_generation();
    v.policy = rec.policy;
    v.view_mode = present_view_mode();
    v.width = present_width();
    present_drawable_size(&v.drawable_width, &v.drawable_height);
    return v;
}

void header_line(std::string& header, const char* format, ...) __attribute__((format(printf, 2, 3)));
void header_line(std::string& header, const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // An entry that would overflow the header is left out as a whole, so the header never ends in
    // half a line.
    if (n > 0 && size_t(n) < sizeof line && header.size() + size_t(n) < replay_header_capacity) header += line;
}

// Reads rec.segment, so start_segment must have advanced the number before calling this.
std::string build_header(const char* why, uint32_t first_frame) {
    const BuildIdentity& id = runtime_build_identity();
    const GameHooks* hooks = vek_hooks();
    std::string h;
    header_line(h, "CYCREPLAY 2\n");
    header_line(h, "SEGMENT %u\n", rec.segment);
    header_line(h, "SESSION %s\n", rec.base);
    header_line(h, "FIRST_FRAME %u\n", first_frame);
    header_line(h, "WHY %s\n", why);
    header_line(h, "PROGRAM %s prg=%08X cart=%08X\n", id.program_name ? id.program_name : "", id.expected_prg_hash,
                id.expected_header_hash);
    header_line(h, "REGION %s\n", machine_region() == region_pal ? "pal" : "ntsc");
    header_line(h, "FDS %d\n", fds_is_loaded() ? 1 : 0);
    header_line(h, "EXTRA_SCANLINES %u\n", machine_extra_scanlines());
    header_line(h, "NATIVE %d\n", int(native_enabled));
    if (fds_is_loaded()) {
        const FdsHleStatus& hle = fds_hle_status();
        header_line(h, "HLE auto_swap=%d fast_load=%d\n", hle.auto_swap_active, hle.fast_load_active);
    }
    header_line(h, "POLICY %08X\n", rec.policy);
    header_line(h, "MODS %d\n", vek_mods_plugin_count());
    int drawable_w = 0, drawable_h = 0;
    present_drawable_size(&drawable_w, &drawable_h);
    header_line(h, "VIDEO %d %d %d %d\n", present_view_mode(), present_width(), drawable_w, drawable_h);
    if (hooks && hooks->get_view_mode) header_line(h, "VIEW_MODE %d\n", hooks->get_view_mode(hooks->user_data));
    char options[4096];
    vek_format_options(options, sizeof options);
    // Added line by line, so a nearly full header drops single whole options and not the tail of
    // one.
    for (char* line = options; *line;) {
        char* end = std::strchr(line, '\n');
        const size_t length = end ? size_t(end - line + 1) : std::strlen(line);
        if (h.size() + length < replay_header_capacity) h.append(line, length);
        line += length;
    }
    header_line(h, "BEGIN\n");
    return h;
}

void delete_oldest(uint32_t frame) {
    // A segment is one main file plus three files beside it that share its name, and all four go
    // together.
    static const char* const suffixes[] = {"", ".state", ".config.ini", ".mods.toml"};
    for (const char* suffix : suffixes) {
        char path[1400];
        const int n = std::snprintf(path, sizeof path, "%s-%06u.cycreplay%s", rec.base, rec.oldest, suffix);
        send(replay_delete_file, path, size_t(std::min(n, 1399)));
    }
    // Must run before the new segment reuses this slot, or the sum would lose the wrong size.
    rec.checkpoint_sum -= rec.checkpoint_sizes[rec.oldest % retained_segments];
    ring_event(5, rec.oldest, frame);
    rec.oldest += 1;
}

// The bytes the writer copies beside a segment (its config.ini): they count
// against the history's size limit like the checkpoint itself.
uint64_t copied_bytes(const char* path) {
    struct stat info;
    // An absent path, or something that is not a regular file, counts as 0 bytes and does not hold
    // up the segment.
    if (!path || !*path || stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return uint64_t(info.st_size);
}

bool start_segment(const char* why, uint32_t first_frame) {
    const double started = now_us();
    // The close record has to enter the queue ahead of the next open record.
    if (rec.segment_open) {
        send(replay_close, nullptr, 0);
        rec.segment_open = false;
    }
    if (rec.segment > 0) ring_event(std::strcmp(why, "segment length") == 0 ? 1 : 2, rec.segment, first_frame);
    uint8_t* image = nullptr;
    size_t size = 0;
    char error[256] = "";
    // On success the image belongs to this function, so each return from here on has to free it.
    if (!state_save_memory(&image, &size, error, sizeof error)) {
        char reason[320];
        std::snprintf(reason, sizeof reason, "cannot serialize the machine checkpoint: %s", error);
        stop_recording(reason);
        return false;
    }
    if (size + checkpoint_overhead > replay_record_limit) {
        std::free(image);
        stop_recording("the machine checkpoint is larger than the bounded writer queue allows");
        return false;
    }
    const uint32_t number = rec.segment + 1;
    const uint64_t kept = size + copied_bytes(rec.config_path);
    // Makes room before adding: for segment 361 with oldest 1 the distance 360 exceeds 359, so
    // segment 1 goes and 2 to 361 remain. The last condition ends the loop when no older segment
    // is left, so a checkpoint larger than the limit is still recorded alone.
    while ((number - rec.oldest > retained_segments - 1 || rec.checkpoint_sum + kept > rec.history_limit) &&
           rec.oldest < number) {
        delete_oldest(first_frame);
        if (!check_writer()) {
            std::free(image);
            return false;
        }
    }
    // Advanced only after the deletions, because segment 361 uses the same size slot as segment 1.
    rec.segment = number;
    rec.checkpoint_sizes[number % retained_segments] = kept;
    rec.checkpoint_sum += kept;
    static ReplayOpenSegment open;
    // The whole struct is queued as bytes, so clearing it keeps text of the previous segment out
    // of the record.
    std::memset(&open, 0, sizeof open);
    const int path_length =
        std::snprintf(rec.segment_file, sizeof rec.segment_file, "%s-%06u.cycreplay", rec.base, number);
    if (path_length < 0 || size_t(path_length) >= sizeof rec.segment_file) {
        // A cut name would write another file's segment.
        std::free(image);
        stop_recording("the replay file name is too long");
        return false;
    }
    std::snprintf(open.segment_path, sizeof open.segment_path, "%s", rec.segment_file);
    std::snprintf(open.settings_source, sizeof open.settings_source, "%s", rec.config_path);
    std::snprintf(open.header, sizeof open.header, "%s", build_header(why, first_frame).c_str());
    bool ok = send(replay_open_segment, &open, sizeof open);
    if (ok) {
        // The record is a path field of fixed size, padded with zeros, followed directly by the
        // image.
        std::string checkpoint(replay_path_field + size, '\0');
        std::memcpy(checkpoint.data(), rec.segment_file, std::strlen(rec.segment_file));
        std::memcpy(checkpoint.data() + replay_path_field, image, size);
        ok = send(replay_checkpoint, checkpoint.data(), checkpoint.size());
    }
    std::free(image);
    if (!ok) {
        // send may already have stopped the recording with a more exact reason, which should
        // stand.
        if (!rec.stopped) stop_recording("queue refused a write");
        return false;
    }
    rec.segment_open = true;
    rec.paused = false;
    rec.at_start = current_values();
    rec.frames_in_segment = 0;
    // Forces a full zapper line into the new segment, which cannot rely on the position written in
    // the previous one.
    rec.zapper_written = false;
    // These lines tell of events before the checkpoint was taken; replaying them on top of it
    // would apply them twice.
    rec.lines.clear();
    rec.lines_overflowed = false;
    rec.segment_starts += 1;
    ring_event(0, number, first_frame);
    const double ms = (now_us() - started) / 1000.0;
    rec.segment_ms_total += ms;
    if (ms > rec.segment_ms_worst) rec.segment_ms_worst = ms;
    return true;
}

const char* segment_reason() {
    // Tested before segment_open because a pause also closes the segment, and the reason would
    // otherwise read "start".
    if (rec.paused) return "recording resumed";
    if (!rec.segment_open) return "start";
    if (rec.frames_in_segment >= rec.segment_frames) return "segment length";
    const SegmentStart now = current_values();
    if (now.state_loads != rec.at_start.state_loads) return "save state loaded";
    if (now.hle_generation != rec.at_start.hle_generation || now.mods_generation != rec.at_start.mods_generation ||
        now.policy != rec.at_start.policy ||
        now.view_mode != rec.at_start.view_mode || now.width != rec.at_start.width ||
        now.drawable_width != rec.at_start.drawable_width || now.drawable_height != rec.at_start.drawable_height)
        return "settings changed";
    // Catches what the other tests cannot see: a frame run without recording, or a machine whose
    // cycle count no longer continues from the last hash.
    if (rec.expectations_set && (machine_frame_number != rec.expected_frame || machine_cycles() != rec.expected_cycles))
        return "frames skipped or machine replaced";
    return nullptr;
}

void append_zapper_line(char* text, size_t capacity, size_t& used, uint32_t frame) {
    ZapperStatus zapper = {};
    machine_zapper_status(zapper);
    if (zapper.port == 0) return;
    // Written only when something changed since the last line of this segment, so the position
    // holds until the next Z line.
    if (rec.zapper_written && zapper.x == rec.zapper_x && zapper.y == rec.zapper_y &&
        zapper.trigger == rec.zapper_trigger)
        return;
    used += size_t(std::snprintf(text + used, capacity - used, "Z %u %d %d %d\n", frame, zapper.x, zapper.y,
                                 int(zapper.trigger)));
    rec.zapper_x = zapper.x;
    rec.zapper_y = zapper.y;
    rec.zapper_trigger = zapper.trigger;
    rec.zapper_written = true;
}

}  // namespace

bool replay_init(const char* name) {
    const char* record = std::getenv("CORVANE_REPLAY_RECORD");
    // Only the first character counts, so every value beginning with 0 turns recording off.
    if (record && record[0] == '0') {
        diag_log("[replay] recording off (CORVANE_REPLAY_RECORD=0)");
        return false;
    }
    char config[sizeof rec.config_path];
    // The config path may have been set before this call, so it is carried over the reset that
    // clears everything else.
    std::memcpy(config, rec.config_path, sizeof config);
    rec = Recorder{};
    std::memcpy(rec.config_path, config, sizeof config);
    long value;
    // Numbers outside 2 to 256 are not clamped but replaced by the default: both 1 and 300 give
    // 256 MiB, or 268435456 bytes.
    rec.history_limit = uint64_t(parse_whole(std::getenv("CORVANE_REPLAY_HISTORY_MIB"), 2, 256, value) ? value : 256)
                        << 20;
    rec.segment_frames = uint32_t(parse_whole(std::getenv("CORVANE_REPLAY_SEGMENT_FRAMES"), 2, 600, value) ? value : 600);
    build_stem(name);
    rec.enabled = true;
    if (!choose_folder()) {
        std::fprintf(stderr, "[replay] no writable diagnostics folder; replay recording is off\n");
        diag_log("[replay] no writable diagnostics folder; replay recording is off");
        rec.enabled = false;
        return false;
    }
    replay_prune_folder(rec.folder, replay_folder_kept_bytes);
    char when[32];
    const std::time_t now = std::time(nullptr);
    std::tm local;
    // Without a usable clock the process id still tells sessions apart in the name.
    if (!localtime_r(&now, &local) || !std::strftime(when, sizeof when, "%Y%m%d-%H%M%S", &local))
        std::snprintf(when, sizeof when, "session");
    std::snprintf(rec.base, sizeof rec.base, "%s/%s-replay-%s-%ld", rec.folder, rec.stem, when, long(getpid()));
    rec.writer = replay_writer_create();
    if (!rec.writer || !replay_writer_start(rec.writer)) {
        replay_writer_destroy(rec.writer);
        rec.writer = nullptr;
        rec.enabled = false;
        return false;
    }
    // Hooked up only once the writer runs, so the failure returns above leave no observer behind;
    // replay_shutdown takes both off.
    cheat_write_observer = on_cheat_write;
    fds_set_disk_event_observer(on_disk_event);
    // Segment numbers start at 1, as 0 stands for none yet.
    rec.oldest = 1;
    std::printf("[replay] recording to %s-NNNNNN.cycreplay (background writer; one hour or %u MiB of checkpoints; "
                "attach every segment and sidecar)\n",
                rec.base, unsigned(rec.history_limit >> 20));
    std::fflush(stdout);
    return true;
}

void replay_set_config_path(const char* path) {
    std::snprintf(rec.config_path, sizeof rec.config_path, "%s", path ? path : "");
}

// A changed word differs from the one kept at the segment's start, so the next recorded input
// opens a new segment.
void replay_set_policy(uint32_t word) { rec.policy = word; }

void replay_record_input(const uint8_t pads[2], const uint8_t aux[4], const uint8_t latched[2]) {
    const double started = now_us();
    // Cleared before the early returns, so a frame that fails here gets no hash line either.
    rec.input_written = false;
    if (!rec.enabled || rec.stopped || !check_writer()) return;
    const uint32_t frame = machine_frame_number;
    // The segment has to be settled first, so that this frame's lines follow the checkpoint they
    // build on.
    if (const char* why = segment_reason()) {
        if (!start_segment(why, frame)) return;
    }
    // A segment started just above has cleared the flag, so one frame does not start two segments
    // this way.
    if (rec.lines_overflowed && !start_segment("settings changed", frame)) return;
    // Events gathered since the last input go in front of this frame's own lines, which keeps the
    // order in which they happened.
    if (!rec.lines.empty()) {
        if (!send(replay_append, rec.lines.data(), rec.lines.size())) return;
        rec.lines.clear();
    }
    char text[512];
    size_t used = 0;
    append_zapper_line(text, sizeof text, used, frame);
    used += size_t(std::snprintf(text + used, sizeof text - used, "E %u %08X %08X %08X %08X\n", frame, vek_ext_word(1),
                                 vek_ext_word(2), vek_ext_word(3), vek_ext_word(4)));
    used += size_t(std::snprintf(text + used, sizeof text - used, "I %u %02X %02X %02X %02X %02X %02X %02X %02X\n",
                                 frame, pads[0], pads[1], aux[0], aux[1], aux[2], aux[3], latched[0], latched[1]));
    if (!send(replay_append, text, used)) return;
    rec.input_written = true;
    rec.input_frame = frame;
    rec.begin_us += now_us() - started;
}

void replay_record_hash() {
    if (!rec.input_written || rec.stopped || !rec.segment_open) return;
    const double started = now_us();
    CpuSnapshot cpu;
    cpu_snapshot(cpu);
    char line[200];
    // Uses the frame number stored with the input, because the machine's own counter may have
    // moved on by the time this runs.
    const int n = std::snprintf(line, sizeof line, "H %u %016llX %016llX %04X %02X %02X %02X %02X %02X %llu\n",
                                rec.input_frame, static_cast<unsigned long long>(machine_memory_hash()),
                                static_cast<unsigned long long>(machine_state_hash()), cpu.pc, cpu.a, cpu.x, cpu.y,
                                cpu.s, cpu.p, static_cast<unsigned long long>(machine_cycles()));
    if (send(replay_append, line, size_t(n))) {
        // Only queued frames count towards the segment length, and only they set what the next
        // input is compared with.
        rec.frames_in_segment += 1;
        rec.expected_frame = rec.input_frame + 1;
        rec.expected_cycles = machine_cycles();
        rec.expectations_set = true;
    }
    rec.recorded_frames += 1;
    rec.hash_us += now_us() - started;
}

void replay_pause(const char* reason) {
    if (!rec.enabled || rec.stopped || rec.paused) return;
    if (rec.segment_open) send(replay_close, nullptr, 0);
    rec.segment_open = false;
    // No call is needed to resume: segment_reason sees the flag and starts a segment with a new
    // checkpoint.
    rec.paused = true;
    std::fprintf(stderr, "[replay] recording paused: %s (it resumes with a new segment afterwards)\n",
                 reason ? reason : "unsupported mode");
    ring_event(4, uint32_t(rec.segment_starts), machine_frame_number);
}

bool replay_is_recording() { return rec.segment_open && !rec.stopped && !rec.paused; }

const char* replay_segment_path() { return rec.segment_open ? rec.segment_file : ""; }

void replay_shutdown() {
    if (!rec.writer) return;
    // Observers go first, so that no event adds lines while the writer is being taken down.
    cheat_write_observer = nullptr;
    fds_set_disk_event_observer(nullptr);
    if (rec.segment_open) send(replay_close, nullptr, 0);
    rec.segment_open = false;
    // The close record is queued before this, while the statistics and the final state are read
    // after it and before the writer is destroyed.
    replay_writer_stop(rec.writer);
    // With nothing recorded the divisor is 1, so the averages print as 0 instead of dividing by
    // zero.
    const double frames = rec.recorded_frames ? double(rec.recorded_frames) : 1.0;
    const double starts = rec.segment_starts ? double(rec.segment_starts) : 1.0;
    std::printf("[replay] %llu frames in %llu segments; recording cost per frame: %.1f us total (begin %.1f, hashes "
                "%.1f; checkpoints are %.1f of begin); %llu checkpoints, mean %.2f ms, worst %.2f ms; writer queue "
                "peak %u KiB\n",
                static_cast<unsigned long long>(rec.recorded_frames), static_cast<unsigned long long>(rec.segment_starts),
                (rec.begin_us + rec.hash_us) / frames, rec.begin_us / frames, rec.hash_us / frames,
                rec.segment_ms_total * 1000.0 / frames,
                static_cast<unsigned long long>(rec.segment_starts), rec.segment_ms_total / starts,
                rec.segment_ms_worst, unsigned(rec.writer->high_water / 1024));
    std::fflush(stdout);
    const char* problem = writer_problem(rec.writer->state.load());
    // A write can fail after the last frame was checked. A recording that had already stopped has
    // given its reason, so it is not reported twice.
    if (problem && !rec.stopped) {
        std::fprintf(stderr, "[replay] %s; the last frames may be missing\n", problem);
        diag_log("[replay] %s; the last frames may be missing", problem);
    }
    replay_writer_destroy(rec.writer);
    rec.writer = nullptr;
    rec.enabled = false;
}
