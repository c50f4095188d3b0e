// What the browser's keys and buttons do: the session's slot and rewind
// commands on the selection, their outcome on the status line.
#include <algorithm>

#include "runtime_ui/states_module.h"

namespace {

bool valid_slot(int slot) { return slot >= 0 && slot < state_slot_count; }

// The session's sentence, or the browser's own on success.
void report(const SessionResult& result, const char* done) { states_set_status(result.ok ? done : result.message); }

}  // namespace

void states_save_slot() {
    // A save settles the pending question, so the next one into an occupied slot asks again.
    states_module.overwrite_slot = -1;
    if (!states_available()) {
        report(session_states_refused(), "");
        return;
    }
    report(session_slot_save(states_module.selected_slot), "State saved");
}

void states_load_slot() {
    if (!states_available()) {
        report(session_states_refused(), "");
        return;
    }
    const SessionResult loaded = session_slot_load(states_module.selected_slot);
    // Closed only on success; after a failure the panel stays up with the session's message.
    if (loaded.ok) states_module.mode = STATE_PANEL_CLOSED;
    report(loaded, "State loaded");
}

void states_request_save() {
    StatesModule& m = states_module;
    const uint64_t now = m.host.clock_ms ? m.host.clock_ms() : 0;
    // A press counts as the answer only for the slot that was asked about. Asked at 10000 ms, a
    // press at 12999 still saves and one at 13000 asks again. Without a clock both times are 0, so
    // the second press is accepted however late it comes.
    if (states_slot_exists(m.selected_slot) &&
        !(m.overwrite_slot == m.selected_slot && now - m.overwrite_asked_ms <= state_overwrite_window_ms)) {
        m.overwrite_slot = m.selected_slot;
        m.overwrite_asked_ms = now;
        states_set_status("Press again to overwrite");
        return;
    }
    states_save_slot();
}

int states_selected_slot() { return states_module.selected_slot; }

void states_select_slot(int slot) {
    if (!valid_slot(slot)) return;
    if (slot != states_module.selected_slot) states_module.overwrite_slot = -1;
    states_module.selected_slot = slot;
}

// The range check comes first, so session_slot is not called with an index outside the slots.
bool states_slot_exists(int slot) { return valid_slot(slot) && session_slot(slot)->exists; }
bool states_slot_thumbnail_valid(int slot) { return valid_slot(slot) && session_slot(slot)->thumbnail_valid; }

bool states_rewind_due(int64_t frame) {
    return states_module.mode == STATE_PANEL_CLOSED && states_available() && session_rewind_due(frame);
}

void states_capture_rewind(int64_t frame) {
    if (!states_available()) {
        states_clear_history();  // online play keeps no history
        return;
    }
    // Asked again here, so the caller may offer each frame without checking first.
    if (!states_rewind_due(frame)) return;
    const SessionResult captured = session_rewind_capture(frame);
    if (!captured.ok) states_set_status(captured.message);
}

void states_resume_rewind() {
    StatesModule& m = states_module;
    if (!states_available() || states_rewind_count() == 0) return;
    const SessionResult resumed = session_rewind_resume(m.rewind_cursor);
    if (resumed.ok) {
        // The count is read anew after the resume, which puts the cursor on the newest entry left.
        m.rewind_cursor = states_rewind_count() - 1;
        m.mode = STATE_PANEL_CLOSED;
    }
    report(resumed, "Resumed from rewind");
}

void states_set_rewind_cursor(size_t index) {
    const size_t count = states_rewind_count();
    // An index past the end lands on the newest entry: with 5 entries, 5 becomes 4. An empty
    // history gives 0.
    states_module.rewind_cursor = count ? std::min(index, count - 1) : 0;
}

const RewindEntry* states_cursor_entry() {
    const size_t count = states_rewind_count();
    // Only the lookup is clamped; the stored cursor may still point past a history that has
    // shrunk.
    return count ? session_rewind_entry(std::min(states_module.rewind_cursor, count - 1)) : nullptr;
}
