/*
 * Turns button presses and side choices into timed ejects and inserts. A press or a selection sets
 * a target side and either ejects at once or marks the eject as waiting for a disk write; the step
 * function, run regularly with the current frame, finishes the eject and inserts the target once
 * the settle time is over. A target of -1 means no swap is pending. The remaining functions turn
 * this state into text for the drive panel.
 */
#include "runtime/disk_swap.h"

#include <cstdio>

namespace {

constexpr uint32_t hold_ms = 3000;
constexpr uint32_t settle_frames = 30;

// A callback left null reads as an empty drive, no sides or no write in progress.
int current(const DiskSwap& s) { return s.ops.current_side ? s.ops.current_side(s.ops.user) : -1; }
int count(const DiskSwap& s) { return s.ops.side_count ? s.ops.side_count(s.ops.user) : 0; }
bool writing(const DiskSwap& s) { return s.ops.writing && s.ops.writing(s.ops.user); }

void show_panel(DiskSwap& s, uint64_t now_ms) {
    s.panel_deadline_ms = now_ms + s.hold_ms;
    s.panel_shown = 1;
}

DiskAction peek(DiskSwap& s, uint64_t now_ms) {
    show_panel(s, now_ms);
    s.peeks += 1;
    return disk_action_peek;
}

// Moves the pending target on, wrapping at the end: with 4 sides, 3 becomes 0. Needs a side count
// above zero, which disk_swap_press checks. Each press restarts the settle time, so the insert
// comes only after the last one; while waiting, the deadline is set later by the eject.
DiskAction next_side(DiskSwap& s, uint64_t frame) {
    s.target = (s.target + 1) % count(s);
    if (!s.waiting) s.target_deadline = frame + s.settle_frames;
    return disk_action_next;
}

// Ejects now (or once the write ends) and targets side; an empty drive only
// gets the insert at the deadline.
DiskAction swap_to(DiskSwap& s, uint64_t frame, int side) {
    s.target = side;
    s.target_deadline = frame + s.settle_frames;
    const int in_drive = current(s);
    if (in_drive < 0) return disk_action_insert;
    s.swaps += 1;
    s.last_side = in_drive;
    // Ejecting during a write would interrupt it, so the eject is left to disk_swap_step.
    if (writing(s)) {
        s.waiting = 1;
    } else if (s.ops.eject) {
        s.ops.eject(s.ops.user);
    }
    return disk_action_swap;
}

// With an empty drive it goes on from the last side seen: last side 0 of 2 targets 1. If no side
// was ever seen it starts with side 0.
DiskAction swap(DiskSwap& s, uint64_t frame) {
    int c = current(s);
    if (c < 0) c = s.last_side;
    return swap_to(s, frame, c < 0 ? 0 : (c + 1) % count(s));
}

}  // namespace

const char* disk_action_word(DiskAction action) {
    switch (action) {
    case disk_action_peek: return "peek";
    case disk_action_swap: return "swap";
    case disk_action_next: return "next side";
    case disk_action_insert: return "insert";
    default: return "none";
    }
}

void disk_swap_init(DiskSwap& s, const DiskSwapOps& ops) {
    s = {};
    s.ops = ops;
    s.hold_ms = hold_ms;
    s.settle_frames = settle_frames;
    s.target = -1;
    // Needs the callbacks, so it comes after ops is stored.
    s.last_side = current(s);
}

DiskAction disk_swap_press(DiskSwap& s, uint64_t now_ms, uint64_t frame) {
    if (!s.ops.side_count || count(s) <= 0) return disk_action_none;
    s.presses += 1;
    if (!s.panel_shown) return peek(s, now_ms);
    // The panel is still up, so the user has seen the state and the press acts.
    if (now_ms < s.panel_deadline_ms) {
        show_panel(s, now_ms);
        return s.target >= 0 ? next_side(s, frame) : swap(s, frame);
    }
    // A pending swap accepts presses even after the panel's time has run out.
    if (s.target >= 0) {
        show_panel(s, now_ms);
        return next_side(s, frame);
    }
    if (!s.waiting) return peek(s, now_ms);
    show_panel(s, now_ms);
    return swap(s, frame);
}

// Picks a side directly, without the first press that only shows the panel.
int disk_swap_select(DiskSwap& s, uint64_t now_ms, uint64_t frame, int side) {
    if (!s.ops.side_count || side < 0 || side >= count(s)) return 0;
    show_panel(s, now_ms);
    // A swap is already under way, so only its goal changes and no second eject is made.
    if (s.target >= 0) {
        s.target = side;
        if (!s.waiting) s.target_deadline = frame + s.settle_frames;
        return 3;
    }
    const int in_drive = current(s);
    if (in_drive == side) return 1;
    if (in_drive < 0) {
        s.target = side;
        s.target_deadline = frame + s.settle_frames;
        return 4;
    }
    swap_to(s, frame, side);
    return 2;
}

