// icebrand_translate: turns the PRG code of a cartridge image into C++ units
// that run on the cycle-exact runtime, with the dispatch tables that reach
// them. Run by the build (cmake/translate.cmake).
//
// icebrand_translate --rom IMAGE --out DIR [--name NAME] [--title TITLE] [--miss-log FILE]...
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/translator/board_model.h"
#include "tools/translator/code_finder.h"
#include "tools/translator/emitter.h"
#include "tools/translator/miss_log.h"
#include "tools/translator/rom_input.h"

namespace {

// An empty rom or out_dir means the option was not given, which parse refuses. A repeated option
// replaces the earlier value, except --miss-log, which adds to the list.
struct Options {
    std::string rom;
    std::string out_dir;
    std::string name = "game";
    std::string title = "Icebrand";
    std::vector<std::string> miss_logs;
};

// Gives exit status 2 for a bad command line, apart from the 1 that main returns when loading,
// reading or writing fails.
int usage() {
    std::fputs("usage: icebrand_translate --rom IMAGE --out DIR [--name NAME] [--title TITLE]\n"
               "                          [--miss-log FILE]...\n",
               stderr);
    return 2;
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        // An option in last place has no value, so no branch below takes it and the parse fails.
        // Each ++i steps over the value, which is then not read as an option itself.
        const bool has_value = i + 1 < argc;
        if (!std::strcmp(argv[i], "--rom") && has_value) options.rom = argv[++i];
        else if (!std::strcmp(argv[i], "--out") && has_value) options.out_dir = argv[++i];
        else if (!std::strcmp(argv[i], "--name") && has_value) options.name = argv[++i];
        else if (!std::strcmp(argv[i], "--title") && has_value) options.title = argv[++i];
        else if (!std::strcmp(argv[i], "--miss-log") && has_value) options.miss_logs.push_back(argv[++i]);
        else return false;
    }
    return !options.rom.empty() && !options.out_dir.empty();
}

// Each line is formatted into the one buffer and appended before the next overwrites it. A line
// over 255 characters would be cut short.
std::string summary_text(const RomInput& rom, const PrgPlacements& placements, const CodeMap& code,
                         const EmitStats& stats, size_t miss_entries) {
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line,
                  "image: mapper %u, PRG %u bytes, %u banks of 4 KB (%u translated), PRG hash %08X, header hash %08X\n",
                  rom.mapper, rom.prg_size, rom.bank_count, code.translated_banks, rom.prg_hash, rom.header_hash);
    out += line;
    for (uint32_t page = 0; page < 8; ++page) {
        // 8 + page is the top hex digit of the page's address: page 0 prints $8000, page 2 $A000
        // and page 7 $F000.
        std::snprintf(line, sizeof line, "page $%X000: banks seen %s, power-on bank %d\n", 8 + page,
                      banks_seen_text(placements, page).c_str(), placements.power_on_bank[page]);
        out += line;
    }
    std::snprintf(line, sizeof line,
                  "code: %u instructions in %u chunks and %u pieces, %u straddle rows; %zu miss-log entries; "
                  "%u jumps into pages the board leaves open; %u untranslatable entries\n",
                  code.instructions, stats.chunks, stats.pieces, stats.straddle_rows, miss_entries,
                  code.unresolved_targets, code.refused_entries);
    out += line;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return usage();
    std::string error;
    RomInput rom;
    // Has to come first: the bank count it sets bounds the miss-log entries and goes to the
    // placement search and the code finder.
    if (!rom_input_load(options.rom, rom, error)) {
        std::fprintf(stderr, "icebrand_translate: %s\n", error.c_str());
        return 1;
    }
    std::vector<EntryPoint> entries;
    // All logs append to one list. A log that cannot be read ends the run here, before any output
    // file is written.
    for (const std::string& path : options.miss_logs)
        if (!read_miss_log(path, rom.bank_count, entries, error)) {
            std::fprintf(stderr, "icebrand_translate: %s\n", error.c_str());
            return 1;
        }
    const PrgPlacements placements = explore_prg_placements(rom.bank_count);
    const CodeMap code = find_code(rom.prg, rom.bank_count, placements, entries);
    EmitStats stats;
    // Fills stats, so the summary can only be built after this call.
    if (!emit_translation(code, options.out_dir, stats, error)) {
        std::fprintf(stderr, "icebrand_translate: %s\n", error.c_str());
        return 1;
    }
    // Filled by position in BuildNames' field order. The two hashes share a type, so swapping them
    // would still compile.
    const BuildNames names{rom.prg_hash, rom.header_hash, options.name, options.title, rom.content_sha256};
    // entries.size() counts log lines taken, so an entry found in two logs counts twice.
    const std::string summary = summary_text(rom, placements, code, stats, entries.size());
    if (!write_if_changed(options.out_dir + "/build_identity.cpp", identity_text(names), error) ||
        !write_if_changed(options.out_dir + "/translation_summary.txt", summary, error)) {
        std::fprintf(stderr, "icebrand_translate: %s\n", error.c_str());
        return 1;
    }
    std::fputs(summary.c_str(), stdout);
    return 0;
}
