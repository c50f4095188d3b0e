// A fixed table of in-memory machine images by 32-bit key (the rewind
// history keys them by frame number). When the table is full the lowest key
// gives way. The store owns every image put into it.
#pragma once

#include <cstddef>
#include <cstdint>

struct SnapshotEntry {
    uint32_t used;
    uint32_t key;
    uint8_t* data;  // heap buffer owned by the store
    uint64_t size;
};

struct SnapshotStore {
    SnapshotEntry* entries;
    uint32_t capacity;  // 0 at creation gives 40, more than 512 gives 512
    uint32_t count;
    uint32_t cursor;    // where the search for a free entry starts
};

struct SnapshotCallbacks {
    void* user_data;
    int (*capture)(void* user, uint32_t key, uint8_t** data, size_t* size);  // data from std::malloc
    int (*restore)(void* user, uint32_t key, const uint8_t* data, size_t size);
};

SnapshotStore* snapshot_store_create(uint32_t capacity);
void snapshot_store_free(SnapshotStore* store);
void snapshot_store_clear(SnapshotStore* store);
// Takes ownership of a non-empty std::malloc buffer in every case: after the
// call the caller never frees it. False without a store, data or size.
bool snapshot_store_put(SnapshotStore* store, uint32_t key, uint8_t* data, size_t size);
const uint8_t* snapshot_store_get(const SnapshotStore* store, uint32_t key, size_t* size);
SnapshotEntry* snapshot_store_find(SnapshotStore* store, uint32_t key);
bool snapshot_store_remove(SnapshotStore* store, uint32_t key);
uint32_t snapshot_store_remove_newer(SnapshotStore* store, uint32_t key);
uint32_t snapshot_store_capacity(const SnapshotStore* store);
uint32_t snapshot_store_count(const SnapshotStore* store);
uint32_t snapshot_store_oldest_key(const SnapshotStore* store);  // 0 when empty
uint32_t snapshot_store_newest_key(const SnapshotStore* store);  // 0 when empty
bool snapshot_store_capture(SnapshotStore* store, uint32_t key, const SnapshotCallbacks* callbacks);
bool snapshot_store_restore(SnapshotStore* store, uint32_t key, const SnapshotCallbacks* callbacks);
