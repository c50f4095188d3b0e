/*
 * Keeps machine images in one fixed array and finds them by a linear walk, with no index or sort
 * order. A put overwrites the entry with the same key, else takes a free entry, else evicts one;
 * capture feeds put from a callback, and restore hands a stored image to another callback. The
 * used flags and count must change together, because put trusts count to tell a full table from
 * one with room.
 */
#include "session/snapshot_store.h"

#include <cstdlib>

namespace {

constexpr uint32_t default_capacity = 40;
constexpr uint32_t capacity_limit = 512;

// Expects a used entry: count drops unconditionally and, being unsigned, would wrap below zero.
// Zeroing the entry clears used and leaves a null data pointer, which a later clear can pass to
// free.
void release(SnapshotStore* store, SnapshotEntry& entry) {
    std::free(entry.data);
    entry = {};
    store->count -= 1;
}

}  // namespace

SnapshotStore* snapshot_store_create(uint32_t capacity) {
    if (capacity == 0) capacity = default_capacity;
    if (capacity > capacity_limit) capacity = capacity_limit;
    auto* store = static_cast<SnapshotStore*>(std::calloc(1, sizeof(SnapshotStore)));
    if (!store) return nullptr;
    store->entries = static_cast<SnapshotEntry*>(std::calloc(capacity, sizeof(SnapshotEntry)));
    if (!store->entries) {
        std::free(store);
        return nullptr;
    }
    store->capacity = capacity;
    return store;
}

void snapshot_store_free(SnapshotStore* store) {
    if (!store) return;
    snapshot_store_clear(store);
    std::free(store->entries);
    std::free(store);
}

void snapshot_store_clear(SnapshotStore* store) {
    if (!store) return;
    for (uint32_t i = 0; i < store->capacity; ++i) {
        std::free(store->entries[i].data);
        store->entries[i] = {};
    }
    store->count = 0;
    store->cursor = 0;
}

bool snapshot_store_put(SnapshotStore* store, uint32_t key, uint8_t* data, size_t size) {
    if (!store || !data || !size) {
        std::free(data);
        return false;
    }
    // Replacing in place comes first so that a key stays unique and a full table evicts nothing
    // for it; count and cursor stay as they are.
    if (SnapshotEntry* same = snapshot_store_find(store, key)) {
        std::free(same->data);
        same->data = data;
        same->size = size;
        return true;
    }
    int64_t slot = -1;
    if (store->count < store->capacity) {
        for (uint32_t n = 0; n < store->capacity && slot < 0; ++n) {
            // The search wraps round the table: with capacity 4 and cursor 3 it tries 3, 0, 1, 2.
            const uint32_t i = (store->cursor + n) % store->capacity;
            if (!store->entries[i].used) slot = i;
        }
        if (slot >= 0) store->count += 1;
    } else {
        // Full: the lowest key gives way; among equal keys the later entry.
        for (uint32_t i = 0; i < store->capacity; ++i) {
            const SnapshotEntry& entry = store->entries[i];
            // The new key takes no part in the comparison: a full table of 10, 20, 30 that is
            // given 5 loses 10 and keeps 5.
            if (entry.used && (slot < 0 || entry.key <= store->entries[slot].key)) slot = i;
        }
        if (slot >= 0) std::free(store->entries[slot].data);
    }
    // Reached only if count and the used flags disagree; the buffer is freed because put owns it
    // even when it fails.
    if (slot < 0) {
        std::free(data);
        return false;
    }
    store->entries[slot] = {1, key, data, size};
    store->cursor = uint32_t(slot + 1) % store->capacity;
    return true;
}

// The returned image still belongs to the store and is valid until its entry is replaced, evicted,
// removed or cleared.
const uint8_t* snapshot_store_get(const SnapshotStore* store, uint32_t key, size_t* size) {
    if (size) *size = 0;
    if (!store) return nullptr;
    for (uint32_t i = 0; i < store->capacity; ++i) {
        const SnapshotEntry& entry = store->entries[i];
        if (!entry.used || entry.key != key) continue;
        if (size) *size = size_t(entry.size);
        return entry.data;
    }
    return nullptr;
}

SnapshotEntry* snapshot_store_find(SnapshotStore* store, uint32_t key) {
    if (!store) return nullptr;
    for (uint32_t i = 0; i < store->capacity; ++i)
        if (store->entries[i].used && store->entries[i].key == key) return &store->entries[i];
    return nullptr;
}

bool snapshot_store_remove(SnapshotStore* store, uint32_t key) {
    SnapshotEntry* entry = snapshot_store_find(store, key);
    if (!entry) return false;
    release(store, *entry);
    return true;
}

// Strictly newer: with keys 10, 20, 30 and 40, key 20 removes two entries and keeps 20 itself.
uint32_t snapshot_store_remove_newer(SnapshotStore* store, uint32_t key) {
    if (!store) return 0;
    uint32_t removed = 0;
    for (uint32_t i = 0; i < store->capacity; ++i) {
        if (!store->entries[i].used || store->entries[i].key <= key) continue;
        release(store, store->entries[i]);
        removed += 1;
    }
    return removed;
}

uint32_t snapshot_store_capacity(const SnapshotStore* store) { return store ? store->capacity : 0; }
uint32_t snapshot_store_count(const SnapshotStore* store) { return store ? store->count : 0; }

uint32_t snapshot_store_oldest_key(const SnapshotStore* store) {
    bool any = false;
    uint32_t key = 0;
    for (uint32_t i = 0; store && i < store->capacity; ++i) {
        const SnapshotEntry& entry = store->entries[i];
        // The flag lets the first used entry set the key; without it the starting 0 would beat
        // every stored key.
        if (entry.used && (!any || entry.key < key)) key = entry.key, any = true;
    }
    return key;
}

uint32_t snapshot_store_newest_key(const SnapshotStore* store) {
    uint32_t key = 0;
    for (uint32_t i = 0; store && i < store->capacity; ++i)
        if (store->entries[i].used && store->entries[i].key > key) key = store->entries[i].key;
    return key;
}

bool snapshot_store_capture(SnapshotStore* store, uint32_t key, const SnapshotCallbacks* callbacks) {
    if (!store || !callbacks || !callbacks->capture) return false;
    uint8_t* data = nullptr;
    size_t size = 0;
    // Success without data or size counts as failure, and a buffer left behind by a failed
    // callback is freed here.
    if (!callbacks->capture(callbacks->user_data, key, &data, &size) || !data || !size) {
        std::free(data);
        return false;
    }
    return snapshot_store_put(store, key, data, size);
}

bool snapshot_store_restore(SnapshotStore* store, uint32_t key, const SnapshotCallbacks* callbacks) {
    if (!callbacks || !callbacks->restore) return false;
    size_t size = 0;
    const uint8_t* data = snapshot_store_get(store, key, &size);
    return data && callbacks->restore(callbacks->user_data, key, data, size) != 0;
}
