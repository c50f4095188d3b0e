// The save-state browser's module record, shared by its source files: the
// host callbacks, the slots, the current thumbnail, the rewind history and
// its snapshot store, and the panel's own state.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "runtime_ui/picture_pack.h"
#include "runtime_ui/snapshot_store.h"
#include "runtime_ui/state_thumbnail.h"
#include "runtime_ui/states.h"

struct StateSlot {
    bool exists;
    std::string date;  // "%Y-%m-%d %H:%M", empty when unreadable
    uint32_t thumbnail[thumbnail_pixel_count];
    uint64_t picture_version;  // new whenever the thumbnail's pixels change
    bool thumbnail_valid;
};

struct RewindEntry {
    uint32_t key;  // the frame, cut to 32 bits
    int64_t frame;
    uint64_t size;
    uint32_t thumbnail[thumbnail_pixel_count];
    uint64_t picture_version;
    bool thumbnail_valid;
    PackedPicture picture;  // the full-size picture; none before it was given one
};

struct StatesModule {
    WindowUiHost host;
    void* font;  // the panel's ImFont, null for ImGui's default
    std::string base_path;
    StateSlot slots[state_slot_count];
    uint32_t thumbnail[thumbnail_pixel_count];  // the current one
    bool thumbnail_captured;
    PackedPicture picture;  // the picture the next rewind entry takes
    std::vector<uint32_t> preview;  // the shown rewind entry's picture, unpacked
    uint64_t preview_version;       // that entry's picture version
    int selected_slot;
    int overwrite_slot = -1;  // the occupied slot whose overwrite was asked for
    uint64_t overwrite_asked_ms;
    bool rewind_enabled = true;
    int rewind_capacity = 100;  // 4..240
    int rewind_interval = 4;    // 1..60 frames
    int64_t last_capture_frame = -1;
    size_t rewind_cursor;
    std::deque<std::unique_ptr<RewindEntry>> history;  // oldest first
    // Entries dropped from the history, kept for the next captures: an
    // entry's 81 KiB picture then lands in memory already in use instead of
    // fresh pages on every capture.
    std::vector<std::unique_ptr<RewindEntry>> spare_entries;
    SnapshotStore* store;
    StatePanelMode mode;
    bool scroll_to_selection;
    int grid_columns = 4;
    std::string status_text;
};
extern StatesModule states_module;

// Replaces the status line and logs it on standard output at once.
void states_set_status(const char* text);
bool states_available();
int64_t states_host_frame();
// A version no picture had before: the drawing code's texture cache
// refreshes a picture whose version changed.
uint64_t states_new_picture_version();
void states_clear_history();
