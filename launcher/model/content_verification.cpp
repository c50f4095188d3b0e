/*
 * Turns a chosen path into a verdict that the launcher can show. Selections funnel into
 * select_file, which clears the last result, reads and hashes a cartridge file or just sizes a
 * disc image, then updates the disc slots, the disc description, the MSU-1 offer and the BIOS
 * status in that order. Everything is passed on through the model: identify relies on select_file
 * having cleared the match flags and texts, and the formatting functions at the end turn the
 * stored verdict into text without changing it. Selecting by slot and searching for sibling discs
 * both lead back into the same selection path.
 */
#include "launcher/model/content_verification.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/model/launcher_hashes.h"
#include "launcher/model/selection_files.h"
#include "records/input_file.h"

namespace {

// Shown when an SBI file arrives with no disc to attach it to, or when the host has no attach_sbi
// callback.
const char* const sbi_notice = "Select a supported disc first, then select its matching SBI file.";
// The disc build's own serial, given to a selected disc the host does not
// describe.
const char* const fallback_disc_serial = "SLUS-00001";

// The length test keeps path + length - 4 inside the string. A bare ".sbi" has length 4 and still
// counts.
bool is_sbi_path(const char* path) {
    const size_t length = std::strlen(path);
    return length > 3 && launcher_ascii_iequals(path + length - 4, ".sbi");
}

// Takes whichever separator comes last, so both "C:\roms\a.sfc" and "/roms/a.sfc" give "a.sfc". A
// path without separators is returned whole, and one ending in a separator gives an empty name.
// The result points into the argument and lives only as long as it does.
const char* base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* separator = slash > backslash ? slash : backslash;
    return separator ? separator + 1 : path;
}

const char* game_title(const LauncherModel* model) {
    return model->title && model->title[0] ? model->title : "This game";
}

// Eight digits with leading zeros plus the terminator fill the nine bytes exactly: 0x1A2B becomes
// "00001A2B".
void hex_upper_crc(uint32_t crc, char out[9]) { std::snprintf(out, 9, "%08X", crc); }

// A missing or empty reference text counts as no match, so a blank entry in a host list can't
// verify a file.
bool hex_iequals(const char* text, const char* computed) { return text && text[0] && launcher_ascii_iequals(text, computed); }

// A known-dump row matches when every hash text it gives equals the
// computed one, and it gives at least one.
bool dump_matches(const KnownDump& row, const ContentVerdict& v) {
    // Both arrays must keep the same order, since they are compared by index. The computed texts
    // come from the verdict, so identify has to fill all three before it asks about any row.
    const char* given[3] = {row.sha256, row.sha1, row.crc32};
    const char* computed[3] = {v.sha256_text, v.sha1_text, v.crc32_text};
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        // A hash the row leaves out is skipped. A row with just a CRC32 is decided by that alone,
        // while a row with a matching CRC32 and a different SHA-1 is rejected on the next line.
        if (!given[i] || !given[i][0]) continue;
        if (!hex_iequals(given[i], computed[i])) return false;
        any = true;
    }
    return any;
}

// True when the build names at least one hash of its source ROM. Together with any_accepted_dump
// it tells identify whether a mismatch means anything: without either, a file can't be called
// wrong.
bool references_present(const LauncherModel* model) {
    return model->builtfrom_crc32_present || model->builtfrom_sha256_count > 0 || model->builtfrom_sha1_count > 0;
}

bool any_accepted_dump(const LauncherModel* model) {
    for (int i = 0; i < model->known_dump_count; ++i)
        if (model->known_dumps[i].accepted) return true;
    return false;
}

// Looks at the leading bytes and ignores the extension, so a renamed archive is still found. Each
// size test comes before the bytes are read, which keeps very short files in bounds. Null means
// the data is not one of these archives.
const char* archive_kind(const uint8_t* data, size_t size) {
    if (size >= 4 && data[0] == 'P' && data[1] == 'K' &&
        ((data[2] == 3 && data[3] == 4) || (data[2] == 5 && data[3] == 6) || (data[2] == 7 && data[3] == 8)))
        return "ZIP";
    static const uint8_t seven_zip[6] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
    static const uint8_t rar[6] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07};
    if (size >= 6 && std::memcmp(data, seven_zip, 6) == 0) return "7-Zip";
    if (size >= 6 && std::memcmp(data, rar, 6) == 0) return "RAR";
    if (size >= 2 && data[0] == 0x1F && data[1] == 0x8B) return "gzip";
    return nullptr;
}

