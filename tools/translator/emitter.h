// Writes the translator's output: one C++ translation unit per 4 KB bank of
// PRG ROM (native_bank_00.cpp ... native_bank_31.cpp; a bank without code
// gets an empty file, so the set of files is known before the image is
// read), the dispatch tables (native_tables.cpp) and a summary.
#pragma once

#include <string>

#include "tools/translator/code_finder.h"

constexpr int emitted_unit_files = 32;

struct EmitStats {
    uint32_t pieces = 0;
    uint32_t straddle_rows = 0;
    uint32_t chunks = 0;  // (bank, page) pairs with code
};

// False with a sentence in error when a file cannot be written.
bool emit_translation(const CodeMap& code, const std::string& out_dir, EmitStats& stats, std::string& error);

// What the runtime compares with the image it is given, and its names.
struct BuildNames {
    uint32_t prg_hash;
    uint32_t header_hash;
    std::string program_name;  // "game"
    std::string title;         // "Icebrand"
    std::string content_sha256;  // hex; the launcher verifies the chosen file with it
};
// build_identity.cpp: the build's identity record, in place of the default
// build's (which has no program name and checks nothing).
std::string identity_text(const BuildNames& names);

// Writes text to path unless the file already holds exactly that text (so an
// unchanged unit is not compiled again).
bool write_if_changed(const std::string& path, const std::string& text, std::string& error);
