// RAM views: translated code compiled for one known byte image of a block of
// code the game runs from RAM. Before a view runs, the bytes in RAM must
// still equal the image it was compiled from; a store into any of them
// makes it unknown again. The interpreter step asks for a view before every
// instruction it would interpret; without one the instruction is
// interpreted and noted for the capture log (core/capture_log.h).
//
// The table of views is a build product like the translated units; this
// program compiles none (core/ramview_table_empty.cpp), so every lookup
// answers -1 and every RAM instruction is interpreted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct RamViewRun {
    uint16_t address;
    uint16_t length;
};

struct RamView {
    void (*run)();               // runs from CpuRegisters.pc, leaves the next pc there
    const uint16_t* entries;     // the pcs at which the view may be entered
    const RamViewRun* runs;      // the byte ranges whose content the view assumes
    const uint8_t* expected;     // the assumed bytes of all runs, run after run
    uint16_t entry_count;
    uint16_t run_count;
    uint32_t hash;               // identifies the view (the list prints it)
    uint32_t image_hash;         // the code image it was compiled from (the capture log's IMAGE)
};

struct RamViewTable {
    const RamView* const* views;
    uint32_t count;
};
// One definition per program: empty here; a build with views links its own.
extern const RamViewTable ram_view_table;

enum RamViewState : uint8_t { view_unknown = 0, view_valid = 1, view_invalid = 2, view_unusable = 3 };

// For the process; snapshots save and restore them.
struct RamViewStats {
    uint64_t cycles;             // spent in views (added by the interpreter step)
    uint64_t entries;            // view runs
    uint64_t validated;
    uint64_t rejected;
    uint64_t invalidated;        // by stores
    uint64_t exits_after_store;  // views left early because a store hit their bytes
    uint64_t ram_instructions;   // RAM instructions interpreted (added by the capture note)
    uint32_t validated_this_frame;
    uint32_t entries_this_frame;
};
extern RamViewStats ramview_stats;
// The cycles spent in views, under the name the frame runner and the run
// summary use.
inline uint64_t& ramview_cycles = ramview_stats.cycles;
// Raised by the store watch when a valid view's byte changes during its run.
extern uint8_t ramview_left_early;

// Capture space: CPU RAM $0000-$07FF as 0..$7FF, $6000-$DFFF as $800..$87FF.
constexpr uint32_t capture_index_count = 0x8800;
constexpr uint32_t capture_index_of(uint16_t address) { return address < 0x0800 ? address : address - 0x5800u; }
constexpr uint16_t capture_address_of(uint32_t index) { return uint16_t(index < 0x800 ? index : index + 0x5800); }

void ramview_reset();
// The CPU pages ($xx00-$xxFF) in which some usable view has an entry pc; all
// clear without views, so the interpreter step's question "is there a view
// here?" costs one test in the common case.
extern uint8_t ramview_entry_pages[256];
int ramview_lookup_listed(uint16_t pc);
// The view to run at pc, or -1.
inline int ramview_lookup(uint16_t pc) {
    if (!ramview_entry_pages[pc >> 8]) [[likely]]
        return -1;
    return ramview_lookup_listed(pc);
}
void ramview_run(int view);
void ramview_on_store(uint32_t capture_index, uint8_t value);
void ramview_end_frame();
size_t ramview_state_size();
void ramview_state_save(uint8_t* destination);
void ramview_state_load(const uint8_t* source);
void ramview_state_reset();
uint32_t ramview_count();
uint32_t ramview_usable_count();
void ramview_write_list(FILE* file);
const char* ramview_state_name(uint8_t state);
