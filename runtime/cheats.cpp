/*
 * Parses cheat commands from text, queues them by frame and writes their values into RAM. A
 * command made by cheat_parse goes to cheat_schedule, or to cheat_apply_now to take effect at
 * once. cheat_run_frame executes what is due and then applies the hold list, so a hold writes only
 * when a frame is run. cheat_skip_to passes over frames, keeping just the changes to the hold
 * list. The holds and the schedule are shared state, and cheat_clear_schedule empties both.
 */
#include "runtime/cheats.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "records/evring.h"
#include "runtime/mod_api.h"

// Called after each successful write with the address and the new byte; may be null.
CheatWriteObserver cheat_write_observer;

namespace {

struct KeywordRow {
    const char* word;
    CheatKind kind;
};
constexpr KeywordRow keyword_table[] = {
    {"POKE", cheat_poke}, {"HOLD_MAX", cheat_hold_max}, {"HOLD_MIN", cheat_hold_min},
    {"HOLD", cheat_hold}, {"UNHOLD", cheat_unhold},
};

struct OperatorRow {
    const char* text;
    CheatOp op;
};
// Two-character forms first, so "<=" is not read as "<".
constexpr OperatorRow operator_table[] = {
    {"==", cheat_op_eq}, {"!=", cheat_op_ne}, {"<=", cheat_op_le}, {">=", cheat_op_ge},
    {"<", cheat_op_lt},  {">", cheat_op_gt},  {"&", cheat_op_and}, {"!&", cheat_op_and_not},
};
// Listing texts, in op order.
constexpr const char* operator_texts[] = {"==", "!=", "<", "<=", ">", ">=", "&", "!&"};
// Indexed by kind, so the words must follow the order of the CheatKind values.
constexpr const char* kind_words[] = {"poke", "hold", "hold_max", "hold_min"};

struct ScheduledCheat {
    int64_t frame;
    CheatCommand command;
};

// No two holds cover the same address, because execute_on_hold_list cuts a new hold's range out of
// the old ones first.
CheatCommand holds[cheat_hold_capacity];
int hold_total;

ScheduledCheat* schedule;
size_t schedule_size;
size_t schedule_capacity;
// Entries before the cursor have been executed or skipped; they stay in the array until
// cheat_clear_schedule.
size_t schedule_cursor;
bool schedule_unsorted;  // commands after the cursor await sort_pending_schedule

bool fail(char* error, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool fail(char* error, size_t capacity, const char* format, ...) {
    // The false result lets a parser report and leave in one return statement. A null or
    // zero-sized buffer just drops the message.
    if (error && capacity) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(error, capacity, format, args);
        va_end(args);
    }
    return false;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
const char* skip_blanks(const char* p) {
    while (is_blank(*p)) ++p;
    return p;
}

// A word of exactly the letters of `word`, ignoring case, not followed by
// another letter.
bool next_word_is(const char* p, const char* word) {
    const size_t length = std::strlen(word);
    // The terminator matches no letter, so a short text ends the loop in time. Only the text is
    // converted, so word must be given in capitals.
    for (size_t i = 0; i < length; ++i)
        if (std::toupper(static_cast<unsigned char>(p[i])) != word[i]) return false;
    return !std::isalpha(static_cast<unsigned char>(p[length]));
}

// An optional "$" or "0x" prefix, then at least one hexadecimal digit; the
// whole number must not exceed limit.
bool read_hex(const char*& p, uint32_t limit, uint32_t& out) {
    // p moves only on success; a failed read leaves it at the start of the number.
    const char* q = p;
    if (*q == '$') ++q;
    else if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) q += 2;
    if (!std::isxdigit(static_cast<unsigned char>(*q))) return false;
    uint32_t value = 0;
    bool too_large = false;
    for (; std::isxdigit(static_cast<unsigned char>(*q)); ++q) {
        const char c = char(std::tolower(static_cast<unsigned char>(*q)));
        value = value * 16 + uint32_t(c <= '9' ? c - '0' : c - 'a' + 10);
        if (value > limit) too_large = true;
        // With limit 0xFF, "1FF" goes 1, 0x1F, then past the limit to 0x100. Each further digit is
        // set back to 0x100, so the value cannot wrap round to a small, accepted one.
        if (too_large) value = limit + 1;  // saturate: long digit runs stay refused
    }
    if (too_large) return false;
    p = q;
    out = value;
    return true;
}

// A '#' ends the command, so a note may follow it on the same line.
bool at_command_end(const char* p) { return *p == 0 || *p == '\n' || *p == '\r' || *p == '#'; }

// Both ends must lie in the same area: $1F00-$6100 is refused, since last is above $1FFF and first
// is below $6000. Expects first <= last.
bool is_ram_range(uint32_t first, uint32_t last) { return last <= 0x1FFF || (first >= 0x6000 && last <= 0xDFFF); }

bool condition_true(const CheatCommand& command) {
    uint8_t v;
    // An address that cannot be peeked makes the condition false, even for !=. The op check leaves
    // only cheat_op_and_not to the default case.
    if (!cyc_peek_checked(command.if_addr, v) || command.op > cheat_op_and_not) return false;
    const uint8_t b = command.if_value;
    switch (command.op) {
    case cheat_op_eq: return v == b;
    case cheat_op_ne: return v != b;
    case cheat_op_lt: return v < b;
    case cheat_op_le: return v <= b;
    case cheat_op_gt: return v > b;
    case cheat_op_ge: return v >= b;
    case cheat_op_and: return (v & b) != 0;
    default: return (v & b) == 0;
    }
}

void apply_to_range(const CheatCommand& command) {
    // The counter is wider than an address: 16 bits would wrap after $FFFF and never get past a
    // last of $FFFF.
    for (uint32_t address = command.first; address <= command.last; ++address) {
        uint8_t current;
        if (!cyc_peek_checked(uint16_t(address), current)) continue;
        bool write;
        switch (command.kind) {
        // With value 09, hold_max lowers 0C to 09 and leaves 05 alone; hold_min raises 05 and
        // leaves 0C. A byte that already fits is not written, so it is neither recorded nor
        // observed.
        case cheat_hold_max: write = current > command.value; break;
        case cheat_hold_min: write = current < command.value; break;
        default: write = current != command.value; break;
        }
        if (!write || !cyc_poke_ram(uint16_t(address), command.value)) continue;
        // The old byte sits in bits 8-15 and the new one in bits 0-7, below the kind: 05 changed
        // to 09 gives 0509 in the low half.
        evring_record(ring_cheat, uint16_t(address), command.kind << 16 | uint32_t(current) << 8 | command.value);
        if (cheat_write_observer) cheat_write_observer(uint16_t(address), command.value);
    }
}

bool outside(const CheatCommand& hold, uint32_t first, uint32_t last) { return hold.last < first || hold.first > last; }

// Cuts [first, last] out of every hold, keeping the order. Holds entirely
// outside always stay; the parts left of a split hold are dropped when they
// would push the list past its capacity.
void cut_range(uint32_t first, uint32_t last) {
    // Built aside because one hold can become two: cutting $10-$1F from $00-$2F leaves $00-$0F and
    // $20-$2F.
    CheatCommand kept[cheat_hold_capacity];
    int kept_total = 0;
    int outside_after = 0;
    // Counts the untouched holds still to come, so that a slot stays reserved for each of them.
    for (int i = 0; i < hold_total; ++i) outside_after += outside(holds[i], first, last);
    auto keep_part = [&](CheatCommand part) {
        // A part is taken only if a slot remains beyond the reserved ones, which is why the
        // untouched holds below can be stored without a check.
        if (kept_total + outside_after < cheat_hold_capacity) kept[kept_total++] = part;
    };
    for (int i = 0; i < hold_total; ++i) {
        const CheatCommand& hold = holds[i];
        if (outside(hold, first, last)) {
            outside_after -= 1;
            kept[kept_total++] = hold;
            continue;
        }
        if (hold.first < first) {
            CheatCommand part = hold;
            // Cannot go below zero, since hold.first < first; likewise last + 1 below cannot pass
            // hold.last.
            part.last = uint16_t(first - 1);
            keep_part(part);
        }
        if (hold.last > last) {
            CheatCommand part = hold;
            part.first = uint16_t(last + 1);
            keep_part(part);
        }
    }
    std::memcpy(holds, kept, sizeof(CheatCommand) * size_t(kept_total));
    hold_total = kept_total;
}

// The hold-list part of executing a command; false for a POKE.
bool execute_on_hold_list(const CheatCommand& command) {
    switch (command.kind) {
    case cheat_unhold: cut_range(command.first, command.last); return true;
    case cheat_unhold_all: hold_total = 0; return true;
    case cheat_hold:
    case cheat_hold_max:
    case cheat_hold_min:
        // The newest hold wins over its range and goes to the end of the list.
        cut_range(command.first, command.last);
        if (hold_total == cheat_hold_capacity)
            std::fprintf(stderr, "cheat: more than %d holds; $%04X ignored\n", cheat_hold_capacity, command.first);
        else
            holds[hold_total++] = command;
        return true;
    default: return false;
    }
}

void execute(const CheatCommand& command) {
    if (execute_on_hold_list(command)) return;
    // A POKE's condition is tested once, here. A hold is listed whatever its condition says now,
    // and cheat_run_frame tests it on each frame.
    if (!command.has_if || condition_true(command)) apply_to_range(command);
}

}  // namespace

