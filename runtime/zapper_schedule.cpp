/*
 * Reads a script of timed Zapper states into a list, line by line. The loader opens the file and
 * fetches bounded lines, and parse_line checks each one against the last step already in the list
 * before adding its own. The first bad line ends the load with a message, and steps read before it
 * stay in the caller's vector.
 */
#include "runtime/zapper_schedule.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "records/input_file.h"

namespace {

constexpr size_t zapper_line_limit = 255;

// False for a line that breaks the form; true with nothing added for an
// empty or comment line.
bool parse_line(char* line, std::vector<ZapperStep>& steps) {
    // Cuts the comment off in the caller's buffer, so the line must be writable.
    if (char* hash = std::strchr(line, '#')) *hash = '\0';
    while (*line == ' ' || *line == '\t') ++line;
    if (*line == '\0' || *line == '\n' || *line == '\r') return true;
    long frame = 0;
    int x = 0, y = 0, trigger = 0;
    char extra = 0;
    // The last conversion catches anything after the fourth field: "10 5 5 1 x" yields 5 and is
    // refused, while a trailing line end is skipped as white space.
    if (std::sscanf(line, "%ld %d %d %d %c", &frame, &x, &y, &trigger, &extra) != 4) return false;
    if (frame < 0 || (trigger != 0 && trigger != 1)) return false;
    // Equal frames are allowed; only a step back is refused.
    if (!steps.empty() && frame < steps.back().frame) return false;
    try {
        steps.push_back({frame, x, y, trigger});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

bool zapper_schedule_load(const char* path, std::vector<ZapperStep>& out) {
    InputProblem problem;
    FILE* file = input_open(path, script_file_cap, problem);
    if (!file) {
        if (problem.missing) std::fprintf(stderr, "cannot read Zapper input %s\n", path);
        else std::fprintf(stderr, "cannot read Zapper input %s: %s\n", path, problem.reason);
        return false;
    }
    std::string line;
    bool ok = true;
    // A read that gives neither a line nor the end also counts as a failure.
    for (LineRead read; ok && (read = input_read_line(file, line, zapper_line_limit)) != LineRead::end;)
        ok = read == LineRead::line && parse_line(line.data(), out);
    std::fclose(file);
    if (!ok) std::fprintf(stderr, "%s: Zapper input is ordered lines of FRAME X Y TRIGGER(0|1)\n", path);
    return ok;
}
