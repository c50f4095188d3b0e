// The runtime's drive control around the disk swap controller: the eject,
// insert, action and select entry points with their log lines, the
// per-frame step, the scheduled disk events of the command line and input
// scripts, and the "HOST" save-state section that carries the controller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/disk_swap.h"

// The process-wide controller, created with the runtime's callbacks.
DiskSwap& disk_swap_controller();

DiskAction disk_action(uint64_t now_ms, long frame);
int disk_select_side(uint64_t now_ms, long frame, int side);
bool disk_auto_step(uint64_t now_ms, long frame);
bool disk_eject(long frame);
bool disk_insert(long frame, int side);
int disk_last_side();
// Remembers a side of the loaded image for the next insert; answers the
// side count (a side outside it is not taken).
int disk_set_last_side(int side);
// The length of one emulated frame, the pace the frame loops keep.
double disk_frame_seconds();
bool disk_drive_status(uint64_t now_ms, DiskDriveStatus& out);

// The disk steps every frame loop, headless or in the window, runs around
// one emulated frame: before it the scheduled disk events and the swap
// controller's step (left out when a replay must add no automatic action),
// after it the disk-save policy with the count of frames done.
void disk_steps_before_frame(int64_t frame, uint64_t now_ms, bool controller_step);
void disk_steps_after_frame(int64_t frames_done);

// A disk side word: "1A".."9B", "A", "B", or a number below 256; -1 otherwise.
int cli_disk_side(const char* text);
// Side texts as cli_disk_side reads them. Words: eject / DISK_EJECT [side], insert / DISK_INSERT [side],
// select / DISK_SELECT side, action / DISK_ACTION.
bool disk_event_add(int64_t frame, const char* word, const char* side_text);
// The word of an event letter ('E', 'I', 'S', 'A').
const char* disk_event_word(char action);
bool disk_events_pending();
size_t disk_event_count();
// Runs every event due by frame, once; events before the first frame run
// are passed over with disk_events_skip_to.
void disk_events_run(int64_t frame);
void disk_events_skip_to(int64_t frame);

// The HOST save-state section (40 bytes).
constexpr size_t disk_host_state_size = 40;
size_t disk_host_state_save(uint8_t* buffer, size_t capacity);
bool disk_host_state_load(const uint8_t* data, size_t size, bool apply);
// The frame number the last applied HOST section carried (-1 none).
int64_t disk_host_loaded_frame();
