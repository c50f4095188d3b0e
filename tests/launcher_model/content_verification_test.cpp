/*
 * Checks how a chosen ROM, BIOS or disc file is judged, by putting small files in a sandbox and
 * reading the model afterwards. A ROM loses its known header, the rest is hashed, and the hash is
 * held against the built-from digests or known dumps of the launch descriptor. The outcome lands
 * in the model's verdict, which the report is made from. The descriptor must be filled before
 * launcher_model_init, since that call takes the references and can already judge a path passed to
 * it. Later tests cover the BIOS status, the SBI notice and finding a game's other discs.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "launcher/model/content_verification.h"
#include "launcher/model/launcher_hashes.h"
#include "launcher/model/selection_files.h"
#include "launcher_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The header is 16 bytes, so the body starts at offset 16. Byte 4 counts whole 16384-byte banks:
// 32768 gives 2, and 40960 also gives 2, with its last 8192 bytes uncounted.
Bytes ines_image(size_t prg, uint8_t seed) {
    Bytes image = {'N', 'E', 'S', 0x1A, uint8_t(prg / 16384), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes body = pattern_bytes(prg, seed);
    image.insert(image.end(), body.begin(), body.end());
    return image;
}

// The 32 digest bytes become 64 digits, and the 65th place of the buffer holds the terminator.
std::string sha256_text(const uint8_t* data, size_t size) {
    uint8_t digest[32];
    char hex[65];
    sha256(data, size, digest);
    sha256_hex(digest, hex);
    return hex;
}

// A model whose host gives one built-from SHA-256, as this program's
// launch bridge does.
struct BuiltFrom {
    // An array of one 32-byte row, so that it can be passed as the descriptor's table of digests.
    // The descriptor points into this member, so moving a BuiltFrom would leave that pointer on
    // the old object.
    uint8_t digest[1][32] = {};
    LaunchDescriptor descriptor = {};
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();

    // Hashes the image without its 16-byte header, because the reference is the digest of the PRG
    // alone. The digest and its count must be set before the init call below.
    explicit BuiltFrom(const Bytes& built_image) {
        sha256(built_image.data() + 16, built_image.size() - 16, digest[0]);
        descriptor.title = "Icebrand";
        descriptor.system_name = "NINTENDO ENTERTAINMENT SYSTEM";
        descriptor.builtfrom_sha256 = digest;
        descriptor.builtfrom_sha256_count = 1;
        launcher_model_init(model.get(), nullptr, &descriptor, nullptr);
    }
    // Returns a reference into the model, not a copy: a later select on the same host changes what
    // an earlier result shows.
    const ContentVerdict& select(const std::string& path) {
        verify_select_content_file(model.get(), path.c_str());
        return model->verdict;
    }
};

}  // namespace

TEST(ContentVerification, TableOfFilesAgainstOneBuiltFromDigest) {
    LauncherSandbox sandbox;
    const Bytes built = ines_image(32768, 1);
    BuiltFrom host(built);
    // The required digest shown to the user is also that of the bytes behind the header, so it
    // differs from what a plain hash of the .nes file would give.
    const std::string required = "the ROM it was built from (SHA-256 " + sha256_text(built.data() + 16, 32768) + ")";
    const std::string not_known = "This file matches no known dump: it may be another revision or region, a hack, a "
                                  "translation or a bad dump. Icebrand needs " + required + ".";
    // Pads a signature with zeros to 64 bytes, so that nothing but the leading bytes can tell the
    // archive type.
    const auto archive = [](Bytes signature) {
        signature.resize(64, 0);
        return signature;
    };
    const struct {
        const char* name;
        Bytes bytes;  // empty with missing set: no file
        // Tells a file that does not exist from one of zero length. Both have no bytes here, yet
        // their messages differ.
        bool missing;
        int code;
        std::string message;
    } cases[] = {
        {"the build's own image", built, false, verdict_verified, ""},
        {"the same PRG under a copier header", [&] {
             // 512 filler bytes and the 32768 of PRG make 33280, which is 512 over a multiple of
             // 1024. With the filler skipped, the digest equals the built-from one although the
             // file has no iNES header.
             Bytes copier(512, 0xAA);
             copier.insert(copier.end(), built.begin() + 16, built.end());
             return copier;
         }(), false, verdict_verified, ""},
        {"another image", ines_image(32768, 2), false, verdict_not_recognized, not_known},
        {"ZIP", archive({'P', 'K', 3, 4}), false, verdict_archive,
         "This is a ZIP archive, not a ROM. Extract it first, then select the ROM file that was inside."},
        {"gzip of two bytes", Bytes{0x1F, 0x8B}, false, verdict_archive,
         "This is a gzip archive, not a ROM. Extract it first, then select the ROM file that was inside."},
        {"7-Zip", archive({0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C}), false, verdict_archive,
         "This is a 7-Zip archive, not a ROM. Extract it first, then select the ROM file that was inside."},
        {"RAR", archive({0x52, 0x61, 0x72, 0x21, 0x1A, 0x07}), false, verdict_archive,
         "This is a RAR archive, not a ROM. Extract it first, then select the ROM file that was inside."},
        {"one byte is no archive", Bytes{0x1F}, false, verdict_not_recognized, not_known},
        {"missing", {}, true, verdict_unreadable, "This file could not be opened. It may have been moved or deleted."},
        {"empty", {}, false, verdict_unreadable, "This file is empty."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is named after its case, so "missing" gives a path that no earlier case has
        // written.
        const std::string path = sandbox.file(std::string(c.name) + ".nes");
        if (!c.missing) write_bytes(path, c.bytes);
        const ContentVerdict& v = host.select(path);
        // A selection counts as made even when the file cannot be opened or is empty; the code
        // tells how it was judged.
        EXPECT_TRUE(v.selected);
        EXPECT_EQ(v.code, c.code);
        EXPECT_EQ(std::string(v.message), c.message);
        // Content that is merely unknown, an archive or unreadable must not pass as verified.
        EXPECT_EQ(launcher_model_content_verified(host.model.get()), c.code == verdict_verified);
    }
}

TEST(ContentVerification, HeadersAreSkippedByTheirRules) {
    LauncherSandbox sandbox;
    const struct {
        const char* name;
        Bytes bytes;
        // The number of leading bytes left out of the hashes. 262656 is 256 KiB plus 512, so
        // without magic 512 bytes go. With magic the same size loses 16, as the magic comes before
        // the size rule. A file that is nothing but a header loses none, since no bytes would be
        // left to hash.
        size_t skipped;
    } cases[] = {
        {"iNES of 40976 bytes", ines_image(40960, 5), 16},
        {"copier-sized without magic", pattern_bytes(262656, 9), 512},
        {"copier-sized with magic", [] {
             Bytes b = pattern_bytes(262656, 9);
             // Overwrites the first four bytes and keeps the size, so this case differs from the
             // one above by its magic alone.
             b[0] = 'N', b[1] = 'E', b[2] = 'S', b[3] = 0x1A;
             return b;
         }(), 16},
        {"16 bytes with magic", Bytes{'N', 'E', 'S', 0x1A, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The host's own reference does not matter here, because the hash texts are compared and
        // the verdict code is not.
        BuiltFrom host(ines_image(16384, 0));
        const std::string path = sandbox.file("file.bin");
        write_bytes(path, c.bytes);
        const ContentVerdict& v = host.select(path);
        // The expected hash covers the file from the skipped offset to its end, so a header cut at
        // the wrong length gives another text.
        EXPECT_EQ(std::string(v.sha256_text), sha256_text(c.bytes.data() + c.skipped, c.bytes.size() - c.skipped));
        char crc[9];
        // The verdict's CRC text has eight upper-case digits with leading zeros; the ninth byte is
        // the terminator.
        std::snprintf(crc, sizeof crc, "%08X", crc32(c.bytes.data() + c.skipped, c.bytes.size() - c.skipped));
        EXPECT_STREQ(v.crc32_text, crc);
    }
}

TEST(ContentVerification, ReportAndStatusLines) {
    LauncherSandbox sandbox;
    const Bytes built = ines_image(16384, 1);
    BuiltFrom host(built);
    char report[2048];
    // Nothing is selected yet, so the report has no hash lines but still names what the game
    // requires.
    verify_format_report(host.model.get(), report, sizeof report);
    const std::string digest = sha256_text(built.data() + 16, 16384);
    EXPECT_EQ(std::string(report), "Icebrand: No ROM loaded\nFile: (none)\nRequired: the ROM it was built from "
                                   "(SHA-256 " + digest + ")\n");
    const std::string path = sandbox.file("game.nes");
    write_bytes(path, built);
    const ContentVerdict& v = host.select(path);
    verify_format_report(host.model.get(), report, sizeof report);
    // With a file selected, three hash lines stand between the path and the requirement. SHA-256
    // appears twice with the same digest, once for the file and once for the reference.
    EXPECT_EQ(std::string(report), "Icebrand: ROM verified\nFile: " + path + "\nSHA-256: " + digest + "\nSHA-1: " +
                                       v.sha1_text + "\nCRC32: " + v.crc32_text + "\nRequired: the ROM it was built "
                                       "from (SHA-256 " + digest + ")\n");
    // The file has 16400 bytes, which round up to 0.02 MB, while about 0.13 Mbit rounds down to 0.
    EXPECT_STREQ(v.size_text, "0.02 MB (0 Mbit)");
    EXPECT_STREQ(v.file_name, "game.nes");
    // A small buffer cuts the report and stays terminated.
    char small[20];
    // The result is the count of characters written, 19 for a buffer of 20, and not the full
    // length that snprintf would return. A null buffer of size 0 therefore gives 0.
    EXPECT_EQ(verify_format_report(host.model.get(), small, sizeof small), sizeof small - 1);
    EXPECT_EQ(verify_format_report(host.model.get(), nullptr, 0), 0u);
}

TEST(ContentVerification, KnownDumpsAndNoReferences) {
    LauncherSandbox sandbox;
    const Bytes image = ines_image(16384, 4);
    write_bytes(sandbox.file("rom.nes"), image);
    char crc[9];
    // The row gives its CRC in lower case, although the verdict prints upper case.
    std::snprintf(crc, sizeof crc, "%08x", crc32(image.data() + 16, 16384));
    // Both the null and the empty hash count as absent, so this row can match by its CRC alone. It
    // is marked as not accepted, and its last text is advice that is added to the message.
    const KnownDump by_crc = {"Rev A", nullptr, "", crc, 0, "Use Rev B."};
    // "00" is far too short to equal a SHA-256, so this row cannot match the file. It serves as
    // the accepted dump that the messages ask for.
    const KnownDump accepted = {"Rev B", "00", nullptr, nullptr, 1, nullptr};
    const struct {
        const char* name;
        std::vector<KnownDump> rows;
        int code;
        // Stays empty while no accepted dump exists: even a file that matches the Rev A row has
        // nothing to be wrong against, so the verdict is "not verified" and not "wrong dump".
        std::string message;
    } cases[] = {
        {"no references, no rows", {}, verdict_not_verified, ""},
        {"crc-only row, not accepted, none accepted", {by_crc}, verdict_not_verified, ""},
        {"crc-only row, another accepted", {by_crc, accepted}, verdict_wrong_dump,
         "This is Rev A. This game needs Rev B (SHA-256 00). Use Rev B."},
        {"only an accepted row elsewhere", {accepted}, verdict_not_recognized,
         "This file matches no known dump: it may be another revision or region, a hack, a translation or a bad "
         "dump. This game needs Rev B (SHA-256 00)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchDescriptor d = {};
        d.title = "";  // messages then say "This game"
        d.system_name = "NINTENDO ENTERTAINMENT SYSTEM";
        // An empty vector may still return a non-null pointer, so the case without rows passes
        // null explicitly.
        d.known_dumps = c.rows.empty() ? nullptr : c.rows.data();
        d.known_dump_count = int32_t(c.rows.size());
        auto model = std::make_unique<LauncherModel>();
        // The path goes in with the init call, so the verdict is ready without a separate
        // selection.
        launcher_model_init(model.get(), nullptr, &d, sandbox.file("rom.nes").c_str());
        EXPECT_EQ(model->verdict.code, c.code);
        EXPECT_EQ(std::string(model->verdict.message), c.message);
    }
}

// Fault mended: the file was read whole on the UI thread with no cap.
TEST(ContentVerification, FilesAboveTheCapAreRefusedBeforeReading) {
    LauncherSandbox sandbox;
    BuiltFrom host(ines_image(16384, 1));
    const std::string path = sandbox.file("huge.nes");
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    // One byte above the cap is the smallest size that must be refused. ftruncate sets the length
    // without writing that many bytes.
    ASSERT_EQ(ftruncate(fileno(file), off_t(launcher_content_size_cap() + 1)), 0);  // sparse: no disk used
    std::fclose(file);
    const auto start = std::chrono::steady_clock::now();
    const ContentVerdict& v = host.select(path);
    // The short time and the empty hash text below go together: the size alone decides, before any
    // hash is made.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(v.code, verdict_unreadable);
    EXPECT_EQ(std::string(v.message), "This file is too large to be a ROM: files above 128 MiB are not read.");
    EXPECT_STREQ(v.sha256_text, "");
}

TEST(ContentVerification, BiosStatusWithoutAndWithCallbacks) {
    LauncherSandbox sandbox;
    LaunchDescriptor d = {};
    d.system_name = "FAMICOM DISK SYSTEM";
    d.needs_bios = 1;
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), nullptr, &d, nullptr);
    // With no BIOS path set and no callback given, the built-in choice counts as usable.
    EXPECT_TRUE(model->bios_ok);
    EXPECT_STREQ(model->bios_text, "Using OpenBIOS.");
    // Writing the setting directly leaves the old status in place, so the refresh has to follow.
    launcher_text_copy(model->settings.bios_path, 512, sandbox.file("gone.rom").c_str());
    verify_refresh_bios_status(model.get());
    EXPECT_FALSE(model->bios_ok);
    EXPECT_STREQ(model->bios_text, "BIOS file not found.");

    // The callback's return value says whether it could answer at all; whether the BIOS is usable
    // is told separately in info.
    d.describe_bios = [](void*, const char* bios, const char*, BiosStatusInfo* info) {
        info->usable = bios[0] != 0;
        std::snprintf(info->text, sizeof info->text, "%s", bios[0] ? "Good BIOS." : "");
        return 1;
    };
    // This init starts with an empty BIOS path again. Had "gone.rom" remained, the callback would
    // have answered "Good BIOS.".
    launcher_model_init(model.get(), nullptr, &d, nullptr);
    EXPECT_FALSE(model->bios_ok);
    EXPECT_STREQ(model->bios_text, "");
    // A callback that returns 0 leaves no text of its own, so the model supplies a general failure
    // line.
    d.describe_bios = [](void*, const char*, const char*, BiosStatusInfo*) { return 0; };
    launcher_model_init(model.get(), nullptr, &d, nullptr);
    EXPECT_STREQ(model->bios_text, "BIOS verification failed.");
}

TEST(ContentVerification, SbiWithoutADiscSetsTheNotice) {
    LauncherSandbox sandbox;
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), nullptr, nullptr, nullptr);
    // The extension is recognised in upper case. The file is not taken as content, so the verdict
    // stays unselected and the user gets a notice.
    verify_select_content_file(model.get(), "/somewhere/track.SBI");
    EXPECT_FALSE(model->verdict.selected);
    EXPECT_STREQ(model->setup_notice, "Select a supported disc first, then select its matching SBI file.");
}

TEST(ContentVerification, PathStems) {
    // A stem is the lower-case name without folders and without its last extension: "a.b.c" keeps
    // "a.b". Both slash kinds separate folders, and a leading dot starts a name, not an extension,
    // so ".hidden" stays whole.
    const struct {
        const char* path;
        const char* stem;
    } cases[] = {{"/a/b/Game (Disc 1).CUE", "game (disc 1)"}, {"C:\\x\\.hidden", ".hidden"}, {"noext", "noext"},
                 {"dir/", ""},                                {"a.b.c", "a.b"}};
    for (const auto& c : cases) {
        char stem[128];
        EXPECT_EQ(launcher_path_stem_lower(c.path, stem), std::string(c.stem).size()) << c.path;
        EXPECT_STREQ(stem, c.stem);
    }
}

TEST(ContentVerification, OtherDiscsAreFoundByTheirNumbers) {
    LauncherSandbox sandbox;
    // Disc 12 is there to catch a match on part of a number: it must not be taken for disc 1 or
    // disc 2.
    for (const char* name : {"Game (Disc 1).cue", "Game (Disc 2).cue", "Game (Disc 12).cue"})
        write_text(sandbox.file(name), "x");
    // The slots below hold plain pointers into these strings, so the strings must stay unchanged
    // while the slots are in use.
    static std::string defaults[3];
    defaults[0] = sandbox.file("Game (Disc 1).cue");
    defaults[1] = sandbox.file("missing 2.cue");
    defaults[2] = sandbox.file("missing 3.cue");
    const DiscSlotInfo slots[3] = {{1, nullptr, defaults[0].c_str()}, {2, nullptr, defaults[1].c_str()},
                                   {3, nullptr, defaults[2].c_str()}};
    LaunchDescriptor d = {};
    d.system_name = "PLAYSTATION";
    d.disc_slots = slots;
    d.disc_slot_count = 3;
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), nullptr, &d, nullptr);
    // The count covers newly found discs. Disc 2 is found beside disc 1 by changing the number in
    // its name; disc 3 has no such file and keeps its default path.
    EXPECT_EQ(verify_find_other_discs(model.get()), 1);
    EXPECT_EQ(std::string(launcher_model_get_disc_slot_path(model.get(), 1)), sandbox.file("Game (Disc 2).cue"));
    EXPECT_EQ(std::string(launcher_model_get_disc_slot_path(model.get(), 2)), defaults[2]);
    // Slots are indexed from 0 while discs are numbered from 1. The slot gives no text of its own,
    // so the label is made from its number.
    EXPECT_STREQ(launcher_model_get_disc_label(model.get(), 2), "Disc 3");
    EXPECT_STREQ(launcher_model_get_disc_expected_name(model.get(), 0), "Game (Disc 1).cue");
    // Disc 1 at its default path and disc 2 as found; a path without a file behind it does not
    // count.
    EXPECT_EQ(launcher_model_count_located_discs(model.get()), 2);
}
