/*
 * Connects the disk swap controller to the emulated drive and to a schedule of disk events. The
 * controller acts through the cb_ callbacks, while manual ejects and inserts and most scheduled
 * events call the drive directly; successful ones update remembered_side, the side an insert
 * without a side uses. Scheduled events sit in a list sorted by frame, and next_event moves
 * forward through it before each frame. The controller's fields and the remembered side travel in
 * save states. Everything shares the one static record, control.
 */
#include "records/frame_signals.h"
#include "runtime/disk_control.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cartridge/fds_disk.h"
#include "machine/machine.h"
#include "records/evring.h"
#include "runtime/disk_save.h"

namespace {

// Turns an event's frame into milliseconds: frame 601 gives 601000 / 60.0988, cut to 10000 ms.
constexpr double frames_per_second = 60.0988;

struct DiskEvent {
    int64_t frame;
    char action;  // 'E' eject, 'I' insert, 'S' select, 'A' action
    int side;     // -1 none
};

#pragma pack(push, 1)
// These bytes go into save states as they are, so field order and sizes are a file format. The
// sizes add up to 40, with zero filling the last 7 bytes; a changed layout needs a new version
// number.
struct HostSection {
    uint32_t version;
    int32_t remembered_side;
    uint64_t frame;
    uint64_t target_deadline;
    int32_t target;
    int32_t last_side;
    uint8_t waiting;
    uint8_t zero[7];
};
#pragma pack(pop)
static_assert(sizeof(HostSection) == disk_host_state_size);
static_assert(offsetof(HostSection, target_deadline) == 16);
static_assert(offsetof(HostSection, waiting) == 32);

struct DiskControl {
    DiskSwap swap;
    bool created;
    // The callbacks receive no frame number, so entry points store it here before they call the
    // controller.
    long log_frame;          // the frame of the last controller entry point
    int remembered_side = -1;
    std::vector<DiskEvent> events;
    size_t next_event;
    int64_t loaded_frame = -1;
};
// Static storage starts zeroed, so created is false and next_event is 0 without initializers.
DiskControl control;

int cb_current_side(void*) { return fds_current_side(); }
// Answers 0 when no disk image is loaded, so the drive is not asked for a count.
int cb_side_count(void*) { return fds_is_loaded() ? int(fds_side_count()) : 0; }
bool cb_motor_on(void*) { return fds_motor_on(); }
bool cb_writing(void*) { return fds_write_in_progress(); }
const char* cb_save_text(void*) { return save_disk_status_text(); }

void eject_and_save(long frame, const char* suffix) {
    // Read before ejecting, because afterwards the drive no longer holds a side. If the drive
    // refuses, nothing is remembered, logged or saved.
    const int side = fds_current_side();
    if (!fds_eject()) return;
    control.remembered_side = side;
    std::printf("[cyc disk] f=%ld eject side %d%s\n", frame, side, suffix);
    std::fflush(stdout);
    save_disk_on_eject();
}

void cb_eject(void*) { eject_and_save(control.log_frame, " (disk action)"); }

bool cb_insert(void*, int side) {
    if (!fds_insert(side)) return false;
    control.remembered_side = side;
    std::printf("[cyc disk] f=%ld insert side %u (disk action)\n", control.log_frame, unsigned(side));
    std::fflush(stdout);
    return true;
}

// Unlike the direct entry points, this also logs refused events, so a script's output shows what
// became of each one.
void run_event(const DiskEvent& event) {
    const long f = long(event.frame);
    switch (event.action) {
    case 'E': {
        const int side = fds_current_side();
        if (fds_eject()) {
            control.remembered_side = side;
            std::printf("[cyc disk] f=%ld eject%s\n", f, "");
            save_disk_on_eject();
        } else {
            std::printf("[cyc disk] f=%ld eject%s\n", f, " (drive already empty)");
        }
        break;
    }
    // The time is derived from the event's frame and not from a clock, so the same script gives
    // the same times on every run.
    case 'A': disk_action(uint64_t(double(event.frame) * 1000 / frames_per_second), f); break;
    case 'S': {
        // Selecting moves no disk: it sets the side for a later insert and is taken only while the
        // drive is empty. After "select 1B", an insert without a side loads side 1. The sign is
        // tested before the unsigned comparison.
        const bool taken = fds_current_side() < 0 && event.side >= 0 && uint32_t(event.side) < fds_side_count();
        if (taken) control.remembered_side = event.side;
        std::printf("[cyc disk] f=%ld select side %d%s\n", f, event.side,
                    taken ? "" : " (refused: drive not empty or no such side)");
        break;
    }
    default: {
        const int side = event.side >= 0 ? event.side : control.remembered_side;
        const bool inserted = fds_insert(side);
        if (inserted) control.remembered_side = side;
        std::printf("[cyc disk] f=%ld insert side %u%s\n", f, unsigned(side),
                    inserted ? "" : " (refused: drive not empty or no such side)");
        break;
    }
    }
    std::fflush(stdout);
}

}  // namespace

