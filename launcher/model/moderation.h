// Players the user chose to ignore (chat hidden) or block (hidden
// everywhere), keyed by the lobby server's account id: a process-wide
// table of at most 512 entries and the file moderation.ini, loaded once by
// the run loop and rewritten after every change.
#pragma once

#include <cstddef>
#include <cstdint>

struct ModerationEntry {
    char id[40];
    char label[64];  // only a label: never matched
    int32_t level;   // 1 ignored, 2 blocked
};
constexpr int moderation_capacity = 512;

void moderation_load(const char* directory);
// 0, or -1 when never loaded or the file cannot be written.
int moderation_save();
void moderation_set(const char* id, const char* label, int level);
int moderation_level(const char* id);
int moderation_is_listed(const char* id);
int moderation_is_blocked(const char* id);
int moderation_count();
int moderation_entry(int index, char* id, size_t id_size, char* label, size_t label_size, int* level);
size_t moderation_blocked_ids(char* buffer, size_t size);
void moderation_trim(char* line);