// Gives the number of leading bytes to leave out of the hashes. A 524800-byte file is 512 KiB plus
// 512, so its remainder by 1024 is 512 and 512 bytes are dropped; a 40976-byte file starting with
// the NES mark drops 16. The result never exceeds size, because a remainder of 512 implies at
// least 512 bytes.
size_t header_length(const uint8_t* data, size_t size) {
    const bool copier_sized = size % 1024 == 512;
    if (!copier_sized && size <= 16) return 0;
    // Tested before the copier rule takes effect, so a file with the NES mark loses 16 bytes even
    // when its size also leaves a remainder of 512.
    if (size > 16 && std::memcmp(data, "NES\x1A", 4) == 0) return 16;
    return copier_sized ? 512 : 0;
}

// Adds the note that belongs to the whole model, as opposed to the note of a single known dump.
// The leading space joins it to the sentence already in the message, so it has to run after that
// sentence is written.
void append_note(LauncherModel* model) {
    if (model->known_dump_note && model->known_dump_note[0])
        launcher_text_appendf(model->verdict.message, sizeof model->verdict.message, " %s", model->known_dump_note);
}

// Decides the verdict in a fixed order: known dump, then the build's own references, then archive,
// then unknown. Hashes cover the data after the header, so the same ROM with and without a copier
// header gets the same result.
void identify(LauncherModel* model, const uint8_t* data, size_t size) {
    ContentVerdict& v = model->verdict;
    const size_t skip = header_length(data, size);
    const uint8_t* hashed = data + skip;
    const size_t hashed_size = size - skip;
    const uint32_t crc = crc32(hashed, hashed_size);
    uint8_t digest256[32], digest1[20];
    sha256(hashed, hashed_size, digest256);
    sha1(hashed, hashed_size, digest1);
    sha256_hex(digest256, v.sha256_text);
    sha1_hex(digest1, v.sha1_text);
    hex_upper_crc(crc, v.crc32_text);

    // The CRC match is stored apart from the verdict because select_file also needs it for the
    // MSU-1 offer.
    v.crc32_match = model->builtfrom_crc32_present && model->builtfrom_crc32 == crc;
    // One equal entry is enough within a list. The loops only ever set the flags, so they depend
    // on select_file having zeroed them for this file.
    for (int64_t i = 0; i < model->builtfrom_sha256_count; ++i)
        if (std::memcmp(model->builtfrom_sha256[i], digest256, 32) == 0) v.sha256_match = 1;
    for (int64_t i = 0; i < model->builtfrom_sha1_count; ++i)
        if (hex_iequals(model->builtfrom_sha1[i], v.sha1_text)) v.sha1_match = 1;

    const KnownDump* chosen = nullptr;
    for (int i = 0; i < model->known_dump_count; ++i) {
        const KnownDump& row = model->known_dumps[i];
        // The first matching row is kept unless it is not accepted and a later matching one is.
        // With matches at rows 0 (not accepted), 1 and 2 (both accepted), row 1 is chosen.
        if (dump_matches(row, v) && (!chosen || (row.accepted && !chosen->accepted))) chosen = &row;
    }
    // The name is stored for every matched row, even one that ends as a wrong dump, so the report
    // can say what the file is.
    if (chosen && chosen->name) launcher_text_copy(v.identified_as, sizeof v.identified_as, chosen->name);

    const bool present = references_present(model);
    // Every kind of reference the build gives must match, but kinds it leaves out don't count.
    // With a CRC32 and two SHA-256 values, the CRC must be equal and one of the two SHA-256 values
    // must be too.
    const bool hold = present && (!model->builtfrom_crc32_present || v.crc32_match) &&
                      (model->builtfrom_sha256_count <= 0 || v.sha256_match) &&
                      (model->builtfrom_sha1_count <= 0 || v.sha1_match);
    char required[verify_required_size];
    verify_format_required(model, required);
    const char* noun = launcher_model_content_noun(model);
    if (chosen) {
        // Matching the build's references verifies the file even if its known-dump row is not
        // marked accepted.
        if (hold || chosen->accepted) {
            v.code = verdict_verified;
        } else {
            // Wrong dump is claimed just when the build says what it wants, by a reference or an
            // accepted row. Otherwise the dump is known but can't be judged, and it stays not
            // verified with an empty message.
            v.code = present || any_accepted_dump(model) ? verdict_wrong_dump : verdict_not_verified;
        }
        if (v.code == verdict_wrong_dump) {
            std::snprintf(v.message, sizeof v.message, "This is %s. %s needs %s.",
                          chosen->name && chosen->name[0] ? chosen->name : "a different ROM", game_title(model),
                          required);
            if (chosen->note && chosen->note[0])
                launcher_text_appendf(v.message, sizeof v.message, " %s", chosen->note);
            append_note(model);
        }
        return;
    }
    if (hold) {
        v.code = verdict_verified;
        return;
    }
    // Checks data rather than hashed, since an archive whose size leaves a remainder of 512 would
    // have its leading bytes skipped as a header. It comes after the matches, so a file that
    // matches a reference is never turned away as an archive.
    if (const char* kind = archive_kind(data, size)) {
        v.code = verdict_archive;
        std::snprintf(v.message, sizeof v.message,
                      "This is a %s archive, not a %s. Extract it first, then select the %s file that was inside.",
                      kind, noun, noun);
        return;
    }
    v.code = present || any_accepted_dump(model) ? verdict_not_recognized : verdict_not_verified;
    if (v.code != verdict_not_recognized) return;
    char described[256] = "";
    // The host receives the bytes without their header. Its sentence is used when it answers
    // non-zero and wrote some text; an empty description falls back to the general explanation
    // below.
    if (model->describe_unknown_dump &&
        model->describe_unknown_dump(model->describe_unknown_dump_user, hashed, hashed_size, described,
                                     sizeof described) &&
        described[0]) {
        std::snprintf(v.message, sizeof v.message, "This file matches no known dump. %s %s needs %s.", described,
                      game_title(model), required);
    } else {
        std::snprintf(v.message, sizeof v.message,
                      "This file matches no known dump: it may be another revision or region, a hack, a "
                      "translation or a bad dump. %s needs %s.",
                      game_title(model), required);
    }
    append_note(model);
}