bool cheat_parse(const char* text, CheatCommand& out, char* error, size_t capacity) {
    // Filled locally, so out is unchanged when parsing fails.
    CheatCommand command = {};
    const char* p = skip_blanks(text ? text : "");
    const char* word = p;
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') ++p;
    const size_t word_length = size_t(p - word);
    bool known = false;
    for (const KeywordRow& row : keyword_table) {
        // Comparing the lengths first keeps HOLD from matching the start of HOLD_MAX, so row order
        // does not matter.
        if (std::strlen(row.word) != word_length || strncasecmp(row.word, word, word_length) != 0) continue;
        command.kind = row.kind;
        known = true;
        break;
    }
    if (!known) return fail(error, capacity, "unknown cheat command");
    p = skip_blanks(p);

    if (command.kind == cheat_unhold && next_word_is(p, "ALL")) {
        command.kind = cheat_unhold_all;
        command.first = 0x0000;
        command.last = 0xFFFF;
        p = skip_blanks(p + 3);
        if (!at_command_end(p)) return fail(error, capacity, "cheat: trailing text");
        out = command;
        return true;
    }

    uint32_t first, last;
    if (!read_hex(p, 0xFFFF, first)) return fail(error, capacity, "cheat: bad address");
    last = first;
    // The '-' must follow the first address without a blank; the second address may have its own
    // "$" or "0x".
    if (*p == '-') {
        ++p;
        if (!read_hex(p, 0xFFFF, last)) return fail(error, capacity, "cheat: bad address");
        if (last < first) return fail(error, capacity, "cheat: bad address range");
    }
    // Applies to UNHOLD ranges too; only UNHOLD ALL, handled above, spans every address.
    if (!is_ram_range(first, last))
        return fail(error, capacity, "cheat: $%04lX-$%04lX is not RAM ($0000-$1FFF, $6000-$DFFF)",
                    static_cast<unsigned long>(first), static_cast<unsigned long>(last));
    command.first = uint16_t(first);
    command.last = uint16_t(last);

    if (command.kind != cheat_unhold) {
        p = skip_blanks(p);
        uint32_t value;
        if (!read_hex(p, 0xFF, value)) return fail(error, capacity, "cheat: bad byte value");
        command.value = uint8_t(value);
    }
    p = skip_blanks(p);
    if (next_word_is(p, "IF")) {
        p = skip_blanks(p + 2);
        uint32_t if_addr;
        if (!read_hex(p, 0xFFFF, if_addr)) return fail(error, capacity, "cheat: bad IF address");
        p = skip_blanks(p);
        const OperatorRow* found = nullptr;
        for (const OperatorRow& row : operator_table) {
            if (std::strncmp(p, row.text, std::strlen(row.text)) != 0) continue;
            found = &row;
            break;
        }
        if (!found) return fail(error, capacity, "cheat: IF needs == != < <= > >= & !&");
        p = skip_blanks(p + std::strlen(found->text));
        uint32_t if_value;
        if (!read_hex(p, 0xFF, if_value)) return fail(error, capacity, "cheat: bad IF byte");
        command.has_if = 1;
        command.op = found->op;
        command.if_addr = uint16_t(if_addr);
        command.if_value = uint8_t(if_value);
        p = skip_blanks(p);
    }
    if (!at_command_end(p)) return fail(error, capacity, "cheat: trailing text");
    out = command;
    return true;
}

