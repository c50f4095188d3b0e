// Save states: one self-describing byte image of the whole machine, a
// 32-byte header followed by tagged sections, each a verbatim copy of one
// unit's state record. The same image serves state files, the window's slots
// and rewind, the QA server and replay checkpoints. A reader checks every
// section before any byte of the machine changes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/output_file.h"

// A tag is four letters stored so that it reads as its letters in the file.
constexpr uint32_t state_tag(const char (&letters)[5]) {
    return uint32_t(uint8_t(letters[0])) | uint32_t(uint8_t(letters[1])) << 8 | uint32_t(uint8_t(letters[2])) << 16 |
           uint32_t(uint8_t(letters[3])) << 24;
}

struct CycStateHeader {
    char magic[8];           // "CYCSTATE"
    uint32_t version;        // 4 PAL, else 3 with a Zapper attached, else 2; 1 to 4 are read
    uint32_t prg_hash;       // cart_prg_hash of the running PRG ROM
    uint32_t build_word;     // the header-metadata hash the build expects
    uint32_t layout_hash;    // state_layout_hash
    uint32_t program_crc;    // CRC-32 of the build's program name, 0 without one
    uint32_t frame;          // machine frame number when saved
};
static_assert(sizeof(CycStateHeader) == 32);
static_assert(offsetof(CycStateHeader, version) == 8);
static_assert(offsetof(CycStateHeader, layout_hash) == 20);
static_assert(offsetof(CycStateHeader, frame) == 28);

// Followed by length bytes of data; the sections end with "END ".
struct CycStateSection {
    uint32_t tag;
    uint32_t length;
};
static_assert(sizeof(CycStateSection) == 8);

constexpr size_t state_section_limit = 256;          // sections before END, END included
constexpr uint32_t state_mod_name_field = 64;
constexpr uint32_t state_mod_blob_limit = 1u << 20;  // bytes a mod state may add

// A host's own section ("HOST"): save with a null buffer answers the size;
// load with apply false only validates.
struct StateHostHandlers {
    size_t (*save)(uint8_t* buffer, size_t capacity);
    bool (*load)(const uint8_t* data, size_t size, bool apply);
};

// Counted up by every successful load (the replay recorder watches it).
extern uint32_t state_load_count;

// Builds an image of the running machine into a new buffer the caller frees
// with std::free.
bool state_save_memory(uint8_t** data, size_t* size, char* error, size_t error_capacity);
// Replaces the machine with the image only when every check passes.
bool state_load_memory(const uint8_t* data, size_t size, char* error, size_t error_capacity);
// Written through the atomic file write: the previous file survives a failure.
bool state_save_file(const char* path, char* error, size_t error_capacity);
// What a file the program names itself (a slot, the quick state, a QA
// client's path) must already be for a state to replace it.
extern const FileKind save_state_file_kind;
bool state_load_file(const char* path, char* error, size_t error_capacity);
void state_set_host_handlers(const StateHostHandlers* handlers);
uint32_t state_layout_hash();