void set_unreadable(ContentVerdict& v, const char* message) {
    v.code = verdict_unreadable;
    launcher_text_copy(v.message, sizeof v.message, message);
}

// Reads and identifies the selected file; disc images only get their size.
void read_and_identify(LauncherModel* model, bool disc) {
    ContentVerdict& v = model->verdict;
    InputProblem problem;
    uint64_t size = 0;
    // Opens with the size cap and gets the size back through the last argument. For a disc system
    // a failure ends quietly, leaving the verdict code at none and the size text empty.
    FILE* file = input_open(v.path, launcher_content_size_cap(), problem, &size);
    if (!file) {
        struct stat info = {};
        if (disc) return;
        // The open alone doesn't say why it failed, so the file's size is looked up again to tell
        // a file above the cap from one that is missing or can't be opened.
        if (stat(v.path, &info) == 0 && S_ISREG(info.st_mode) && uint64_t(info.st_size) > launcher_content_size_cap()) {
            std::snprintf(v.message, sizeof v.message,
                          "This file is too large to be a %s: files above %llu MiB are not read.",
                          launcher_model_content_noun(model),
                          static_cast<unsigned long long>(launcher_content_size_cap() >> 20));
            // The size is still shown for a refused file. Shifting by 17 divides by 131072, the
            // bytes in one Mbit, so 4194304 bytes read as "4.00 MB (32 Mbit)".
            std::snprintf(v.size_text, sizeof v.size_text, "%.2f MB (%ld Mbit)", double(info.st_size) / 1048576.0,
                          long(info.st_size >> 17));
            v.code = verdict_unreadable;
            return;
        }
        set_unreadable(v, "This file could not be opened. It may have been moved or deleted.");
        return;
    }
    if (size == 0) {
        std::fclose(file);
        if (!disc) set_unreadable(v, "This file is empty.");
        return;
    }
    std::snprintf(v.size_text, sizeof v.size_text, "%.2f MB (%ld Mbit)", double(size) / 1048576.0, long(size >> 17));
    // Disc images stop here: they are neither loaded nor hashed, and describe_disc supplies what
    // is known about them.
    if (disc) {
        std::fclose(file);
        return;
    }
    std::vector<uint8_t> bytes;
    bool read = false;
    // The resize can throw when memory runs out. Catching it here lets the file be closed below
    // and turns the failure into an ordinary unreadable verdict.
    try {
        bytes.resize(size_t(size));
        // A short read counts as a failure, because hashes of part of a file would report a good
        // dump as unknown.
        read = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    } catch (...) {
        read = false;
    }
    std::fclose(file);
    if (!read) {
        set_unreadable(v, "This file could not be read.");
        return;
    }
    identify(model, bytes.data(), bytes.size());
    if (v.code == verdict_none) set_unreadable(v, "This file is empty.");
}