bool cheat_apply_now(const CheatCommand& command) {
    execute(command);
    return true;
}

bool cheat_schedule(int64_t frame, const CheatCommand& command) {
    if (schedule_size == schedule_capacity) {
        const size_t capacity = schedule_capacity ? schedule_capacity * 2 : 64;
        void* grown = std::realloc(schedule, capacity * sizeof(ScheduledCheat));
        // After a failed realloc the old array is still valid, so the commands already queued
        // survive.
        if (!grown) return false;
        schedule = static_cast<ScheduledCheat*>(grown);
        schedule_capacity = capacity;
    }
    // Appended as given and sorted once before the next frame reads the
    // schedule: inserting each in place moved the whole list per command
    // for a script written in descending frame order.
    if (schedule_size > schedule_cursor && schedule[schedule_size - 1].frame > frame) schedule_unsorted = true;
    // A frame already past is accepted: the command sorts ahead of later pending ones and runs at
    // the next cheat_run_frame.
    schedule[schedule_size++] = {frame, command};
    return true;
}

namespace {

// Commands of one frame keep the order they were given in.
void sort_pending_schedule() {
    if (!schedule_unsorted) return;
    // Starts at the cursor: sorting from the beginning could move a new early command in front of
    // it, where it would never run.
    std::stable_sort(schedule + schedule_cursor, schedule + schedule_size,
                     [](const ScheduledCheat& a, const ScheduledCheat& b) { return a.frame < b.frame; });
    schedule_unsorted = false;
}

}  // namespace

