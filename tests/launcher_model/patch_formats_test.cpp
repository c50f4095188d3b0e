/*
 * Builds IPS, IPS32 and BPS patches in memory, both well-formed and broken, and runs them through
 * patch_apply and patch_detect_kind. The byte helpers feed the two builders, ips and bps, whose
 * results fill a table of cases. For a case that applies, the loop compares the output with the
 * expected bytes; for a refusal it wants an empty output and a reason that contains the given
 * words.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "records/byte_hash.h"
#include "records/patch_formats.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Big-endian, as IPS stores its offsets and lengths: put_be(out, 5, 3) appends 00 00 05. Bits
// above the given byte count are dropped without notice.
void put_be(Bytes& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(uint8_t(value >> (8 * i)));
}

void put_le32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// An IPS or IPS32 record of bytes, or a run (data of one byte, run set).
struct Record {
    uint64_t offset;
    Bytes data;
    bool run = false;
    uint16_t run_length = 0;
};

Bytes ips(const char* magic, int offset_bytes, const std::vector<Record>& records, const char* end_marker) {
    Bytes out = text_bytes(magic);
    for (const Record& r : records) {
        put_be(out, r.offset, offset_bytes);
        if (r.run) {
            put_be(out, 0, 2);
            put_be(out, r.run_length, 2);
            out.push_back(r.data[0]);
        } else {
            put_be(out, r.data.size(), 2);
            append(out, r.data);
        }
    }
    append(out, text_bytes(end_marker));
    return out;
}

// Writes seven bits per byte, lowest first, with the high bit set on the last byte. The decrement
// after an unfinished byte gives a value just one encoding: 12 becomes 8C, and 128 becomes 00 80,
// since 128 >> 7 is 1 and the decrement leaves 0 for the second byte.
void bps_number(Bytes& out, uint64_t value) {
    for (;;) {
        const uint8_t low = value & 0x7F;
        value >>= 7;
        if (value == 0) {
            out.push_back(0x80 | low);
            return;
        }
        out.push_back(low);
        --value;
    }
}

enum BpsCommand { source_read = 0, target_read = 1, source_copy = 2, target_copy = 3 };

struct Action {
    BpsCommand command;
    uint64_t length;
    int64_t relative = 0;  // SourceCopy, TargetCopy
    Bytes data = {};       // TargetRead
};

// A BPS patch; extra bytes go between the last action and the footer.
Bytes bps(const Bytes& source, const Bytes& target, const std::vector<Action>& actions, const Bytes& extra = {}) {
    Bytes out = text_bytes("BPS1");
    bps_number(out, source.size());
    bps_number(out, target.size());
    bps_number(out, 0);
    for (const Action& a : actions) {
        // The length is stored less one, above the two command bits, so a target_read of 3 gives 2
        // << 2 | 1 = 9. A length of 0 would wrap around.
        bps_number(out, (a.length - 1) << 2 | a.command);
        if (a.command == target_read) append(out, a.data);
        // The sign goes into the lowest bit: 4 is written as 8 and -4 as 9.
        if (a.command == source_copy || a.command == target_copy)
            bps_number(out, uint64_t(a.relative < 0 ? -a.relative : a.relative) << 1 | (a.relative < 0 ? 1 : 0));
    }
    append(out, extra);
    put_le32(out, crc32_of(source.data(), source.size()));
    put_le32(out, crc32_of(target.data(), target.size()));
    // The last checksum covers what comes before it, the two other checksums and the extra bytes
    // included, so it must be appended last.
    put_le32(out, crc32_of(out.data(), out.size()));
    return out;
}

struct PatchCase {
    const char* name;
    Bytes source;
    Bytes patch;
    bool applies;
    Bytes expected;      // when it applies
    const char* reason;  // a part of the refusal's sentence
};

}  // namespace

TEST(PatchFormats, TableOfPatches) {
    const Bytes eight = text_bytes("ABCDEFGH");
    const Bytes good_target = text_bytes("ABCDxyzxyzEF");
    // These build the target step by step: ABCD from the source, xyz from the patch, xyz again
    // from target offset 4, then EF from source offset 4.
    const std::vector<Action> good_actions = {
        {source_read, 4}, {target_read, 3, 0, text_bytes("xyz")}, {target_copy, 3, 4}, {source_copy, 2, 4}};
    Bytes flipped = bps(eight, good_target, good_actions);
    // Byte 8 is the second action, after the magic, three one-byte numbers and the first action.
    // The footer is not recomputed, so the patch's own checksum fails.
    flipped[8] ^= 0x01;
    Bytes grown = eight;
    grown.resize(14, 0);
    grown[12] = 'Y';
    grown[13] = 'Z';
    Bytes runs = eight;
    std::memset(runs.data() + 2, 0xEE, 4);
    const Bytes no_eof = [&] {
        Bytes p = ips("PATCH", 3, {{1, text_bytes("q")}}, "");
        p.push_back('E');  // fewer bytes than an offset field, no "EOF"
        return p;
    }();
    Bytes truncated_ips = ips("PATCH", 3, {{0, text_bytes("a")}}, "EOF");
    // Three bytes after EOF give the length to cut the output to: aBCDEFGH becomes aBCDE.
    put_be(truncated_ips, 5, 3);

    // The patch with an extra byte has valid checksums, so its refusal must come from reading the
    // actions. The smallest BPS patch has 19 bytes, 4 of magic, three one-byte numbers and 12 of
    // checksums, so 18 is just too short. In the target copy case one byte has been written, and
    // offset 1 is the first one not yet there.
    const std::vector<PatchCase> cases = {
        {"ips grows and zero-fills", eight, ips("PATCH", 3, {{12, text_bytes("YZ")}}, "EOF"), true, grown, ""},
        {"ips run", eight, ips("PATCH", 3, {{2, {0xEE}, true, 4}}, "EOF"), true, runs, ""},
        {"ips without EOF", eight, no_eof, false, {}, "end marker is missing"},
        {"ips record cut short", eight, Bytes{'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 9, 'x'}, false, {}, "truncated"},
        {"ips truncation length", eight, truncated_ips, true, text_bytes("aBCDE"), ""},
        {"ips32 with EEOF", eight, ips("IPS32", 4, {{3, text_bytes("z")}}, "EEOF"),
         true, text_bytes("ABCzEFGH"), ""},
        {"ips32 far offset refused", eight, ips("IPS32", 4, {{0xFFFFFFF0u, text_bytes("zz")}}, "EEOF"), false, {},
         "larger than 128 MiB"},
        {"bps good", eight, bps(eight, good_target, good_actions), true, good_target, ""},
        {"bps flipped byte", eight, flipped, false, {}, "damaged"},
        {"bps wrong source", text_bytes("ABCDEFGX"), bps(eight, good_target, good_actions), false, {},
         "different ROM"},
        {"bps extra bytes", eight, bps(eight, good_target, good_actions, {0x00}), false, {}, "extra bytes"},
        {"bps target copy at the output position", text_bytes("AB"),
         bps(text_bytes("AB"), text_bytes("xxx"), {{target_read, 1, 0, text_bytes("x")}, {target_copy, 2, 1}}),
         false, {}, "not yet written"},
        {"bps of 4 bytes", eight, text_bytes("BPS1"), false, {}, "too short"},
        {"bps of 18 bytes", eight, [] { Bytes p = text_bytes("BPS1"); p.resize(18, 0x80); return p; }(), false, {},
         "too short"},
        {"unknown magic", eight, text_bytes("HELLO WORLD"), false, {}, "not an IPS patch"},
    };
    for (const PatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts non-empty so that a refusal has to clear it.
        Bytes out = {1, 2, 3};
        PatchProblem problem;
        const int result = patch_apply(c.source.data(), c.source.size(), c.patch.data(), c.patch.size(), out, &problem);
        EXPECT_EQ(result, c.applies ? 1 : 0) << problem.reason;
        if (c.applies) {
            EXPECT_EQ(out, c.expected);
        } else {
            EXPECT_TRUE(out.empty());
            EXPECT_NE(std::string(problem.reason).find(c.reason), std::string::npos) << problem.reason;
        }
    }
}

TEST(PatchFormats, DetectsKindsByMagic) {
    const struct {
        std::string bytes;
        PatchKind kind;
    } cases[] = {{"PATCH", patch_kind_ips}, {"IPS32", patch_kind_ips32}, {"BPS1", patch_kind_bps},
                 {"PATC", patch_kind_none}, {"BPS", patch_kind_none},    {"UPS1xx", patch_kind_none}};
    for (const auto& c : cases)
        EXPECT_EQ(patch_detect_kind(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.kind)
            << c.bytes;
    EXPECT_EQ(patch_detect_kind(nullptr, 10), patch_kind_none);
}
