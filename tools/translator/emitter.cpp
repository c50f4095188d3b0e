#include "tools/translator/emitter.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/cpu_decode.h"
#include "core/cpu_poll_loops.h"
#include "core/native_block.h"
#include "core/native_dispatch.h"
#include "records/atomic_file.h"

namespace {

using cpu_decode::Access;
using cpu_decode::Mode;
using cpu_decode::Pattern;

constexpr uint32_t piece_size = 1024;

__attribute__((format(printf, 2, 3))) void append(std::string& out, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

// Text indented by one more level.
std::string indented(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        out += "    " + text.substr(at, end - at + 1);
        at = end + 1;
    }
    return out;
}

// A block holds at most this many instructions: the longer it is, the
// longer the quiet stretch it needs to run charged.
constexpr size_t block_instructions_max = 16;
// Each block adds code the compiler takes time over: shorter runs save
// too little to pay for it.
constexpr size_t block_instructions_min = 4;

std::string chunk_symbol(const char* what, uint32_t bank, uint32_t page) {
    char name[64];
    std::snprintf(name, sizeof name, "native_%s_b%02u_p%u", what, bank, page);
    return name;
}

// One piece: the instructions of one bank at one CPU page whose offsets lie
// in one 1 KB quarter of the chunk.
class PieceWriter {
public:
    PieceWriter(const CodeMap& code, uint32_t bank, uint32_t page, uint32_t piece)
        : code_(code), bank_(bank), page_(page), first_(piece * piece_size), end_(first_ + piece_size) {}

    bool empty() const {
        for (uint32_t o = first_; o < end_; ++o)
            if (starts(o)) return false;
        return true;
    }

    void write(std::string& out) const {
        const std::vector<std::vector<uint32_t>> blocks = find_blocks();
        for (const std::vector<uint32_t>& block : blocks)
            if (!block.empty()) write_block_table(out, block);
        append(out, "template <bool Profiling>\nvoid piece_p%u_%u() {\n    switch (cpu.pc) {\n", page_,
               first_ / piece_size);
        for (uint32_t o = first_; o < end_; ++o)
            if (starts(o)) append(out, "    case 0x%04X: goto at_%04X;\n", address(o), address(o));
        out += "    default: return;\n    }\n";
        for (uint32_t o = first_; o < end_; ++o) {
            if (!starts(o)) continue;
            append(out, "at_%04X:\n", address(o));
            if (!blocks[o - first_].empty()) write_block(out, blocks[o - first_]);
            write_instruction(out, o);
        }
        out += "}\n\n";
    }

    // The blocks of the piece by the offset of their first instruction:
    // runs of instructions that touch only memory (core/native_block.h),
    // each the one after the last, ending at the first that jumps or
    // branches. A block is entered at its first instruction only: none of
    // the piece's jumps lands inside it, and an instruction where the
    // dispatcher enters runs one by one up to the next block.
    std::vector<std::vector<uint32_t>> find_blocks() const {
        std::vector<bool> target(piece_size, false);
        for (uint32_t o = first_; o < end_; ++o) {
            uint32_t at;
            if (starts(o) && jump_target(o, at)) target[at - first_] = true;
        }
        std::vector<std::vector<uint32_t>> blocks(piece_size);
        for (uint32_t o = first_; o < end_;) {
            std::vector<uint32_t> block;
            uint32_t next = o;
            while (next < end_ && starts(next) && blockable(next) && block.size() < block_instructions_max &&
                   (block.empty() || !target[next - first_])) {
                block.push_back(next);
                const cpu_decode::Pattern pattern = cpu_decode::decode_table[byte_at(next)].pattern;
                if (pattern == Pattern::branch || pattern == Pattern::jsr || pattern == Pattern::jmp_abs) break;
                next += uint32_t(instruction_length(byte_at(next)));
            }
            if (block.size() >= block_instructions_min) blocks[o - first_] = block;
            o = block.empty() ? o + 1 : block.back() + 1;
        }
        return blocks;
    }

    // The instruction at offset jumps or branches to an instruction of this
    // piece, at offset `at`.
    bool jump_target(uint32_t offset, uint32_t& at) const {
        const uint8_t opcode = byte_at(offset);
        const cpu_decode::Pattern pattern = cpu_decode::decode_table[opcode].pattern;
        const uint16_t next = uint16_t(address(offset) + instruction_length(opcode));
        if (pattern == Pattern::branch) return local(uint16_t(next + int8_t(byte_at(offset + 1))), at);
        if (pattern == Pattern::jsr || pattern == Pattern::jmp_abs)
            return local(uint16_t(byte_at(offset + 2) << 8 | byte_at(offset + 1)), at);
        return false;
    }

