// The rewind history: an in-memory machine image every few frames, each
// with a thumbnail and its full-size picture packed, bounded by an entry
// count and a byte budget, kept oldest first beside the snapshot store that
// owns the images.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "session/session_states_record.h"

namespace {

constexpr size_t history_byte_limit = size_t(128) << 20;
constexpr int capacity_min = 4, capacity_max = 240;
constexpr int interval_max = 60;

// An entry's share of the byte budget: its machine image and its picture.
size_t entry_bytes(const RewindEntry& entry) { return size_t(entry.size) + picture_packed_bytes(entry.picture); }

void retire(std::unique_ptr<RewindEntry> entry) { session_states.spare_entries.push_back(std::move(entry)); }

void drop_oldest() {
    SessionStates& s = session_states;
    snapshot_store_remove(s.store, s.history.front()->key);
    retire(std::move(s.history.front()));
    s.history.pop_front();
}

std::unique_ptr<RewindEntry> fresh_entry() {
    auto& spares = session_states.spare_entries;
    if (spares.empty()) return std::unique_ptr<RewindEntry>(new RewindEntry);
    std::unique_ptr<RewindEntry> entry = std::move(spares.back());
    spares.pop_back();
    return entry;
}

// Keeps the image (the store owns it from here) as the newest moment, with
// the current thumbnail and the picture given for it.
SessionResult keep_moment(int64_t frame, uint8_t* image, size_t size) {
    SessionStates& s = session_states;
    size_t total = size + picture_packed_bytes(s.picture);
    for (const auto& entry : s.history) total += entry_bytes(*entry);
    while (!s.history.empty() && (total > history_byte_limit || s.history.size() >= size_t(s.rewind_capacity))) {
        total -= entry_bytes(*s.history.front());
        drop_oldest();
    }
    const uint32_t key = uint32_t(frame);
    if (!snapshot_store_put(s.store, key, image, size)) return session_failure("Could not retain rewind snapshot");
    RewindEntry& entry = *s.history.emplace_back(fresh_entry());
    entry.key = key;
    entry.frame = frame;
    entry.size = size;
    std::memcpy(entry.thumbnail, s.thumbnail, sizeof entry.thumbnail);
    entry.picture_version = states_new_picture_version();
    entry.thumbnail_valid = s.thumbnail_captured;
    // The entry keeps this capture's picture; the one it gives back (from
    // a retired entry) is emptied, its memory kept for the next picture.
    std::swap(entry.picture, s.picture);
    s.picture.words.clear();
    s.picture.width = s.picture.height = 0;
    s.last_capture_frame = frame;
    return {true, ""};
}

}  // namespace

void states_clear_history() {
    SessionStates& s = session_states;
    for (auto& entry : s.history) retire(std::move(entry));
    s.history.clear();
    snapshot_store_clear(s.store);
    s.last_capture_frame = -1;
}

void states_clear_rewind() { states_clear_history(); }

void states_configure_rewind(bool enabled, int capacity, int interval) {
    SessionStates& s = session_states;
    capacity = std::clamp(capacity, capacity_min, capacity_max);
    interval = std::clamp(interval, 1, interval_max);
    if (enabled == s.rewind_enabled && capacity == s.rewind_capacity && interval == s.rewind_interval) return;
    states_clear_history();
    s.rewind_enabled = enabled;
    s.rewind_interval = interval;
    if (capacity != s.rewind_capacity) {
        s.rewind_capacity = capacity;
        snapshot_store_free(s.store);
        s.store = nullptr;  // the next capture makes one of the new size
    }
}

bool session_rewind_enabled() { return session_states.rewind_enabled; }

void states_capture_rewind_picture(const uint32_t* pixels, int width, int height) {
    picture_pack(pixels, width, height, session_states.picture);
}

bool session_rewind_due(int64_t frame) {
    const SessionStates& s = session_states;
    if (!s.rewind_enabled) return false;
    return s.last_capture_frame < 0 || frame < s.last_capture_frame ||
           frame - s.last_capture_frame >= s.rewind_interval;
}

SessionResult session_rewind_capture(int64_t frame) {
    SessionStates& s = session_states;
    if (!session_states_allowed()) {
        states_clear_history();  // online play keeps no history
        return session_states_refused();
    }
    if (!s.rewind_enabled) return session_failure("Rewind is disabled");
    if (!s.store) s.store = snapshot_store_create(uint32_t(s.rewind_capacity));
    if (!s.store) return session_failure("Could not retain rewind snapshot");
    if (frame < s.last_capture_frame) states_clear_history();
    // A full history gives up its oldest entry before the new image is
    // made, so the image and the entry reuse the memory just released
    // instead of faulting in fresh pages on every capture.
    while (s.history.size() >= size_t(s.rewind_capacity)) drop_oldest();
    uint8_t* image = nullptr;
    size_t size = 0;
    SessionResult result = {false, ""};
    if (!session_state_images().save(&image, &size, result.message, sizeof result.message)) {
        std::free(image);
        return result;
    }
    if (size == 0 || size > state_image_limit) {
        std::free(image);
        return session_failure("Rewind snapshot exceeds the memory limit");
    }
    return keep_moment(frame, image, size);
}

SessionResult session_rewind_resume(size_t index) {
    SessionStates& s = session_states;
    if (!session_states_allowed()) return session_states_refused();
    if (s.history.empty()) return session_failure("No rewind history yet");
    const RewindEntry& chosen = *s.history[std::min(index, s.history.size() - 1)];
    size_t size = 0;
    const uint8_t* image = snapshot_store_get(s.store, chosen.key, &size);
    if (!image) return session_failure("History entry unavailable");
    SessionResult result = {false, ""};
    if (!session_state_images().load(image, size, result.message, sizeof result.message)) return result;
    const uint32_t key = chosen.key;
    const int64_t frame = chosen.frame;
    snapshot_store_remove_newer(s.store, key);
    while (!s.history.empty() && s.history.back()->key > key) {
        retire(std::move(s.history.back()));
        s.history.pop_back();
    }
    s.last_capture_frame = frame;
    session_after_state_load(RewindAfterLoad::keep);
    result.ok = true;
    return result;
}

size_t states_rewind_count() { return session_states.history.size(); }

size_t states_rewind_bytes() {
    size_t total = 0;
    for (const auto& entry : session_states.history) total += entry_bytes(*entry) + sizeof entry->thumbnail;
    return total;
}

int64_t states_rewind_frame(size_t index) {
    const auto& history = session_states.history;
    return index < history.size() ? history[index]->frame : -1;
}

const RewindEntry* session_rewind_entry(size_t index) {
    const auto& history = session_states.history;
    return index < history.size() ? history[index].get() : nullptr;
}