// A path the user set wins over the host's default file for the slot. The result is never null; an
// empty string means the slot has no file. It may point into the model, so callers copy it before
// changing slots.
const char* slot_file(const LauncherModel* model, int slot) {
    if (model->disc_slot_paths[slot][0]) return model->disc_slot_paths[slot];
    const char* fallback = model->disc_slots ? model->disc_slots[slot].default_file : nullptr;
    return fallback ? fallback : "";
}

// Numbers below 1 or missing slot records fall back to the position, so slot 0 is disc 1.
int slot_disc_number(const LauncherModel* model, int slot) {
    const int number = model->disc_slots ? model->disc_slots[slot].disc_number : 0;
    return number < 1 ? slot + 1 : number;
}

// Keeps the current slot in step with the selected file. If the file belongs to a slot, that slot
// becomes current; if not, the file is stored in the slot that is current already. Clearing the
// selection leaves the slot paths as they are.
void place_in_disc_slots(LauncherModel* model) {
    if (model->disc_slot_count <= 0) {
        model->current_disc_slot = -1;
        model->current_disc_number = 0;
        return;
    }
    // Brings the index into range first, since it is used below to index disc_slot_paths even when
    // no slot matches.
    if (model->current_disc_slot < 0 || model->current_disc_slot >= model->disc_slot_count) model->current_disc_slot = 0;
    const char* path = model->verdict.path;
    bool matched = false;
    if (path[0]) {
        char stem[128], slot_stem[128];
        const size_t stem_length = launcher_path_stem_lower(path, stem);
        for (int slot = 0; slot < model->disc_slot_count && !matched; ++slot) {
            const char* file = slot_file(model, slot);
            const bool same = file[0] && std::strcmp(file, path) == 0;
            // Equal stems count as the same disc, so "Game (Disc 2).bin" finds the slot holding
            // "Game (Disc 2).cue". An empty stem matches nothing, which keeps unset slots from
            // being taken for the file.
            const bool same_stem = stem_length && launcher_path_stem_lower(file, slot_stem) && std::strcmp(stem, slot_stem) == 0;
            if (same || same_stem) {
                model->current_disc_slot = slot;
                matched = true;
            }
        }
    }
    if (!matched && model->verdict.selected)
        launcher_text_copy(model->disc_slot_paths[model->current_disc_slot], 512, path);
    model->current_disc_number = model->disc_slots ? slot_disc_number(model, model->current_disc_slot) : 0;
}

// Asks three sources in turn: the host, the profile's fallback, then the built-in serial and
// region. All fields are cleared first so that nothing from the previous disc survives when no
// source answers.
void describe_disc(LauncherModel* model) {
    model->disc_serial[0] = model->disc_region[0] = '\0';
    model->disc_recognised = 0;
    model->disc_layout_word_1 = model->disc_layout_word_2 = model->disc_word_3 = model->disc_word_4 = 0;
    model->disc_title[0] = model->disc_note[0] = '\0';
    DiscDescription description = {};
    if (model->describe_disc && model->verdict.selected && model->describe_disc(model->verdict.path, &description)) {
        launcher_text_copy(model->disc_serial, sizeof model->disc_serial, description.serial);
        launcher_text_copy(model->disc_region, sizeof model->disc_region, description.region);
        model->disc_recognised = description.recognised ? 1 : 0;
        model->disc_layout_word_1 = description.layout_word_1;
        model->disc_layout_word_2 = description.layout_word_2;
        model->disc_word_3 = description.word_3;
        launcher_text_copy(model->disc_title, sizeof model->disc_title, description.title);
        launcher_text_copy(model->disc_note, sizeof model->disc_note, description.note);
        model->disc_word_4 = description.word_4;
        // The host can ask the launcher to close as part of describing a disc. This is passed on
        // through the two request fields, while the description is kept.
        if (description.close_request) {
            model->leave_requested = 1;
            model->run_action = 2;
        }
        return;
    }
    DiscDescription own = {};
    // The profile is asked even when no file is selected. A non-zero answer ends here and keeps
    // the built-in values from being written.
    if (model->profile && model->profile->describe_disc_fallback && model->profile->describe_disc_fallback(model, &own))
        return;
    if (!model->verdict.selected) return;
    launcher_text_copy(model->disc_serial, sizeof model->disc_serial, fallback_disc_serial);
    const char* region = model->region_text && model->region_text[0] ? model->region_text : "NTSC-U";
    launcher_text_copy(model->disc_region, sizeof model->disc_region, region);
    model->disc_recognised = 1;
    model->disc_layout_word_1 = 1;
}

