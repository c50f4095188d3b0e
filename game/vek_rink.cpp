/*
 * Learns the rink's background from captured frames, keeps it in vek_rink and moves it to and from
 * disk. vek_rink_learn runs on a captured frame: it loads the file on first need, compares the
 * picture with what is known, and then either rejects the frame or stores its pixels. Every so
 * often it also saves. vek_rink_lookup reads the result back, falling on the mirrored column where
 * the asked one is unknown. A state of zero marks a pixel as unknown, whatever its colour holds.
 */
#include "game/vek_rink.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "game/vek_capture.h"
#include "game/vek_game_values.h"
#include "game/vek_logs.h"
#include "game/vek_machine.h"
#include "game/vek_settings.h"
#include "game/vek_tracking.h"
#include "records/atomic_file.h"
#include "records/input_file.h"
#include "records/output_file.h"
#include "video_audio/png_writer.h"

RinkMemory vek_rink;

namespace {

// Eight bytes without a terminator, so they are compared and copied by length, not as a string.
constexpr char magic[8] = {'V', 'E', 'K', 'R', 'I', 'N', 'K', '2'};
constexpr size_t states_size = size_t(rink_saved_rows) * rink_columns;
constexpr size_t colours_size = states_size * 4;
// The file is the magic, then one state byte per saved pixel, then four colour bytes per pixel in
// the machine's own byte order: 8 + 327680 + 1310720 = 1638408.
constexpr size_t file_size = sizeof magic + states_size + colours_size;
static_assert(file_size == 1638408);
// Columns w and 831 - w mirror each other, such as 100 and 731. Columns above 831 have no partner,
// as theirs would be negative.
constexpr int mirror_sum = 831;

// A variable that is set but empty counts as unset. An empty result tells callers there is nowhere
// to keep the file.
std::string data_directory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/VekPlinth";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/VekPlinth";
    return {};
}

void make_directories(const std::string& path) {
    // Starts past the leading slash and creates one level at a time: "/a/b" makes "/a", then
    // "/a/b" once no slash is left. The results of mkdir are ignored because a level that already
    // exists also reports an error.
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0755);
        if (slash == std::string::npos) break;
    }
}

// The colours can stay, since they are read only where the state is not zero.
void clear_states() { std::memset(vek_rink.state, 0, sizeof vek_rink.state); }

bool env_on(const char* name) { return std::getenv(name) != nullptr; }

// The variable is read once, on the first call; changing it later in the run has no effect.
bool dump_wanted() {
    static const bool wanted = [] {
        const char* value = std::getenv("VEK_RINK_DUMP");
        return value && value[0] == '1';
    }();
    return wanted;
}

// Writes into the current directory, with unknown pixels in magenta so that gaps stand out.
void write_dump() {
    std::vector<uint32_t> pixels(size_t(rink_rows) * rink_columns);
    for (int y = 0; y < rink_rows; ++y)
        for (int x = 0; x < rink_columns; ++x)
            pixels[size_t(y) * rink_columns + x] = vek_rink.state[y][x] ? vek_rink.colour[y][x] : 0xFFFF00FFu;
    png_write_file("rink_memory.png", pixels.data(), rink_columns, rink_rows);
}

// The playfield fills the picture and the camera is within the rink.
bool qualifies(const GameValues& v) {
    const VekFrameState& s = vek_state;
    // 768 is the last camera column at which a picture 256 wide still fits the 1024 columns.
    return v.valid && s.top == 0 && s.bottom == 240 && v.camera_x <= 768 && v.camera_y <= 63;
}

// Reads the low nine bits as a signed number from -256 to 255: 496 becomes -16, and 5 stays 5.
int signed9(int value) { return (value & 0x100) ? (value & 0x1FF) - 512 : value & 0x1FF; }

}  // namespace

std::string vek_rink_path() {
    const std::string dir = data_directory();
    return dir.empty() ? dir : dir + "/rink.bin";
}

void vek_rink_load() {
    // Set before anything can fail, so a missing or bad file is tried once and not again on every
    // frame.
    vek_rink.loaded = true;
    const std::string path = vek_rink_path();
    if (path.empty()) return;
    // Without blocking and as a regular file only: a FIFO or a device at
    // the path is no rink memory and must not stall the start.
    InputProblem problem;
    FILE* file = input_open(path.c_str(), file_size, problem);
    if (!file) return;
    char head[8];
    std::vector<uint8_t> states(states_size);
    std::vector<uint32_t> colours(states_size);
    const bool complete = std::fread(head, 1, 8, file) == 8 && std::memcmp(head, magic, 8) == 0 &&
                          std::fread(states.data(), 1, states_size, file) == states_size &&
                          std::fread(colours.data(), 4, states_size, file) == states_size;
    std::fclose(file);
    // Once a file has been opened, the memory starts empty, including the rows above the saved
    // ones. An incomplete file therefore leaves nothing learned.
    clear_states();
    if (!complete) return;
    for (size_t i = 0; i < states_size; ++i) {
        const int y = int(i / rink_columns), x = int(i % rink_columns);
        // A state the file should not hold is read as empty.
        vek_rink.state[y][x] = states[i] <= rink_opaque ? states[i] : uint8_t(rink_empty);
        vek_rink.colour[y][x] = colours[i];
    }
    std::fprintf(stderr, "[vek wide] rink memory loaded from %s\n", path.c_str());
}