    // Whether the instruction at offset may run in a block: it touches only
    // memory, lies in its page, and is not a wait loop's, whose turns the
    // runtime repeats.
    bool blockable(uint32_t offset) const {
        const uint16_t pc = address(offset);
        const uint8_t opcode = byte_at(offset), b1 = byte_at(offset + 1), b2 = byte_at(offset + 2);
        if (!native_touches_only_memory(opcode, pc, b1, b2) || straddles(code_, bank_, offset)) return false;
        const cpu_decode::Pattern pattern = cpu_decode::decode_table[opcode].pattern;
        uint32_t self;
        if (pattern == Pattern::jmp_abs) return !(uint16_t(b2 << 8 | b1) == pc && local(pc, self));
        const uint16_t target = uint16_t(pc + 2 + int8_t(b1));
        uint32_t read_length;
        return pattern != Pattern::branch || target == uint16_t(pc + 2) ||
               !closes_poll_loop(offset, target, read_length);
    }

    // The table of a block's instructions (core/cpu_translated.h).
    void write_block_table(std::string& out, const std::vector<uint32_t>& block) const {
        append(out, "constexpr BlockInstruction block_%04X[] = {\n", address(block.front()));
        for (uint32_t o : block)
            append(out, "    {block_step<0x%02X>, %s},\n", byte_at(o), instruction_constants(o).c_str());
        out += "};\n\n";
    }

    // The block's place ahead of its first instruction's own code: where
    // its charged form goes on.
    void write_block(std::string& out, const std::vector<uint32_t>& block) const {
        uint32_t most_cycles = 0;
        for (uint32_t o : block) most_cycles += native_most_cycles(cpu_decode::decode_table[byte_at(o)].pattern);
        append(out, "    if (block_fits<Profiling, %u>()) {\n", most_cycles);
        std::string body;
        const uint32_t last = block.back();
        const uint8_t opcode = byte_at(last);
        const cpu_decode::Pattern pattern = cpu_decode::decode_table[opcode].pattern;
        const uint16_t next = uint16_t(address(last) + instruction_length(opcode));
        append(body, "    const BlockStep last = run_block(block_%04X, %zu);\n    if (last.left) return;\n",
               address(block.front()), block.size());
        if (pattern == Pattern::branch) {
            const uint16_t target = uint16_t(next + int8_t(byte_at(last + 1)));
            if (target != next) {
                append(body, "    if (last.next_pc != 0x%04X) {\n", next);
                std::string taken;
                transfer(taken, target);
                body += indented(taken) + "    }\n";
            }
            transfer(body, next);
        } else if (pattern == Pattern::jsr || pattern == Pattern::jmp_abs) {
            transfer(body, uint16_t(byte_at(last + 2) << 8 | byte_at(last + 1)));
        } else {
            transfer(body, next);
        }
        out += indented(body) + "    }\n";
    }

    // The constants of the instruction at offset, as its code takes them:
    // pc, the two bytes after the opcode, and the byte a page-crossing
    // branch reads at its uncarried target.
    std::string instruction_constants(uint32_t offset) const {
        const uint16_t pc = address(offset);
        const uint8_t opcode = byte_at(offset);
        const uint16_t next = uint16_t(pc + instruction_length(opcode));
        const uint16_t target = uint16_t(next + int8_t(byte_at(offset + 1)));
        const uint16_t uncarried = uint16_t((next & 0xFF00) | (target & 0xFF));
        const uint8_t b3 = cpu_decode::decode_table[opcode].pattern == Pattern::branch && ((uncarried ^ pc) & 0xF000) == 0
                               ? byte_at(uncarried & 0xFFFu)
                               : 0;
        char constants[48];
        std::snprintf(constants, sizeof constants, "{0x%04X, 0x%02X, 0x%02X, 0x%02X, 0}", pc, byte_at(offset + 1),
                      byte_at(offset + 2), b3);
        return constants;
    }

private:
    bool starts(uint32_t offset) const { return offset < chunk_size && code_.chunks[bank_][page_].starts[offset]; }
    uint16_t address(uint32_t offset) const { return uint16_t(0x8000 + page_ * chunk_size + offset); }
    uint8_t byte_at(uint32_t offset) const {
        return code_.rom(bank_ + offset / chunk_size, offset % chunk_size);
    }