// The file is the MSU-1 copy the offer writes ("Name.msu1.ext").
bool is_msu1_output(const char* path) {
    char stem[128];
    launcher_path_stem_lower(path, stem);
    const size_t length = std::strlen(stem);
    // The stem has already lost its last extension and is in lower case, so "Game.MSU1.sfc"
    // arrives as "game.msu1". The length test keeps the offset from going before the start.
    return length >= 5 && std::strcmp(stem + length - 5, ".msu1") == 0;
}

// The common route for a new selection, a cleared one and an SBI file. Depth is 0 for outside
// calls and 1 when an attached SBI leads to selecting its disc again.
void select_file(LauncherModel* model, const char* path, int depth) {
    ContentVerdict& v = model->verdict;
    // A locked selection still lets the same path through, so the file can be verified again. A
    // null path would clear the selection and is refused.
    if (model->selection_locked && (!path || std::strcmp(path, v.path) != 0)) return;
    if (!path) path = "";
    if (is_sbi_path(path)) {
        model->setup_notice[0] = '\0';
        if (v.selected && model->attach_sbi) {
            char disc[512] = "";
            // The host attaches the SBI to the selected disc and returns the disc path to select.
            // The depth test limits this to one further round, even if the host returns another
            // SBI path.
            if (model->attach_sbi(v.path, path, disc, sizeof disc, model->setup_notice, sizeof model->setup_notice) &&
                depth == 0)
                select_file(model, disc, depth + 1);
        } else {
            launcher_text_copy(model->setup_notice, sizeof model->setup_notice, sbi_notice);
        }
        return;
    }
    model->setup_notice[0] = '\0';
    // From here to the end of the resets, every field of the last verdict is cleared, since the
    // steps below fill in only what applies to this file. An empty path means nothing is selected.
    v.selected = path[0] ? 1 : 0;
    launcher_text_copy(v.path, sizeof v.path, path);
    v.sha1_text[0] = '\0';
    model->patched_rom_path[0] = '\0';
    model->patch_status[0] = '\0';
    launcher_text_copy(v.file_name, sizeof v.file_name, v.selected ? base_name(v.path) : "(none)");
    v.size_text[0] = '\0';
    v.crc32_match = v.sha256_match = v.sha1_match = 0;
    v.code = verdict_none;
    v.sha256_text[0] = v.crc32_text[0] = v.identified_as[0] = v.message[0] = '\0';
    const bool disc = launcher_model_is_disc_system(model);
    if (v.selected) {
        read_and_identify(model, disc);
        // Covers selected files whose size never became known, such as empty ones or those that
        // could not be opened.
        if (!v.size_text[0]) launcher_text_copy(v.size_text, sizeof v.size_text, "--");
    }
    place_in_disc_slots(model);
    if (disc) describe_disc(model);
    // Offers the MSU-1 patch when the CRC32 reference matches; the SHA matches play no part. The
    // name test stops the offer from appearing again for a file the patch has already produced.
    model->msu1_offer_shown = model->msu1_supported && model->msu1_patch_path && model->msu1_patch_path[0] &&
                              v.selected && v.crc32_match && !is_msu1_output(v.path);
    // The host's BIOS callback is given the content path, so its answer can change with each
    // selection. This has to follow the copy into v.path.
    if (model->needs_bios && model->describe_bios) verify_refresh_bios_status(model);
}

}  // namespace

uint64_t launcher_content_size_cap() { return image_file_cap; }

void verify_select_content_file(LauncherModel* model, const char* path) {
    if (model) select_file(model, path, 0);
}

