// The disk swap controller: one "disk" button (and sometimes a side chooser)
// turned into ejects and inserts with human timing. The first press only
// shows the drive panel; further presses while it is visible swap to the
// next side or step the target on; the insert happens a few frames after
// the eject, and an eject never interrupts a disk write. It sees the drive
// only through its callbacks.
#pragma once

#include <cstdint>

struct DiskSwapOps {
    void* user;
    int (*current_side)(void* user);   // -1 empty
    int (*side_count)(void* user);
    void (*eject)(void* user);
    bool (*insert)(void* user, int side);
    bool (*motor_on)(void* user);
    bool (*writing)(void* user);
    const char* (*save_text)(void* user);
};

enum DiskAction : int { disk_action_none, disk_action_peek, disk_action_swap, disk_action_next, disk_action_insert };
const char* disk_action_word(DiskAction action);

struct DiskSwap {
    DiskSwapOps ops;
    uint32_t hold_ms;            // the panel stays up this long after a press
    uint32_t settle_frames;      // from the eject to the insert
    uint64_t panel_deadline_ms;
    uint8_t panel_shown;
    int32_t target;              // -1 none
    uint8_t waiting;             // the eject waits for the disk write to end
    uint64_t target_deadline;    // frame
    int32_t last_side;
    uint32_t presses, peeks, swaps, inserts;
};

struct DiskDriveStatus {
    uint8_t panel_visible;
    uint8_t swapping;
    uint8_t waiting;
    int32_t side;
    int32_t target;
    int32_t next_side;
    int32_t side_count;
    uint8_t motor_on;
    const char* save_text;
};

void disk_swap_init(DiskSwap& swap, const DiskSwapOps& ops);
DiskAction disk_swap_press(DiskSwap& swap, uint64_t now_ms, uint64_t frame);
// 0 refused, 1 already in, 2 swapping, 3 target changed, 4 insert pending.
int disk_swap_select(DiskSwap& swap, uint64_t now_ms, uint64_t frame, int side);
bool disk_swap_step(DiskSwap& swap, uint64_t now_ms, uint64_t frame);
void disk_swap_cancel(DiskSwap& swap);
bool disk_swap_status(const DiskSwap& swap, uint64_t now_ms, DiskDriveStatus& out);

// "DISK %d SIDE %c", or "NO DISK" for a negative side.
void disk_side_name(char* buffer, unsigned capacity, int side);
// The drive panel's two lines (button word: "DISK" when empty or null).
void disk_status_text(const DiskDriveStatus& status, const char* button, char* line1, unsigned capacity1,
                      char* line2, unsigned capacity2);