    // A target that code of this piece can jump to directly: an instruction
    // start of the same bank and page in this piece, one the dispatcher
    // needs not check (an instruction that runs into the next page is
    // entered through the dispatcher, which checks the bank that follows).
    bool local(uint16_t target, uint32_t& offset) const {
        if (target < 0x8000 || ((target >> 12) & 7) != page_) return false;
        offset = target & 0xFFFu;
        return offset >= first_ && offset < end_ && starts(offset) && !straddles(code_, bank_, offset);
    }

    // Whether the branch at offset, taken back to target, closes a loop
    // that polls one address (core/cpu_poll_loops.h): the read at target
    // runs up to the branch, maybe with an immediate between them, and the
    // branch crosses no page. read_length is then the read's length.
    bool closes_poll_loop(uint32_t offset, uint16_t target, uint32_t& read_length) const {
        uint32_t read;
        const uint16_t next = uint16_t(address(offset) + 2);
        if (!local(target, read) || read >= offset || ((next ^ target) & 0xFF00) != 0) return false;
        read_length = cpu_poll_loop_read_length([&](uint32_t i) { return byte_at(read + i); }, offset - read);
        // The immediate is entered on its own where the runtime's turns stop before it.
        if (read_length == 0 || !starts(read + read_length)) return false;
        const uint16_t polled =
            read_length == 2 ? byte_at(read + 1) : uint16_t(byte_at(read + 1) | byte_at(read + 2) << 8);
        return cpu_poll_read_address(polled);
    }

    void transfer(std::string& out, uint16_t target) const {
        uint32_t offset;
        if (local(target, offset)) append(out, "    goto at_%04X;\n", target);
        else append(out, "    cpu.pc = 0x%04X;\n    return;\n", target);
    }

    // After an instruction that goes on to the next one.
    void fall_through(std::string& out, uint32_t offset, uint16_t next) const {
        uint32_t next_offset;
        if (local(next, next_offset) && next_offset == following_start(offset)) return;
        transfer(out, next);
    }

    uint32_t following_start(uint32_t offset) const {
        for (uint32_t o = offset + 1; o < end_; ++o)
            if (starts(o)) return o;
        return chunk_size + 1;
    }

    void write_instruction(std::string& out, uint32_t offset) const {
        const uint16_t pc = address(offset);
        const uint8_t opcode = byte_at(offset);
        const cpu_decode::Decoded decoded = cpu_decode::decode_table[opcode];
        const Mode mode = cpu_decode::grid::modes[opcode];
        const uint32_t length = uint32_t(instruction_length(opcode));
        const uint16_t next = uint16_t(pc + length);
        const uint8_t b1 = byte_at(offset + 1);
        const uint8_t b2 = byte_at(offset + 2);
        const uint16_t target = uint16_t(next + int8_t(b1));
        uint32_t read_length = 0;
        append(out, "    if (instruction_start<Profiling>(0x%04X, 0x%02X)) return;\n", pc, opcode);
        char call_text[96];
        std::snprintf(call_text, sizeof call_text, "step<Profiling, 0x%02X>(%s)", opcode,
                      instruction_constants(offset).c_str());
        const char* call = call_text;
        const Access access = cpu_decode::memory_shape_of(decoded.pattern).access;
        const bool zero_page = mode == Mode::zpg || mode == Mode::zpx || mode == Mode::zpy;
        switch (decoded.pattern) {
        case Pattern::branch:
            if (target == next) {
                append(out, "    %s;\n", call);
            } else if (closes_poll_loop(offset, target, read_length)) {
                // The runtime's turns stop before any of the loop's instructions.
                append(out, "    if (%s.next_pc != 0x%04X) {\n", call, next);
                append(out, "        const uint16_t at = poll_loop_went_back<Profiling>(0x%04X, 0x%04X);\n", target,
                       pc);
                append(out, "        if (at == 0x%04X) goto at_%04X;\n", target, target);
                const uint16_t after_read = uint16_t(target + read_length);
                if (after_read != pc) append(out, "        if (at == 0x%04X) goto at_%04X;\n", after_read, after_read);
                append(out, "        goto at_%04X;\n    }\n", pc);
            } else {
                append(out, "    if (%s.next_pc != 0x%04X) {\n", call, next);
                std::string taken;
                transfer(taken, target);
                out += indented(taken) + "    }\n";
            }
            fall_through(out, offset, next);
            return;
        case Pattern::jsr:
        case Pattern::jmp_abs: {
            append(out, "    %s;\n", call);
            uint32_t self;
            if (decoded.pattern == Pattern::jmp_abs && uint16_t(b2 << 8 | b1) == pc && local(pc, self))
                append(out, "    idle_jump_went_back<Profiling>(0x%04X);\n", pc);
            transfer(out, uint16_t(b2 << 8 | b1));
            return;
        }
        case Pattern::jmp_ind:
            append(out, "    cpu.pc = %s.next_pc;\n    return;\n", call);
            return;
        case Pattern::rts:
        case Pattern::rti:
        case Pattern::brk:
        case Pattern::kil:
        case Pattern::invalid:
            append(out, "    %s;\n    return;\n", call);
            return;
        default: break;
        }
        const bool writes = access == Access::write || access == Access::modify || access == Access::store_high;
        if (writes && !zero_page) {
            // Boards keep bank registers at $4020 and above (below $8000 on
            // MMC5 and NINA-001): after such a write the dispatcher looks the
            // mapping up again.
            append(out, "    if (%s.may_remap) {\n        cpu.pc = 0x%04X;\n        return;\n    }\n", call, next);
        } else {
            append(out, "    %s;\n", call);
        }
        fall_through(out, offset, next);
    }