// Returns true when it has ejected or inserted a disk in this call.
bool disk_swap_step(DiskSwap& s, uint64_t now_ms, uint64_t frame) {
    const int in_drive = current(s);
    if (in_drive >= 0) {
        if (s.waiting) {
            // Tried again on each call until the write ends. The settle time then counts from the
            // real eject, not from the press.
            if (writing(s)) return false;
            s.waiting = 0;
            if (s.ops.eject) s.ops.eject(s.ops.user);
            s.target_deadline = frame + s.settle_frames;
            return true;
        }
        s.last_side = in_drive;
        // Strictly later than the deadline, so a target survives the deadline frame itself.
        if (s.target >= 0 && frame > s.target_deadline) s.target = -1;  // something else filled the drive
        return false;
    }
    // The drive was emptied by other means while the eject was waiting; the settle time starts
    // now.
    if (s.waiting) {
        s.waiting = 0;
        s.target_deadline = frame + s.settle_frames;
        return false;
    }
    // An eject at frame 100 with 30 settle frames leads to the insert at frame 130.
    if (s.target < 0 || frame < s.target_deadline) return false;
    const int side = s.target;
    // Cleared before the insert, so a refused insert is not repeated on each frame.
    s.target = -1;
    if (!s.ops.insert || !s.ops.insert(s.ops.user, side)) return false;
    show_panel(s, now_ms);
    s.inserts += 1;
    s.last_side = side;
    return true;
}

// Drops a pending swap but ejects and inserts nothing; if the disk is already out, the drive stays
// empty.
void disk_swap_cancel(DiskSwap& s) {
    s.target = -1;
    s.waiting = 0;
}

// Fills out in either case; the result only says whether the panel should be drawn.
bool disk_swap_status(const DiskSwap& s, uint64_t now_ms, DiskDriveStatus& out) {
    out = {};
    out.side = current(s);
    out.target = s.target;
    out.side_count = count(s);
    out.swapping = s.target >= 0;
    out.waiting = s.waiting;
    out.motor_on = out.side >= 0 && s.ops.motor_on && s.ops.motor_on(s.ops.user);
    out.save_text = out.side >= 0 && s.ops.save_text ? s.ops.save_text(s.ops.user) : nullptr;
    // Leaves before the modulo below could divide by zero.
    if (out.side_count <= 0) {
        out.next_side = -1;
        return false;
    }
    if (s.target >= 0) {
        out.next_side = (s.target + 1) % out.side_count;
    } else {
        const int d = out.side >= 0 ? out.side : s.last_side;
        out.next_side = d < 0 ? 0 : (d + 1) % out.side_count;
    }
    // A pending swap keeps the panel up beyond its deadline.
    out.panel_visible = s.panel_shown && (now_ms < s.panel_deadline_ms || s.target >= 0 || s.waiting);
    return out.panel_visible;
}

// Two sides per disk: side 3 gives 3 / 2 + 1 = 2 and an odd number, so "DISK 2 SIDE B".
void disk_side_name(char* buffer, unsigned capacity, int side) {
    if (side < 0)
        std::snprintf(buffer, capacity, "NO DISK");
    else
        std::snprintf(buffer, capacity, "DISK %d SIDE %c", side / 2 + 1, 'A' + (side & 1));
}

void disk_status_text(const DiskDriveStatus& st, const char* button, char* line1, unsigned capacity1, char* line2,
                      unsigned capacity2) {
    const char* word = button && *button ? button : "DISK";
    char side[24], target[24], next[24];
    disk_side_name(side, sizeof side, st.side);
    disk_side_name(target, sizeof target, st.target);
    disk_side_name(next, sizeof next, st.next_side);
    if (st.waiting)
        std::snprintf(line1, capacity1, "%s", side);
    else if (st.swapping)
        std::snprintf(line1, capacity1, "SWAPPING TO %s", target);
    else if (st.side < 0)
        std::snprintf(line1, capacity1, "DRIVE EMPTY");
    else
        std::snprintf(line1, capacity1, "%s", side);

    int n;
    if (st.waiting)
        n = std::snprintf(line2, capacity2, "WAITING FOR THE DISK WRITE\nTHEN SWAPPING TO %s", target);
    else if (st.swapping)
        n = std::snprintf(line2, capacity2, "DRIVE EMPTY");
    else if (st.side < 0)
        n = std::snprintf(line2, capacity2, "NO DISK IN THE DRIVE");
    else
        n = std::snprintf(line2, capacity2, "MOTOR %s", st.motor_on ? "ON" : "OFF");
    const auto append = [&](const char* format, const char* a, const char* b) {
        // snprintf returns the length it wanted, not what fitted. Once n reaches the capacity the
        // text was cut, and a further append would write past the buffer.
        if (n < 0 || unsigned(n) >= capacity2) return;
        const int more = std::snprintf(line2 + n, capacity2 - unsigned(n), format, a, b);
        if (more > 0) n += more;
    };
    if (st.save_text) append("\nSAVE: %s%s", st.save_text, "");
    // With a single side in the drive there is no next one, so the hint offers to reinsert it.
    if (st.side_count >= 2 || st.side < 0 || st.swapping)
        append("\n%s AGAIN: %s", word, next);
    else if (st.side_count == 1)
        append("\n%s AGAIN: REINSERT %s", word, side);
}
