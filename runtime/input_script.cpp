/*
 * Parses a text script into an array of timed controller steps and replays it against per-port
 * state. Loading sends cheats and disk commands straight to their own schedulers and keeps the
 * rest as steps in file order. The headless and window feeds advance one shared index over that
 * array, so a step is applied once, by whichever feed reaches it first. Frames should be asked for
 * in rising order, since nothing rewinds short of loading again.
 */
#include "runtime/input_script.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "records/input_file.h"
#include "runtime/cheats.h"
#include "runtime/disk_control.h"

namespace {

// Tied to is_port_digit and to the four-entry arrays of InputScriptFrame, so it cannot change
// alone.
constexpr int script_ports = 4;
constexpr size_t line_capacity = 256;  // up to 255 characters per line

struct ButtonWord {
    const char* word;
    uint8_t mask;
};
constexpr ButtonWord button_words[] = {
    {"A", 0x80}, {"B", 0x40}, {"SELECT", 0x20}, {"START", 0x10},
    {"UP", 0x08}, {"DOWN", 0x04}, {"LEFT", 0x02}, {"RIGHT", 0x01},
};
constexpr const char* cheat_words[] = {"POKE", "HOLD", "HOLD_MAX", "HOLD_MIN", "UNHOLD"};

// While latch is set, latched covers pad, but pad keeps taking steps underneath, so a release
// uncovers the newest pad byte. ext_word_set tells a word set to 0 from one the script has not
// touched.
struct PortState {
    uint8_t pad;
    uint8_t latched;
    uint8_t latch;
    uint8_t ext_word_set;
    uint32_t ext_word;
};

InputStep* steps;
size_t step_count;
size_t step_capacity;
// Index of the first step not yet applied; moves only forward until reset_script.
size_t read_index;
PortState ports[script_ports];
bool loaded;
bool window_feed;

bool append_step(const InputStep& step) {
    if (step_count == step_capacity) {
        const size_t capacity = step_capacity ? step_capacity * 2 : 64;
        // On failure steps still owns the old block, which reset_script can free.
        void* grown = std::realloc(steps, capacity * sizeof(InputStep));
        if (!grown) return false;
        steps = static_cast<InputStep*>(grown);
        step_capacity = capacity;
    }
    steps[step_count++] = step;
    return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool at_line_end(char c) { return c == 0 || c == '\n' || c == '\r'; }
bool is_port_digit(char c) { return c >= '1' && c <= '4'; }

// Tokens separated by blanks and '+', up to the line end.
template <typename Each>
void for_each_token(const char* text, Each each) {
    const char* p = text;
    while (!at_line_end(*p)) {
        while (is_blank(*p) || *p == '+') ++p;
        const char* start = p;
        while (!at_line_end(*p) && !is_blank(*p) && *p != '+') ++p;
        if (p > start) each(start, size_t(p - start));
    }
}

// The token is a slice of the line without a terminator, hence the length test: "SEL" does not
// match SELECT, "select" does.
bool token_is(const char* token, size_t length, const char* word) {
    return std::strlen(word) == length && strncasecmp(token, word, length) == 0;
}

constexpr ButtonWord ext_words[] = {{"L", 1}, {"R", 2}};

// The bits of the named words; false when a token is none of them.
template <size_t count>
bool read_words(const char* value, const ButtonWord (&words)[count], uint32_t& bits) {
    // An unknown token makes the result false, though the walk goes on to the line end. An empty
    // value has no tokens and gives true with bits unchanged. "A+B" gives 0x80 | 0x40 = 0xC0, and
    // a repeated word changes nothing.
    bool known = true;
    for_each_token(value, [&](const char* token, size_t length) {
        bool found = false;
        for (const ButtonWord& word : words) {
            if (token_is(token, length, word.word)) {
                bits |= word.mask;
                found = true;
            }
        }
        known = known && found;
    });
    return known;
}

bool only_blanks(const char* text) {
    while (is_blank(*text)) ++text;
    return at_line_end(*text);
}

// The controller step of a command (everything that is neither a cheat nor
// a disk command); false when it names something no controller has.
bool controller_step(int64_t frame, const char* command, InputStep& step) {
    // A zeroed step is a pad step for port 1, so a command without a prefix needs no branch below.
    step = {};
    step.frame = frame;
    const char* value = command;
    const char c = char(std::toupper(static_cast<unsigned char>(command[0])));
    // Each test reads a character only after the one before it matched, so a short command is not
    // read past its terminator. "L2:A" latches port index 1 with 0x80; "LEFT" fails the digit test
    // and is read as a button.
    if (c == 'X' && is_port_digit(command[1]) && command[2] == ':') {
        step.kind = input_set_ext_word;
        step.port = uint8_t(command[1] - '1');
        value = command + 3;
    } else if (is_port_digit(command[0]) && command[1] == ':') {
        step.kind = input_set_pad;
        step.port = uint8_t(command[0] - '1');
        value = command + 2;
    } else if (c == 'L' && is_port_digit(command[1]) && command[2] == ':') {
        step.kind = command[3] == '=' ? input_release : input_latch;
        step.port = uint8_t(command[1] - '1');
        value = command + (step.kind == input_release ? 4 : 3);
    }
    // "-" means nothing held: the step keeps its zero buttons or word and still takes effect when
    // due.
    if (value[0] == '-') return only_blanks(value + 1);
    if (step.kind == input_release) return only_blanks(value);
    uint32_t bits = 0;
    if (step.kind == input_set_ext_word) {
        if (!read_words(value, ext_words, bits)) return false;
        step.ext_word = bits;
        return true;
    }
    if (!read_words(value, button_words, bits)) return false;
    step.buttons = uint8_t(bits);
    return true;
}

bool is_cheat_word(const char* command) {
    size_t length = 0;
    while (std::isalpha(static_cast<unsigned char>(command[length])) || command[length] == '_') ++length;
    for (const char* word : cheat_words)
        if (token_is(command, length, word)) return true;
    return false;
}

// Reads one line of at most 255 characters; the rest of a longer line is
// passed over rather than read as a line of its own.
bool read_line(FILE* file, char* line) {
    if (!std::fgets(line, int(line_capacity), file)) return false;
    const size_t length = std::strlen(line);
    // A full buffer without a newline means the line has more to drain, if only its newline.
    if (length == line_capacity - 1 && line[length - 1] != '\n')
        for (int c; (c = std::fgetc(file)) != EOF && c != '\n';) {
        }
    return true;
}

// window_feed is left alone, so the feed may be enabled before or after a load.
void reset_script() {
    std::free(steps);
    steps = nullptr;
    step_count = step_capacity = read_index = 0;
    std::memset(ports, 0, sizeof ports);
    loaded = false;
}

// Applies every due step; the latch kinds only when latches count.
void apply_due_steps(int64_t frame, bool with_latches) {
    // The walk stops at the first step not yet due, so file order outranks frame numbers: with
    // steps for frames 10 and 5 in that order, the second waits until frame 10. Latch steps are
    // consumed even when they have no effect.
    for (; read_index < step_count && steps[read_index].frame <= frame; ++read_index) {
        const InputStep& step = steps[read_index];
        PortState& port = ports[step.port];
        switch (step.kind) {
        case input_set_pad: port.pad = step.buttons; break;
        case input_latch:
            if (with_latches) {
                port.latch = 1;
                port.latched = step.buttons;
            }
            break;
        case input_release:
            if (with_latches) {
                port.latch = 0;
                port.latched = 0;
            }
            break;
        default:
            port.ext_word = step.ext_word;
            port.ext_word_set = 1;
            break;
        }
    }
}

// "DISK_<action> [side]" goes to the scheduled disk events.
bool add_disk_command(long long frame, const char* command) {
    char action[32] = "";
    char side[32] = "";
    // The width 31 leaves room for the terminator. One word is enough; side then stays empty.
    if (std::sscanf(command, "%31s %31s", action, side) < 1) return false;
    return disk_event_add(frame, action, side);
}

}  // namespace

bool input_script_load(const char* path) {
    reset_script();
    InputProblem problem;
    FILE* file = input_open(path, script_file_cap, problem);
    if (!file) {
        if (problem.missing) std::fprintf(stderr, "cannot read %s\n", path);
        else std::fprintf(stderr, "cannot read %s: %s\n", path, problem.reason);
        return false;
    }
    int cheat_commands = 0;
    char line[line_capacity];
    // A line that is not a step is refused with its number: counted as one
    // (or passed over) it would let a mistyped script run as something else.
    auto refuse = [&](int number, const char* why) {
        std::fprintf(stderr, "%s:%d: %s: %.*s\n", path, number, why, int(std::strcspn(line, "\r\n")), line);
        std::fclose(file);
        return false;
    };
    for (int number = 1; read_line(file, line); ++number) {
        const char* p = line;
        while (is_blank(*p)) ++p;
        if (*p == 0 || *p == '#' || *p == '\r' || *p == '\n') continue;
        // strtoll would accept a sign, so this test is what keeps negative frames out.
        if (!std::isdigit(static_cast<unsigned char>(*p))) return refuse(number, "not a frame number");
        char* after_number = nullptr;
        // strtoll sets errno on overflow but does not clear it on success.
        errno = 0;
        const long long frame = std::strtoll(p, &after_number, 10);
        if (errno == ERANGE) return refuse(number, "frame number out of range");
        const char* command = after_number;
        // Refuses "12A", where the number ends without a blank. A bare "12" passes and releases
        // every button of port 1's pad byte.
        if (!is_blank(*command) && !at_line_end(*command)) return refuse(number, "not a frame number");
        while (is_blank(*command)) ++command;

        // Cheats and disk commands must be picked out before controller_step, which would refuse
        // their words. Cheat words match in either case, "DISK_" only in capitals.
        if (is_cheat_word(command)) {
            CheatCommand cheat;
            // cheat_schedule gets no message buffer, so this preset covers its failure.
            char message[96] = "out of memory";
            if (!cheat_parse(command, cheat, message, sizeof message) || !cheat_schedule(frame, cheat)) {
                std::fprintf(stderr, "%s: %s: %s", path, message, command);
                std::fclose(file);
                return false;
            }
            cheat_commands += 1;
            continue;
        }
        if (std::strncmp(command, "DISK_", 5) == 0) {
            if (!add_disk_command(frame, command)) {
                std::fprintf(stderr, "%s: bad disk command: %s", path, command);
                std::fclose(file);
                return false;
            }
            continue;
        }
        InputStep step;
        if (!controller_step(frame, command, step)) return refuse(number, "not a controller step");
        if (!append_step(step)) {
            std::fprintf(stderr, "%s: out of memory\n", path);
            std::fclose(file);
            return false;
        }
    }
    std::fclose(file);
    // The disk events count those the command line scheduled too.
    std::printf("input: %d steps, %d disk events, %d cheat commands from %s\n", int(step_count),
                int(disk_event_count()), cheat_commands, path);
    // Reached only when the whole file was accepted; the refusals above leave the false from
    // reset_script.
    loaded = true;
    return true;
}

bool input_script_loaded() { return loaded; }

void input_script_step(int64_t frame, InputScriptFrame& out) {
    apply_due_steps(frame, true);
    for (int i = 0; i < script_ports; ++i) {
        // With pad 0x40 and a latch of 0x80, game_pads gets 0x80 while pads below still carries
        // 0x40.
        out.game_pads[i] = ports[i].latch ? ports[i].latched : ports[i].pad;
        out.ext_words[i] = ports[i].ext_word;
    }
    out.pads[0] = ports[0].pad;
    out.pads[1] = ports[1].pad;
}

void input_script_enable_window_feed() { window_feed = true; }

bool cli_input_script_step(int64_t frame, uint8_t* out, int count) {
    // With the feed off no step is consumed. With it on, due steps are applied even when out is
    // null.
    if (!window_feed) return false;
    apply_due_steps(frame, false);
    for (int i = 0; out && i < count && i < script_ports; ++i) out[i] = ports[i].pad;
    return true;
}

void cli_input_script_ext_words(uint32_t* words, int count) {
    // Gives the state left by the last applied steps, so call it after cli_input_script_step for
    // the same frame. A word the script set to 0 still replaces the caller's.
    for (int i = 0; words && i < count && i < script_ports; ++i)
        if (ports[i].ext_word_set) words[i] = ports[i].ext_word;
}