    const CodeMap& code_;
    uint32_t bank_, page_, first_, end_;
};

std::string unit_text(const CodeMap& code, uint32_t bank, EmitStats& stats) {
    std::string body;
    std::string tables;
    for (uint32_t page = 0; page < 8; ++page) {
        const ChunkCode& chunk = code.chunks[bank][page];
        if (chunk.starts.none()) continue;
        stats.chunks += 1;
        std::string profiling = "{", plain = "{";
        for (uint32_t piece = 0; piece < chunk_size / piece_size; ++piece) {
            const PieceWriter writer(code, bank, page, piece);
            const char* separator = piece ? ", " : "";
            if (writer.empty()) {
                profiling += std::string(separator) + "nullptr";
                plain += std::string(separator) + "nullptr";
                continue;
            }
            stats.pieces += 1;
            writer.write(body);
            char name[32];
            std::snprintf(name, sizeof name, "piece_p%u_%u", page, piece);
            profiling += std::string(separator) + name + "<true>";
            plain += std::string(separator) + name + "<false>";
        }
        const std::string starts = chunk_symbol("starts", bank, page);
        append(tables, "extern const uint8_t %s[512];\nconst uint8_t %s[512] = {", starts.c_str(), starts.c_str());
        for (uint32_t i = 0; i < 512; ++i) {
            uint8_t bits = 0;
            for (uint32_t b = 0; b < 8; ++b) bits |= uint8_t(chunk.starts[i * 8 + b] << b);
            append(tables, "%s%s%u", i ? "," : "", i % 32 == 0 ? "\n    " : "", bits);
        }
        tables += "\n};\n";
        for (const char* variant : {"profiling", "plain"}) {
            const std::string name = chunk_symbol(variant, bank, page);
            append(tables, "extern const PieceFunction %s[4];\nconst PieceFunction %s[4] = %s};\n", name.c_str(),
                   name.c_str(), variant[1] == 'r' ? profiling.c_str() : plain.c_str());
        }
    }
    std::string out;
    append(out, "// Translated code of PRG ROM bank %u (ROM offsets $%05X-$%05X), written by the build's\n"
                "// translator from the cartridge image. Not part of the sources.\n",
           bank, bank * chunk_size, bank * chunk_size + chunk_size - 1);
    if (body.empty()) return out + "// The bank holds no code the translator found.\n";
    out += "#include \"core/cpu_translated.h\"\n\nnamespace {\n\n"
           "using native_code::block_fits;\n"
           "using native_code::block_step;\n"
           "using native_code::BlockInstruction;\n"
           "using native_code::BlockStep;\n"
           "using native_code::run_block;\n"
           "using native_code::idle_jump_went_back;\n"
           "using native_code::instruction_start;\n"
           "using native_code::poll_loop_went_back;\n"
           "using native_code::step;\n\n";
    out += body;
    out += "}  // namespace\n\n";
    out += tables;
    return out;
}

std::string tables_text(const CodeMap& code, EmitStats& stats) {
    std::string out =
        "// Dispatch tables of the translated code, written by the build's translator from\n"
        "// the cartridge image. Not part of the sources.\n#include \"core/native_dispatch.h\"\n\n";
    for (uint32_t bank = 0; bank < code.translated_banks; ++bank)
        for (uint32_t page = 0; page < 8; ++page) {
            if (code.chunks[bank][page].starts.none()) continue;
            append(out, "extern const uint8_t %s[512];\n", chunk_symbol("starts", bank, page).c_str());
            for (const char* variant : {"profiling", "plain"})
                append(out, "extern const PieceFunction %s[4];\n", chunk_symbol(variant, bank, page).c_str());
        }
    out += "\nconst NativeTables native_tables = {\n";
    for (const char* variant : {"profiling", "plain"}) {
        out += "    {\n";
        for (uint32_t index = 0; index < native_entry_count; ++index) {
            const uint32_t bank = index / 8, page = index % 8;
            if (bank < code.translated_banks && code.chunks[bank][page].starts.any())
                append(out, "        {%s, %s},\n", chunk_symbol("starts", bank, page).c_str(),
                       chunk_symbol(variant, bank, page).c_str());
            else
                out += "        {nullptr, nullptr},\n";
        }
        out += "    },\n";
    }
    out += "    {\n";
    for (uint32_t index = 0; index < native_entry_count; ++index)
        for (uint32_t offset = 0xFFE; offset < 0x1000; ++offset) {
            const uint32_t bank = index / 8, page = index % 8;
            const bool row = bank < code.translated_banks && code.chunks[bank][page].starts[offset] &&
                             straddles(code, bank, offset);
            if (!row) {
                out += "        {0, 0, 0, {0, 0}},\n";
                continue;
            }
            stats.straddle_rows += 1;
            const uint32_t following = offset + uint32_t(instruction_length(code.rom(bank, offset))) - chunk_size;
            append(out, "        {0x%05X, %u, 1, {0, 0}},\n", (bank + 1) * chunk_size, following);
        }
    out += "    },\n";
    for (const std::vector<uint8_t>* bitmap : {&code.code_bytes, &code.folded_bytes}) {
        out += "    {";
        for (size_t i = 0; i < bitmap->size(); ++i)
            append(out, "%s%s%u", i ? "," : "", i % 32 == 0 ? "\n        " : "", (*bitmap)[i]);
        out += "\n    },\n";
    }
    out += "};\n";
    return out;
}

// A C string literal of plain text (the names come from the build's options).
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c >= 0x20 && c < 0x7F) out += c;
    }
    return out + "\"";
}

}  // namespace