void verify_select_disc_slot(LauncherModel* model, int slot) {
    // Choosing the current slot again does nothing, so the file is not read a second time.
    if (!model || slot < 0 || slot >= model->disc_slot_count || slot == model->current_disc_slot) return;
    model->current_disc_slot = slot;
    // The path is copied because slot_file may point into the model, whose slot paths can be
    // rewritten during the selection. A slot without a file clears the selection but stays
    // current.
    const std::string file = slot_file(model, slot);
    verify_select_content_file(model, file.c_str());
}

// Changes one slot's file, or attaches an SBI to the disc already in that slot. A null or empty
// path clears the user's choice, after which slot_file gives the host's default again.
void verify_set_disc_slot_file(LauncherModel* model, int slot, const char* path) {
    if (!model || slot < 0 || slot >= model->disc_slot_count) return;
    if (!path) path = "";
    if (is_sbi_path(path)) {
        model->setup_notice[0] = '\0';
        const std::string disc = slot_file(model, slot);
        if (disc.empty() || !model->disc_slots || !model->attach_sbi) {
            launcher_text_copy(model->setup_notice, sizeof model->setup_notice, sbi_notice);
            return;
        }
        char stored[512] = "";
        // When the host refuses the SBI, the slot keeps its old path and the notice holds whatever
        // the host wrote.
        if (!model->attach_sbi(disc.c_str(), path, stored, sizeof stored, model->setup_notice,
                               sizeof model->setup_notice))
            return;
        launcher_text_copy(model->disc_slot_paths[slot], 512, stored);
    } else {
        launcher_text_copy(model->disc_slot_paths[slot], 512, path);
    }
    if (slot == model->current_disc_slot) {
        // Asks slot_file again instead of using path, because after an SBI or a cleared slot the
        // effective file differs from the argument.
        const std::string file = slot_file(model, slot);
        verify_select_content_file(model, file.c_str());
    }
}

namespace {

// The reference path with every "disc N" / "cdN" token of the reference's
// number replaced by another disc's number; "" when nothing was replaced.
std::string replace_disc_number(const std::string& path, int from, int to) {
    // Tried in the order "disc 1", "disc1", "cd 1", "cd1". Each form makes its own candidate from
    // the whole path, and the first one that can be read is returned.
    static const char* const prefixes[2] = {"disc", "cd"};
    static const char* const separators[2] = {" ", ""};
    for (const char* prefix : prefixes) {
        for (const char* separator : separators) {
            const std::string number = std::to_string(from);
            const size_t prefix_length = std::strlen(prefix);
            const size_t token_length = prefix_length + std::strlen(separator) + number.size();
            std::string out;
            bool replaced = false;
            size_t at = 0;
            while (at < path.size()) {
                const bool prefix_here = at + token_length <= path.size() &&
                                         launcher_ascii_iequals(path.substr(at, prefix_length).c_str(), prefix);
                const bool rest_here = prefix_here && path.compare(at + prefix_length, token_length - prefix_length,
                                                                   std::string(separator) + number) == 0;
                // Keeps disc 1 from matching the start of "disc 10".
                const bool digit_follows = at + token_length < path.size() &&
                                           std::isdigit(static_cast<unsigned char>(path[at + token_length]));
                if (rest_here && !digit_follows) {
                    // The prefix is copied from the path to keep its case. From 1 to 2, "/Game
                    // (Disc 1)/Game (Disc 1).cue" becomes "/Game (Disc 2)/Game (Disc 2).cue",
                    // folder and file together.
                    out += path.substr(at, prefix_length + std::strlen(separator)) + std::to_string(to);
                    at += token_length;
                    replaced = true;
                } else {
                    out += path[at++];
                }
            }
            // A candidate must also fit a 512-byte slot path with its terminator and exist as a
            // readable file, so a mere guess never reaches a slot.
            if (replaced && out.size() <= 511 && launcher_file_readable(out.c_str())) return out;
        }
    }
    return "";
}

}  // namespace