void cheat_run_frame(int64_t frame) {
    sort_pending_schedule();
    // <= also catches up on commands of frames that were not run. These come before the holds, so
    // a hold due now already acts in this frame.
    while (schedule_cursor < schedule_size && schedule[schedule_cursor].frame <= frame)
        execute(schedule[schedule_cursor++].command);
    for (int i = 0; i < hold_total; ++i)
        if (!holds[i].has_if || condition_true(holds[i])) apply_to_range(holds[i]);
}

void cheat_skip_to(int64_t frame) {
    sort_pending_schedule();
    // POKEs of the skipped frames are dropped. Commands for frame itself stay queued for
    // cheat_run_frame.
    while (schedule_cursor < schedule_size && schedule[schedule_cursor].frame < frame)
        execute_on_hold_list(schedule[schedule_cursor++].command);
}

int cheat_hold_count() { return hold_total; }

size_t cheat_format_holds(char* buffer, size_t capacity) {
    if (!buffer || capacity == 0) return 0;
    buffer[0] = 0;
    size_t length = 0;
    auto append = [&](const char* format, auto... args) {
        const int n = std::snprintf(buffer + length, capacity - length, format, args...);
        // snprintf returns the length it wanted, not what fitted; the clamp keeps length on the
        // terminator after a cut, so capacity - length stays at least 1.
        if (n > 0) length = std::min(length + size_t(n), capacity - 1);
    };
    // One hold takes at most 23 characters plus 14 for its condition, so 48 free ones avoid a cut
    // entry. A buffer under 49 bytes therefore gets an empty text.
    for (int i = 0; i < hold_total && length + 48 < capacity; ++i) {
        const CheatCommand& hold = holds[i];
        append("%s%s %04X-%04X %02X", i ? ", " : "", hold.kind <= cheat_hold_min ? kind_words[hold.kind] : "poke",
               unsigned(hold.first), unsigned(hold.last), unsigned(hold.value));
        if (hold.has_if && length + 24 < capacity)
            append(" if %04X %s %02X", unsigned(hold.if_addr),
                   hold.op <= cheat_op_and_not ? operator_texts[hold.op] : "==", unsigned(hold.if_value));
    }
    return length;
}

void cheat_clear_schedule() {
    std::free(schedule);
    schedule = nullptr;
    // Zero capacity with a null pointer lets cheat_schedule start afresh at 64 entries.
    schedule_size = schedule_capacity = schedule_cursor = 0;
    schedule_unsorted = false;
    hold_total = 0;
}
