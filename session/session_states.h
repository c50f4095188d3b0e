// The twelve save slots beside the quick-state file and the rewind history:
// the machine images they keep, with thumbnails and full-size pictures as
// pixels (the front ends make their own textures), and the commands that
// save, load and list slots and capture and resume rewind moments. Main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records/output_file.h"
#include "session/picture_pack.h"
#include "session/session.h"
#include "session/state_thumbnail.h"

constexpr int state_slot_count = 12;
constexpr size_t state_image_limit = size_t(64) << 20;  // bytes of one slot file or snapshot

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

// The machine's image as the slots and the history take and give it: the
// runtime's save-state image unless a test machine stands in (null).
struct SessionStateImages {
    bool (*save)(uint8_t** data, size_t* size, char* error, size_t error_capacity);  // std::malloc buffer
    bool (*load)(const uint8_t* data, size_t size, char* error, size_t error_capacity);
};
void session_install_state_images(const SessionStateImages* images);
// Online play keeps no states; installed by the window, null: allowed.
void session_install_states_gate(bool (*allowed)());
bool session_states_allowed();
// The refusal every slot and rewind command gives during online play.
SessionResult session_states_refused();

// Empty slots, no thumbnail, an empty history and no store: the browser's
// start and end.
void session_states_reset();

// A version no picture had before: a texture cache refreshes a picture
// whose version changed.
uint64_t states_new_picture_version();

// Slots: files named after the session's quick-state path.
std::string states_slot_path(int slot);
bool states_read_file(const char* path, size_t limit, std::vector<uint8_t>& bytes);
// Replaces only nothing or a file of the kind; false with the reason in
// error otherwise.
bool states_write_file_atomic(const char* path, const void* bytes, size_t size, const FileKind& kind, char* error,
                              size_t error_capacity);
void states_refresh_slot(int slot);
// The picture the next slot save and rewind capture keep as thumbnail.
void states_capture_thumbnail(const uint32_t* pixels, int width, int height);
SessionResult session_slot_save(int slot);
// Ends in the state-load follow-up, which empties the history.
SessionResult session_slot_load(int slot);
// Reads every slot again; the sentence counts the slots that hold a state.
SessionResult session_slot_list();
const StateSlot* session_slot(int slot);  // null: no such slot

// The rewind history.
void states_configure_rewind(bool enabled, int capacity, int interval);
bool session_rewind_enabled();
// The interval has passed since the last capture (or time went backwards).
bool session_rewind_due(int64_t frame);
// The full-size picture the next capture keeps for its preview.
void states_capture_rewind_picture(const uint32_t* pixels, int width, int height);
SessionResult session_rewind_capture(int64_t frame);
// Loads the moment at index (the newest when past the end) and drops the
// newer ones; the history it came from is kept.
SessionResult session_rewind_resume(size_t index);
void states_clear_history();
void states_clear_rewind();
size_t states_rewind_count();
size_t states_rewind_bytes();  // images and pictures the history holds
int64_t states_rewind_frame(size_t index);  // -1 past the end
const RewindEntry* session_rewind_entry(size_t index);  // null past the end