// Takes the first slot with a readable file as the pattern and derives file names for slots whose
// own file can't be read. Returns how many slots were given a file, 0 when there are fewer than
// two slots or no readable one.
int verify_find_other_discs(LauncherModel* model) {
    if (!model || model->disc_slot_count < 2) return 0;
    int reference = -1;
    for (int slot = 0; slot < model->disc_slot_count && reference < 0; ++slot)
        if (launcher_file_readable(slot_file(model, slot))) reference = slot;
    if (reference < 0) return 0;
    const std::string reference_path = slot_file(model, reference);
    const int reference_number = slot_disc_number(model, reference);
    int filled = 0;
    for (int slot = 0; slot < model->disc_slot_count; ++slot) {
        if (slot == reference || launcher_file_readable(slot_file(model, slot)) || !model->disc_slots) continue;
        const int number = slot_disc_number(model, slot);
        // A slot with the reference's own number would just get the same file again.
        if (number == reference_number) continue;
        const std::string candidate = replace_disc_number(reference_path, reference_number, number);
        if (candidate.empty()) continue;
        // Goes through the normal slot setter, so filling the current slot also selects and
        // verifies the file.
        verify_set_disc_slot_file(model, slot, candidate.c_str());
        ++filled;
    }
    return filled;
}

// Takes the status from describe_bios, else from validate_bios, else from a plain check that the
// file can be read. With no BIOS needed the status is fine and has no text.
void verify_refresh_bios_status(LauncherModel* model) {
    if (!model) return;
    model->bios_ok = model->bios_second = model->bios_needs_build = model->bios_not_needed = model->bios_refused = 0;
    model->bios_text[0] = '\0';
    if (!model->needs_bios) {
        model->bios_ok = 1;
        return;
    }
    const char* bios = model->settings.bios_path;
    BiosStatusInfo info = {};
    int answer = 0;
    if (model->describe_bios) {
        answer = model->describe_bios(model->describe_bios_user, bios, model->verdict.selected ? model->verdict.path : "",
                                      &info);
    } else if (model->validate_bios) {
        answer = model->validate_bios(bios, &info);
    } else {
        // Without a host callback, an empty path stands for the built-in OpenBIOS and is accepted.
        if (!bios[0]) {
            model->bios_ok = 1;
            launcher_text_copy(model->bios_text, sizeof model->bios_text, "Using OpenBIOS.");
        } else if (launcher_file_readable(bios)) {
            model->bios_ok = 1;
        } else {
            launcher_text_copy(model->bios_text, sizeof model->bios_text, "BIOS file not found.");
        }
        return;
    }
    if (!answer) {
        launcher_text_copy(model->bios_text, sizeof model->bios_text, "BIOS verification failed.");
        return;
    }
    // The host filled this buffer, so a terminator is forced before the text is read or copied.
    info.text[sizeof info.text - 1] = '\0';
    model->bios_not_needed = info.not_needed ? 1 : 0;
    // A BIOS that is not needed counts as fine even if the file itself is not usable.
    model->bios_ok = info.usable || info.not_needed ? 1 : 0;
    model->bios_second = info.second_word ? 1 : 0;
    // With a path set, the host's text is taken as it is, even when empty, and the build request
    // is passed on. Without a path there is no file to build from, and OpenBIOS is named only if
    // the status is fine, the host gave no text and the model has no BIOS label.
    if (bios[0]) {
        model->bios_needs_build = info.needs_build ? 1 : 0;
        launcher_text_copy(model->bios_text, sizeof model->bios_text, info.text);
    } else if (info.text[0]) {
        launcher_text_copy(model->bios_text, sizeof model->bios_text, info.text);
    } else if (model->bios_ok && !(model->bios_label && model->bios_label[0])) {
        launcher_text_copy(model->bios_text, sizeof model->bios_text, "Using OpenBIOS.");
    }
}

// Returns the length snprintf wanted to write, which can be size or more when the text was cut.
// Missing arguments give 0 and leave the buffer alone.
int verify_format_status_line(const LauncherModel* model, char* buffer, size_t size) {
    if (!model || !buffer || !size) return 0;
    const char* noun = launcher_model_content_noun(model);
    switch (model->verdict.code) {
    case verdict_verified: return std::snprintf(buffer, size, "%s verified", noun);
    case verdict_not_verified: return std::snprintf(buffer, size, "%s not verified", noun);
    case verdict_wrong_dump: return std::snprintf(buffer, size, "Wrong %s", noun);
    case verdict_not_recognized: return std::snprintf(buffer, size, "%s not recognized", noun);
    case verdict_archive: return std::snprintf(buffer, size, "Archive, not a %s", noun);
    case verdict_unreadable: return std::snprintf(buffer, size, "%s unreadable", noun);
    // Reached with no verdict: either nothing is selected, or a file is selected that was not
    // judged.
    default:
        return model->verdict.selected ? std::snprintf(buffer, size, "%s not recognized", noun)
                                       : std::snprintf(buffer, size, "No %s loaded", noun);
    }
}