// Two sides per disk: "2B" gives (2 - 1) * 2 + 1 = 3, and "9B" gives 17. "12" is no
// disk-and-letter word and falls through to the number 12, while "256" gives -1.
int cli_disk_side(const char* text) {
    if (!text) return -1;
    const size_t length = std::strlen(text);
    if (length == 2 && text[0] >= '1' && text[0] <= '9') {
        const char letter = char(std::toupper(static_cast<unsigned char>(text[1])));
        if (letter == 'A' || letter == 'B') return (text[0] - '1') * 2 + (letter == 'B' ? 1 : 0);
    }
    if (length == 1 && (text[0] == 'A' || text[0] == 'a')) return 0;
    if (length == 1 && (text[0] == 'B' || text[0] == 'b')) return 1;
    // Nine digits at most keep atoi within the range of int.
    const bool digits = length > 0 && length <= 9 && std::strspn(text, "0123456789") == length;
    if (digits && std::atoi(text) < 256) return std::atoi(text);
    return -1;
}

// Set up on first use, so the entry points need no separate start call. The callbacks ignore their
// pointer argument because their state is in control.
DiskSwap& disk_swap_controller() {
    if (!control.created) {
        const DiskSwapOps ops = {nullptr,     cb_current_side, cb_side_count, cb_eject,
                                 cb_insert,   cb_motor_on,     cb_writing,    cb_save_text};
        disk_swap_init(control.swap, ops);
        control.created = true;
    }
    return control.swap;
}

DiskAction disk_action(uint64_t now_ms, long frame) {
    // Must precede the press, which can eject or insert through callbacks that print this frame.
    control.log_frame = frame;
    DiskSwap& swap = disk_swap_controller();
    // A negative frame becomes 0; converted directly, -1 would turn into the largest 64-bit value.
    const DiskAction action = disk_swap_press(swap, now_ms, frame < 0 ? 0 : uint64_t(frame));
    std::printf("[cyc disk] f=%ld disk action: %s (side %d, target %d)\n", frame, disk_action_word(action),
                fds_current_side(), swap.target);
    std::fflush(stdout);
    return action;
}

int disk_select_side(uint64_t now_ms, long frame, int side) {
    control.log_frame = frame;
    return disk_swap_select(disk_swap_controller(), now_ms, frame < 0 ? 0 : uint64_t(frame), side);
}

bool disk_auto_step(uint64_t now_ms, long frame) {
    // Without a disk image neither the controller nor log_frame is touched.
    if (!fds_is_loaded()) return false;
    control.log_frame = frame;
    return disk_swap_step(disk_swap_controller(), now_ms, frame < 0 ? 0 : uint64_t(frame));
}

bool disk_eject(long frame) {
    // The controller's pending swap is cancelled first, even if the drive then refuses, so that it
    // does not act on top of the manual eject. disk_insert does the same.
    disk_swap_cancel(disk_swap_controller());
    const int side = fds_current_side();
    if (!fds_eject()) return false;
    control.remembered_side = side;
    std::printf("[cyc disk] f=%ld eject side %d\n", frame, side);
    std::fflush(stdout);
    save_disk_on_eject();
    return true;
}

bool disk_insert(long frame, int side) {
    disk_swap_cancel(disk_swap_controller());
    if (!fds_insert(side)) return false;
    control.remembered_side = side;
    std::printf("[cyc disk] f=%ld insert side %u\n", frame, unsigned(side));
    std::fflush(stdout);
    return true;
}

// Events come first, so the controller's step already sees what they did in this frame. Leaving
// out the controller step does not stop scheduled events.
void disk_steps_before_frame(int64_t frame, uint64_t now_ms, bool controller_step) {
    if (disk_events_pending()) disk_events_run(frame);
    if (controller_step) disk_auto_step(now_ms, long(frame));
}

