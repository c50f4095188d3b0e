// What a build was translated from. The game build compiles in the values of
// the one cartridge image it accepts; the default build has no program name,
// so it checks no identity and loads any supported image.
#pragma once

#include <cstdint>

struct BuildIdentity {
    uint32_t expected_prg_hash;     // cart_prg_hash of the translated image
    uint32_t expected_bios_crc32;   // disk programs: the BIOS the build expects; 0 unset
    uint32_t expected_header_hash;  // header_metadata_hash; also the save-state build word
    uint8_t default_console_kind;   // ConsoleKind when --console is not given
    const char* program_name;       // empty: no identity check
    const char* game_title;         // the window title; empty: the program name
    const char* default_rom_path;   // used when no ROM is named; empty: none
    const char* bios_path;          // headless disk runs; empty: none
    const char* hle_words;          // disk-system HLE words of the build; empty: none
    const char* content_sha256;     // hex SHA-256 of the image after its header (the launcher's check); empty: none
};

const BuildIdentity& build_identity();
bool build_checks_identity();  // the build has a program name
