/*
 * Formats one line of text per presented frame from its tick counts and appends the marks of
 * in-between pictures to it. Each writer asks detail_log for the shared handle and does nothing
 * when that is null. The formatter takes the tick frequency as an argument and touches no file, so
 * it also works on made-up times. A line starts with its newline instead of ending with it, which
 * is what lets later marks land on the frame written before them.
 */
#include "window/pacing_detail_log.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

#include "records/output_file.h"

namespace {

FILE* detail_log() {
    static FILE* const file = output_open_env_log("CYC_PACING_LOG");
    return file;
}

}  // namespace

double pacing_ms_between(uint64_t from, uint64_t to, uint64_t frequency) {
    // The unsigned difference wraps when to is earlier, and the signed cast turns it back into a
    // small negative number: from 1000 to 900 at 1000000 ticks a second gives -0.1.
    return double(int64_t(to - from)) * 1000.0 / double(frequency);
}

size_t pacing_frame_text(char* out, size_t capacity, long frame, const FramePacingTimes& t, uint64_t frequency) {
    const auto ms = [frequency](uint64_t from, uint64_t to) { return pacing_ms_between(from, to, frequency); };
    int n = std::snprintf(out, capacity,
                          "\n%ld frame: work %.2f present %.2f vsync %d (late %.2f emu+ib %.2f extras %.2f draw+hold "
                          "%.2f) |",
                          frame, ms(t.deadline, t.present_start), ms(t.present_start, t.present_end), t.vsync ? 1 : 0,
                          ms(t.deadline, t.emulation_start), ms(t.emulation_start, t.emulation_end),
                          ms(t.emulation_end, t.post_frame_end), ms(t.post_frame_end, t.present_start));
    // snprintf returns the length it wanted to write, so after a cut-off first part out + n would
    // point past the buffer.
    if (n >= 0 && size_t(n) < capacity && t.thread_ran)
        n += std::snprintf(out + n, capacity - size_t(n), " thread start %+.2f run %.2f",
                           ms(t.emulation_start, t.thread_start), ms(t.thread_start, t.thread_end));
    // Reports only what the buffer holds, without the terminator; capacity must be at least 1.
    return n < 0 ? 0 : size_t(n) < capacity ? size_t(n) : capacity - 1;
}

void pacing_detail_frame(long frame, const FramePacingTimes& times) {
    FILE* file = detail_log();
    if (!file) return;
    char text[256];
    const size_t length = pacing_frame_text(text, sizeof text, frame, times, SDL_GetPerformanceFrequency());
    std::fwrite(text, 1, length, file);
    // The marks have no flush of their own and can wait in the buffer until the next frame's line.
    std::fflush(file);
}

void pacing_detail_later(uint64_t index) {
    if (FILE* file = detail_log()) std::fprintf(file, " [%llu later]", static_cast<unsigned long long>(index));
}

void pacing_detail_dropped(uint64_t index) {
    if (FILE* file = detail_log()) std::fprintf(file, " [%llu dropped]", static_cast<unsigned long long>(index));
}

void pacing_detail_shown(uint64_t index, double at_ms, double shown_ms, bool from_layers) {
    if (FILE* file = detail_log())
        std::fprintf(file, " [%llu at %+.2f shown %+.2f%s]", static_cast<unsigned long long>(index), at_ms, shown_ms,
                     from_layers ? " gpu" : "");
}
