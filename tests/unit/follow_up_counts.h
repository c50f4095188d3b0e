// What a state load's follow-up does that the tests count: the queued
// sound dropped and the game module told.
#pragma once

#include "runtime/game_adapter.h"

namespace follow_up_counts {

struct Effects {
    int audio_cleared = 0;
    int game_told = 0;
};
inline Effects effects;

inline void count_audio_clear() { ++effects.audio_cleared; }
inline void count_state_loaded(uint64_t) { ++effects.game_told; }

inline GameHooks counting_hooks() {
    GameHooks hooks = {};
    hooks.state_loaded = count_state_loaded;
    return hooks;
}
inline const GameHooks hooks = counting_hooks();

}  // namespace follow_up_counts
