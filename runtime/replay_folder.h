// The replay folder across sessions: what earlier runs left there is held
// to a total size, so short runs do not pile up without end.
#pragma once

#include <cstdint>

// Earlier sessions' replay files kept in the folder, at most.
constexpr uint64_t replay_folder_kept_bytes = uint64_t(32) << 20;

// Removes replay segments and their sidecars from folder, oldest first,
// until those left total at most kept_bytes; other files stay.
void replay_prune_folder(const char* folder, uint64_t kept_bytes);
