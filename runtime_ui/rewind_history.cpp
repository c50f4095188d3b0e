// The rewind history: an in-memory machine image every few frames, each
// with a thumbnail and its full-size picture packed, bounded by an entry count and a byte budget, kept
// oldest first beside the snapshot store that owns the images.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime_ui/states_module.h"

namespace {

constexpr size_t history_byte_limit = size_t(128) << 20;
constexpr int capacity_min = 4, capacity_max = 240;
constexpr int interval_max = 60;

// An entry's share of the byte budget: its machine image and its picture.
size_t entry_bytes(const RewindEntry& entry) { return size_t(entry.size) + picture_packed_bytes(entry.picture); }

void retire(std::unique_ptr<RewindEntry> entry) {
    states_module.spare_entries.push_back(std::move(entry));
}

void drop_oldest() {
    StatesModule& m = states_module;
    snapshot_store_remove(m.store, m.history.front()->key);
    retire(std::move(m.history.front()));
    m.history.pop_front();
}

std::unique_ptr<RewindEntry> fresh_entry() {
    auto& spares = states_module.spare_entries;
    if (spares.empty()) return std::unique_ptr<RewindEntry>(new RewindEntry);
    std::unique_ptr<RewindEntry> entry = std::move(spares.back());
    spares.pop_back();
    return entry;
}

}  // namespace

void states_clear_history() {
    StatesModule& m = states_module;
    for (auto& entry : m.history) retire(std::move(entry));
    m.history.clear();
    snapshot_store_clear(m.store);
    m.last_capture_frame = -1;
    m.rewind_cursor = 0;
}

void states_clear_rewind() { states_clear_history(); }

void states_configure_rewind(bool enabled, int capacity, int interval) {
    StatesModule& m = states_module;
    capacity = std::clamp(capacity, capacity_min, capacity_max);
    interval = std::clamp(interval, 1, interval_max);
    if (enabled == m.rewind_enabled && capacity == m.rewind_capacity && interval == m.rewind_interval) return;
    states_clear_history();
    m.rewind_enabled = enabled;
    m.rewind_interval = interval;
    if (capacity != m.rewind_capacity) {
        m.rewind_capacity = capacity;
        if (m.store) {
            snapshot_store_free(m.store);
            m.store = snapshot_store_create(uint32_t(capacity));
        }
    }
}

void states_capture_rewind_picture(const uint32_t* pixels, int width, int height) {
    picture_pack(pixels, width, height, states_module.picture);
}

bool states_rewind_due(int64_t frame) {
    const StatesModule& m = states_module;
    if (!m.rewind_enabled || !m.store || m.mode != STATE_PANEL_CLOSED || !states_available()) return false;
    return m.last_capture_frame < 0 || frame < m.last_capture_frame ||
           frame - m.last_capture_frame >= m.rewind_interval;
}

void states_capture_rewind(int64_t frame) {
    StatesModule& m = states_module;
    if (!states_available()) {
        states_clear_history();  // online play keeps no history
        return;
    }
    if (!states_rewind_due(frame)) return;
    if (frame < m.last_capture_frame) states_clear_history();
    // A full history gives up its oldest entry before the new image is
    // made, so the image and the entry reuse the memory just released
    // instead of faulting in fresh pages on every capture.
    while (m.history.size() >= size_t(m.rewind_capacity)) drop_oldest();
    uint8_t* image = nullptr;
    size_t size = 0;
    char error[256] = {};
    if (!m.host.save_to_memory(&image, &size, error, sizeof error)) {
        std::free(image);
        states_set_status(error);
        return;
    }
    if (size == 0 || size > state_image_limit) {
        std::free(image);
        states_set_status("Rewind snapshot exceeds the memory limit");
        return;
    }
    size_t total = size + picture_packed_bytes(m.picture);
    for (const auto& entry : m.history) total += entry_bytes(*entry);
    while (!m.history.empty() && (total > history_byte_limit || m.history.size() >= size_t(m.rewind_capacity))) {
        total -= entry_bytes(*m.history.front());
        drop_oldest();
    }
    const uint32_t key = uint32_t(frame);
    if (!snapshot_store_put(m.store, key, image, size)) {
        states_set_status("Could not retain rewind snapshot");
        return;
    }
    RewindEntry& entry = *m.history.emplace_back(fresh_entry());
    entry.key = key;
    entry.frame = frame;
    entry.size = size;
    std::memcpy(entry.thumbnail, m.thumbnail, sizeof entry.thumbnail);
    entry.picture_version = states_new_picture_version();
    entry.thumbnail_valid = m.thumbnail_captured;
    // The entry keeps this capture's picture; the one it gives back (from
    // a retired entry) is emptied, its memory kept for the next picture.
    std::swap(entry.picture, m.picture);
    m.picture.words.clear();
    m.picture.width = m.picture.height = 0;
    m.last_capture_frame = frame;
}

void states_resume_rewind() {
    StatesModule& m = states_module;
    if (!states_available() || m.history.empty()) return;
    const size_t index = std::min(m.rewind_cursor, m.history.size() - 1);
    const RewindEntry& chosen = *m.history[index];
    size_t size = 0;
    const uint8_t* image = snapshot_store_get(m.store, chosen.key, &size);
    if (!image) {
        states_set_status("History entry unavailable");
        return;
    }
    char error[256] = {};
    if (!m.host.load_from_memory(image, size, error, sizeof error)) {
        states_set_status(error);
        return;
    }
    const uint32_t key = chosen.key;
    const int64_t frame = chosen.frame;
    snapshot_store_remove_newer(m.store, key);
    while (!m.history.empty() && m.history.back()->key > key) {
        retire(std::move(m.history.back()));
        m.history.pop_back();
    }
    m.last_capture_frame = frame;
    m.rewind_cursor = m.history.empty() ? 0 : m.history.size() - 1;
    m.mode = STATE_PANEL_CLOSED;
    states_set_status("Resumed from rewind");
}

size_t states_rewind_count() { return states_module.history.size(); }

size_t states_rewind_bytes() {
    size_t total = 0;
    for (const auto& entry : states_module.history) total += entry_bytes(*entry) + sizeof entry->thumbnail;
    return total;
}

int64_t states_rewind_frame(size_t index) {
    const auto& history = states_module.history;
    return index < history.size() ? history[index]->frame : -1;
}

void states_set_rewind_cursor(size_t index) {
    const size_t count = states_module.history.size();
    states_module.rewind_cursor = count ? std::min(index, count - 1) : 0;
}