// Builds a plain text report and leaves out lines with nothing to say. Unlike the status line, it
// returns the length of the text actually in the buffer.
size_t verify_format_report(const LauncherModel* model, char* buffer, size_t size) {
    if (!buffer || !size) return 0;
    buffer[0] = '\0';
    if (!model) return 0;
    const ContentVerdict& v = model->verdict;
    char status[64];
    verify_format_status_line(model, status, sizeof status);
    launcher_text_appendf(buffer, size, "%s: %s\n", model->title ? model->title : "", status);
    launcher_text_appendf(buffer, size, "File: %s\n", v.selected ? v.path : "(none)");
    // One test covers three lines because identify fills the three hash texts together.
    if (v.sha256_text[0]) {
        launcher_text_appendf(buffer, size, "SHA-256: %s\n", v.sha256_text);
        launcher_text_appendf(buffer, size, "SHA-1: %s\n", v.sha1_text);
        launcher_text_appendf(buffer, size, "CRC32: %s\n", v.crc32_text);
    }
    if (v.identified_as[0]) launcher_text_appendf(buffer, size, "Identified as: %s\n", v.identified_as);
    char required[verify_required_size];
    verify_format_required(model, required);
    if (required[0]) launcher_text_appendf(buffer, size, "Required: %s\n", required);
    if (v.message[0]) launcher_text_appendf(buffer, size, "%s\n", v.message);
    return std::strlen(buffer);
}

// Lists every accepted dump, joined by " or ", as in "A (SHA-256 ...) or B (CRC32 ...)". If there
// is none, it names the first reference of the strongest kind the build has. The text stays empty
// when neither exists. Callers provide verify_required_size bytes.
void verify_format_required(const LauncherModel* model, char* text) {
    if (!text) return;
    text[0] = '\0';
    if (!model) return;
    bool written = false;
    for (int i = 0; i < model->known_dump_count; ++i) {
        const KnownDump& row = model->known_dumps[i];
        if (!row.accepted) continue;
        verify_required_appendf(text, "%s%s", written ? " or " : "",
                                row.name && row.name[0] ? row.name : "the supported ROM");
        // Gives one hash per dump, the strongest available, to keep the sentence short.
        if (row.sha256 && row.sha256[0])
            verify_required_appendf(text, " (SHA-256 %s)", row.sha256);
        else if (row.sha1 && row.sha1[0])
            verify_required_appendf(text, " (SHA-1 %s)", row.sha1);
        else if (row.crc32 && row.crc32[0])
            verify_required_appendf(text, " (CRC32 %s)", row.crc32);
        written = true;
    }
    if (written) return;
    if (model->builtfrom_sha256_count > 0 && model->builtfrom_sha256) {
        char hex[65];
        sha256_hex(model->builtfrom_sha256[0], hex);
        verify_required_appendf(text, "the ROM it was built from (SHA-256 %s)", hex);
    } else if (model->builtfrom_sha1_count > 0 && model->builtfrom_sha1 && model->builtfrom_sha1[0]) {
        verify_required_appendf(text, "the ROM it was built from (SHA-1 %s)", model->builtfrom_sha1[0]);
    } else if (model->builtfrom_crc32_present) {
        verify_required_appendf(text, "the ROM it was built from (CRC32 %08X)", model->builtfrom_crc32);
    }
}

// The caller's buffer must hold 128 bytes, since up to 127 characters and a terminator are
// written; longer names are cut. "Game.msu1.SFC" gives "game.msu1", and a name whose only dot
// comes first, such as ".cue", is kept whole. Only ASCII letters are lowered.
size_t launcher_path_stem_lower(const char* path, char* out) {
    if (!out) return 0;
    out[0] = '\0';
    if (!path) return 0;
    const char* name = base_name(path);
    const char* dot = std::strrchr(name, '.');
    size_t length = dot && dot != name ? size_t(dot - name) : std::strlen(name);
    if (length > 127) length = 127;
    for (size_t i = 0; i < length; ++i) out[i] = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
    out[length] = '\0';
    return length;
}
