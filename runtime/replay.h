// Replay recording of window runs ("CYCREPLAY 2"): per frame the input
// bytes and, after the frame, two machine hashes and the CPU registers,
// cut into segments that each start with a save-state checkpoint so any
// segment replays alone. Files are written by the replay writer's thread.
#pragma once

#include <cstdint>

// Starts recording (unless CORVANE_REPLAY_RECORD starts with "0"); false
// when recording is off.
bool replay_init(const char* name);
// The settings file copied beside each segment (null or "": none).
void replay_set_config_path(const char* path);
void replay_set_policy(uint32_t word);
void replay_record_input(const uint8_t pads[2], const uint8_t aux[4], const uint8_t latched[2]);
void replay_record_hash();
void replay_shutdown();

void replay_pause(const char* reason);
bool replay_is_recording();
const char* replay_segment_path();