std::string identity_text(const BuildNames& names) {
    std::string out =
        "// The identity of the cartridge image this program was translated from, written\n"
        "// by the build's translator. Not part of the sources.\n"
        "#include \"runtime/build_identity.h\"\n\nnamespace {\n"
        "constexpr BuildIdentity translated_identity = {\n";
    append(out, "    .expected_prg_hash = 0x%08X,\n", names.prg_hash);
    out += "    .expected_bios_crc32 = 0,\n";
    append(out, "    .expected_header_hash = 0x%08X,\n", names.header_hash);
    out += "    .default_console_kind = 0,\n";
    out += "    .program_name = " + quoted(names.program_name) + ",\n";
    out += "    .game_title = " + quoted(names.title) + ",\n";
    out += "    .default_rom_path = \"\",\n    .bios_path = \"\",\n    .hle_words = \"\",\n";
    out += "    .content_sha256 = " + quoted(names.content_sha256) + ",\n};\n}  // namespace\n\n";
    out += "const BuildIdentity& build_identity() { return translated_identity; }\n";
    out += "bool build_checks_identity() { return true; }\n";
    return out;
}

bool write_if_changed(const std::string& path, const std::string& text, std::string& error) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream old;
            old << in.rdbuf();
            if (old.str() == text) return true;
        }
    }
    // Whole or not at all: a unit cut short by a full disk would otherwise
    // be taken as up to date by the next build.
    if (!atomic_write_file(path.c_str(), text.data(), text.size())) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool emit_translation(const CodeMap& code, const std::string& out_dir, EmitStats& stats, std::string& error) {
    for (int bank = 0; bank < emitted_unit_files; ++bank) {
        char name[32];
        std::snprintf(name, sizeof name, "/native_bank_%02d.cpp", bank);
        const std::string text = uint32_t(bank) < code.translated_banks ? unit_text(code, uint32_t(bank), stats)
                                                                         : std::string("// No such bank.\n");
        if (!write_if_changed(out_dir + name, text, error)) return false;
    }
    return write_if_changed(out_dir + "/native_tables.cpp", tables_text(code, stats), error);
}