bool vek_rink_save() {
    const std::string dir = data_directory();
    if (dir.empty() || dir.size() > 511) return false;
    make_directories(dir);
    std::vector<uint8_t> bytes(file_size);
    std::memcpy(bytes.data(), magic, 8);
    // The array is stored row by row, so its first states_size bytes are exactly the saved rows;
    // the colours work the same way.
    std::memcpy(bytes.data() + 8, vek_rink.state, states_size);
    std::memcpy(bytes.data() + 8 + states_size, vek_rink.colour, colours_size);
    // Only over an earlier rink memory: whatever else a link there names
    // stays as it is.
    static const FileKind rink_kind = {"the rink memory", magic, sizeof magic - 1, 0};
    const std::string path = dir + "/rink.bin";
    char error[600];
    // The check gets seven magic bytes, without the closing '2', whereas loading compares all
    // eight.
    if (!file_may_replace(path.c_str(), rink_kind, error, sizeof error)) {
        std::fprintf(stderr, "[vek wide] %s\n", error);
        return false;
    }
    return atomic_write_file(path.c_str(), bytes.data(), bytes.size());
}

void vek_rink_save_pending() {
    if (vek_rink.pending <= 0) return;
    vek_rink_save();
    vek_rink.pending = 0;
}

// With loaded cleared, the next learning or scene build that needs the rink reads the file again.
// Unsaved pixels are lost, so vek_rink_save_pending has to come first.
void vek_rink_clear() {
    clear_states();
    vek_rink.loaded = false;
    vek_rink.pending = 0;
}

bool vek_rink_lookup(int row, int column, uint8_t* state, uint32_t* colour) {
    if (row < 0 || row >= rink_rows) return false;
    // The asked column wins over its mirror. Column -20 lies outside but its mirror 851 does not,
    // so it can still be answered. The outputs are untouched when false is returned.
    for (const int w : {column, mirror_sum - column}) {
        if (w < 0 || w >= rink_columns || !vek_rink.state[row][w]) continue;
        *state = vek_rink.state[row][w];
        *colour = vek_rink.colour[row][w];
        return true;
    }
    return false;
}

void vek_rink_learn() {
    const GameValues& v = vek_values.current;
    const FrameCapture& c = vek_capture;
    if (vek_active.wide <= 0 || !v.valid || v.state != 5) return;
    if (!vek_rink.has_snapshot) {
        if (!v.valid) return;
        // The palette snapshot also accepts mode 13, while learning below is limited to modes 5 to
        // 8.
        const bool rink_mode = (v.mode >= 5 && v.mode <= 8) || v.mode == 13;
        if (v.mode >= 2 && v.mode <= 14 && qualifies(v) && rink_mode) {
            std::memcpy(vek_rink.snapshot, c.palette, sizeof vek_rink.snapshot);
            vek_rink.has_snapshot = true;
        }
    }
    if (v.mode < 5 || v.mode > 8 || !qualifies(v)) return;
    if (!vek_rink.loaded) vek_rink_load();

    // The world position of each picture pixel that is compared and learned.
    long compared = 0, differing = 0;
    auto for_each_pixel = [&](auto&& visit) {
        for (int line = 8; line <= 231; ++line) {
            const int row = c.scroll_y[line];
            if (row > 479) continue;
            // The scroll wraps at 512 but the rink is 1024 wide, so the camera decides which half
            // is meant. With camera 600 and scroll 90, the difference -510 wraps to 2 and the
            // origin is 602.
            const int origin = v.camera_x + signed9(c.scroll_x[line] - v.camera_x);
            for (int x = 8; x < vek_width; ++x) {
                const int world = origin + x;
                if (world >= 0 && world < rink_columns) visit(line, x, row, world);
            }
        }
    };
    for_each_pixel([&](int line, int x, int row, int world) {
        if (!vek_rink.state[row][world]) return;
        ++compared;
        // Only the colour bits are compared; stored pixels have their alpha forced to 0xFF.
        differing += ((vek_rink.colour[row][world] ^ c.background[line * vek_width + x]) & 0xFFFFFF) != 0;
    });
    if (env_on("VEK_RINK_CHECK_LOG") && vek_state.frame % 120 == 0)
        std::fprintf(stderr, "[rink check] %ld cam %d known %ld differ %ld\n", long(vek_state.frame), v.camera_x,
                     compared, differing);
    // A different arena or a fade: learning it would spoil the memory.
    if (compared >= 4000 && 4 * differing >= compared) {
        if (vek_logs.flicker) {
            std::fprintf(vek_logs.flicker, "%ld rink NOT learned: %ld of %ld known pixels differ (mode %d)\n",
                         long(vek_state.frame), differing, compared, v.mode);
            std::fflush(vek_logs.flicker);
        }
        return;
    }
    // A second pass, because storing during the comparison would have altered the memory before
    // the verdict.
    for_each_pixel([&](int line, int x, int row, int world) {
        const int at = line * vek_width + x;
        // Must come before the state is written. Rows from 320 on are learned but not counted, as
        // they are not saved.
        if (row < rink_saved_rows && !vek_rink.state[row][world]) ++vek_rink.pending;
        vek_rink.state[row][world] = c.opaque[at] ? rink_opaque : rink_backdrop;
        vek_rink.colour[row][world] = c.background[at] | 0xFF000000u;
    });
    // Reached only by frames that were learned, so a multiple of 600 that was rejected passes
    // without a save.
    if (vek_rink.pending > 0 && vek_state.frame % 600 == 0) {
        if (env_on("VEK_RINK_SAVE_LOG"))
            std::fprintf(stderr, "[vek wide] frame %ld: saving the rink (%ld new pixels)\n", long(vek_state.frame),
                         vek_rink.pending);
        vek_rink_save();
        vek_rink.pending = 0;
    }
    if (dump_wanted() && vek_state.frame % 600 == 0) write_dump();
}
