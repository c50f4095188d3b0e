// The slots' and the history's module record, shared by their two source
// files.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "session/session_states.h"
#include "session/snapshot_store.h"

struct SessionStates {
    const SessionStateImages* images;  // null: the runtime's
    bool (*allowed)();                 // null: allowed
    StateSlot slots[state_slot_count];
    uint32_t thumbnail[thumbnail_pixel_count];  // the current one
    bool thumbnail_captured;
    PackedPicture picture;  // the picture the next rewind entry takes
    bool rewind_enabled = true;
    int rewind_capacity = 100;  // 4..240
    int rewind_interval = 4;    // 1..60 frames
    int64_t last_capture_frame = -1;
    std::deque<std::unique_ptr<RewindEntry>> history;  // oldest first
    // Entries dropped from the history, kept for the next captures: an
    // entry's 81 KiB picture then lands in memory already in use instead of
    // fresh pages on every capture.
    std::vector<std::unique_ptr<RewindEntry>> spare_entries;
    SnapshotStore* store;  // made by the first capture
};
extern SessionStates session_states;

const SessionStateImages& session_state_images();
