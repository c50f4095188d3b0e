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

// Writes text to path unless the file already holds exactly that text (so an
// unchanged unit is not compiled again).
bool write_if_changed(const std::string& path, const std::string& text, std::string& error);
