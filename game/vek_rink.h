// The rink memory: every background pixel of the playfield the module has
// seen, in the rink's own coordinates (1024 x 480), kept across runs in
// "rink.bin" in the user's data directory. The wide view shows from it what
// the console does not draw in this frame.
#pragma once

#include <cstdint>
#include <string>

constexpr int rink_columns = 1024;
constexpr int rink_rows = 480;
constexpr int rink_saved_rows = 320;

enum RinkState : uint8_t { rink_empty = 0, rink_backdrop = 1, rink_opaque = 2 };

struct RinkMemory {
    uint8_t state[rink_rows][rink_columns];
    uint32_t colour[rink_rows][rink_columns];  // 0xFFRRGGBB where learned
    bool has_snapshot;
    uint32_t snapshot[16];  // background palette of the first qualifying frame
    bool loaded;            // the file was read since the last reset
    long pending;           // new pixels of the saved rows since the last save
};
extern RinkMemory vek_rink;

// "<data dir>/VekPlinth/rink.bin"; empty without XDG_DATA_HOME and HOME.
std::string vek_rink_path();
void vek_rink_load();
// Writes the file whole (never a torn file) under a temporary name of its
// own; false on any failure, the previous file then stays.
bool vek_rink_save();
// Saves pixels learned since the last save, if any (at exit, and before a
// reset forgets them).
void vek_rink_save_pending();
// Forgets every learned pixel and the loaded flag; the snapshot stays.
void vek_rink_clear();
// The learned pixel at (row, world column), or at its mirror column 831 - w
// (the rink is symmetric); false when neither is learned or both lie
// outside the memory.
bool vek_rink_lookup(int row, int column, uint8_t* state, uint32_t* colour);
// Learning at the end of a capture.
void vek_rink_learn();