void disk_steps_after_frame(int64_t frames_done) {
    if (fds_is_loaded()) save_disk_policy_step(long(frames_done));
}

int disk_last_side() { return control.remembered_side; }

// Without a disk image the count is 0, so no side is accepted and the remembered one stays.
int disk_set_last_side(int side) {
    const int count = fds_is_loaded() ? int(fds_side_count()) : 0;
    if (side >= 0 && side < count) control.remembered_side = side;
    return count;
}

double disk_frame_seconds() { return machine_frame_seconds(); }

bool disk_drive_status(uint64_t now_ms, DiskDriveStatus& out) {
    return disk_swap_status(disk_swap_controller(), now_ms, out);
}

bool disk_event_add(int64_t frame, const char* word, const char* side_text) {
    if (!word) return false;
    char action;
    const auto is = [word](const char* a, const char* b) { return std::strcmp(word, a) == 0 || std::strcmp(word, b) == 0; };
    if (is("eject", "DISK_EJECT"))
        action = 'E';
    else if (is("insert", "DISK_INSERT"))
        action = 'I';
    else if (is("select", "DISK_SELECT"))
        action = 'S';
    else if (is("action", "DISK_ACTION"))
        action = 'A';
    else
        return false;
    // "action" must come without a side and "select" needs one. For "insert", -1 stands for the
    // remembered side, looked up when the event runs.
    int side = -1;
    const bool has_side = side_text && *side_text;
    if (has_side) {
        if (action == 'A') return false;
        side = cli_disk_side(side_text);
        if (side < 0) return false;
    } else if (action == 'S') {
        return false;
    }
    const DiskEvent event = {frame, action, side};
    // upper_bound places the new event behind those of the same frame, so an eject and then an
    // insert added for frame 100 run in that order.
    const auto after = std::upper_bound(control.events.begin(), control.events.end(), frame,
                                        [](int64_t f, const DiskEvent& e) { return f < e.frame; });
    control.events.insert(after, event);
    return true;
}

const char* disk_event_word(char action) {
    switch (action) {
    case 'E': return "eject";
    case 'I': return "insert";
    case 'S': return "select";
    default: return "action";
    }
}

bool disk_events_pending() { return control.next_event < control.events.size(); }
size_t disk_event_count() { return control.events.size(); }

// Overdue events run as well, in list order. The index advances before the event runs, so none is
// run twice.
void disk_events_run(int64_t frame) {
    while (control.next_event < control.events.size() && control.events[control.next_event].frame <= frame)
        run_event(control.events[control.next_event++]);
}

// Passed events are dropped without running. With events at 10, 20 and 30, skipping to 20 leaves
// 20 and 30, since the comparison is strict.
void disk_events_skip_to(int64_t frame) {
    while (control.next_event < control.events.size() && control.events[control.next_event].frame < frame)
        control.next_event += 1;
}

size_t disk_host_state_save(uint8_t* buffer, size_t capacity) {
    // A null or too small buffer is left unwritten, yet the answer is the same size, so the caller
    // must compare it with its capacity.
    if (!buffer || capacity < disk_host_state_size) return disk_host_state_size;
    const DiskSwap& swap = disk_swap_controller();
    HostSection section = {};
    section.version = 1;
    section.remembered_side = control.remembered_side;
    section.frame = machine_frame_number;
    section.target_deadline = swap.target_deadline;
    section.target = swap.target;
    section.last_side = swap.last_side;
    section.waiting = swap.waiting;
    std::memcpy(buffer, &section, sizeof section);
    return disk_host_state_size;
}

bool disk_host_state_load(const uint8_t* data, size_t size, bool apply) {
    if (!data || size != disk_host_state_size) return false;
    HostSection section;
    std::memcpy(&section, data, sizeof section);
    // A frame with the top bit set would turn negative in loaded_frame, where -1 means none.
    if (section.version != 1 || int64_t(section.frame) < 0) return false;
    // Every check lies above this point, so a validating call changes nothing and a refused
    // section leaves the state intact.
    if (!apply) return true;
    DiskSwap& swap = disk_swap_controller();
    swap.target = section.target;
    swap.target_deadline = section.target_deadline;
    swap.last_side = section.last_side;
    swap.waiting = section.waiting;
    // The event list and next_event are not in the section and keep their position.
    control.remembered_side = section.remembered_side;
    control.loaded_frame = int64_t(section.frame);
    return true;
}

int64_t disk_host_loaded_frame() { return control.loaded_frame; }
