// Loading a disk program: the BIOS from its sources, the disk image into the
// RAM adapter, the disk-ID anchor and the settings of the disk-system HLE.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cartridge/cart_loader.h"
#include "cartridge/fds.h"
#include "core/bus.h"
#include "entry/session_start.h"
#include "machine/machine.h"
#include "records/input_file.h"
#include "runtime/battery_save.h"
#include "runtime/build_identity.h"
#include "runtime/disk_control.h"
#include "runtime/disk_save.h"
#include "runtime/fds_bios.h"
#include "runtime/rom_image.h"
#include "window/window_ops.h"

namespace {

// Tried only when the BIOS has the built-in CRC; find_anchor still checks that a JSR stands there
// before using it.
constexpr uint16_t known_bios_check_address = 0xE445;
// The 6502's JSR absolute. The disk-ID check is recognised by the call instruction at its address.
constexpr uint8_t jsr_opcode = 0x20;
constexpr size_t bios_message_capacity = 1600;

// Returns a phrase that ends the sentence "To provide it, ..." in refuse_bios, so it starts in
// lower case and has no full stop. An empty --fds-bios counts as not given.
const char* bios_hint(const RuntimeSession& session) {
    if (session.options.fds.bios && *session.options.fds.bios) return "give --fds-bios the RAM Adapter BIOS";
    if (session.options.headless)
        return "give --fds-bios FILE, or build with game.toml [fds] bios (the window reads [FDS] Bios in its "
               "config.ini; headless runs do not)";
    return "choose it with Select BIOS... in the launcher, or set [FDS] Bios = <file> in config.ini beside the program";
}

// Tells three cases apart: a file that was read but is the wrong one, a path that could not be
// used, and no path at all. The result is the exit status.
int refuse_bios(const RuntimeSession& session, const BiosCheck& check) {
    char message[bios_message_capacity];
    if (check.status == bios_wrong)
        std::snprintf(message, sizeof message,
                      "%s (%s) is not the FDS BIOS: %zu bytes, CRC32 %08X; expected %u bytes, CRC32 %08X.\n"
                      "To use the right file, %s.",
                      check.path, check.source_label ? check.source_label : "", size_t(check.size), check.crc,
                      check.expected_size, check.expected_crc, bios_hint(session));
    else if (check.path[0])
        std::snprintf(message, sizeof message, "Cannot read the FDS BIOS %s (--fds-bios).", check.path);
    else
        std::snprintf(message, sizeof message,
                      "%s needs the Famicom Disk System BIOS, and none is selected.\nTo provide it, %s.",
                      session.options.rom_path, bios_hint(session));
    std::fprintf(stderr, "%s\n", message);
    // A headless run gets the text on standard error alone, without a box that would wait for
    // someone to close it.
    if (!session.options.headless) window_error_box("FDS BIOS required", message);
    return 2;
}

FdsOptions disk_options(const RuntimeSession& session) {
    const FdsCommandLine& fds = session.options.fds;
    FdsOptions options;
    // Must come first: it fills the fields that are not set below, and would overwrite the others
    // if it ran later.
    fds_options_init(options);
    options.profile = uint32_t(fds.profile);
    options.crc_mode = uint32_t(fds.crc_mode);
    options.write_at = uint32_t(fds.write_at);
    options.crc_check = fds.crc_check;
    options.write_protect = fds.write_protect;
    // Side 0 is in the drive unless the option says otherwise; "none" arrives as -1.
    options.boot_side = fds.boot_disk_given ? fds.boot_disk : 0;
    options.qd = rom_name_is_qd(session.options.rom_path);
    return options;
}

// Reads one source of HLE words and registers it under its own number. The refusal is a printf
// format with one %.*s, which takes the length and the start of the bad word.
bool parse_hle_source(const char* words, const char* refusal, int source) {
    uint8_t values[2] = {fds_hle_not_given, fds_hle_not_given};
    const char* bad = nullptr;
    size_t bad_length = 0;
    if (!fds_hle_parse_words(words, values, &bad, &bad_length)) {
        // The precision must be an int, and it limits the output to the bad word, which lies in
        // the middle of a longer string.
        std::fprintf(stderr, refusal, int(bad_length), bad);
        return false;
    }
    fds_hle_set_source(source, values);
    return true;
}

// The image's sidecar names the BIOS's disk-ID check when the BIOS is not
// the known one.
void read_image_sidecar(const char* image_path, uint16_t& check, uint8_t& pointer) {
    char toml[1024];
    // A sidecar is optional: without one the caller's zeros stay, and find_anchor then sets no
    // check address.
    if (!sidecar_path(image_path, toml, sizeof toml)) return;
    InputProblem problem;
    FILE* file = input_open(toml, sidecar_file_cap, problem);
    if (!file) return;
    char line[256];
    // A line scan, not a TOML parser: sections are ignored and a later line replaces an earlier
    // one. The blank that opens each format skips indentation, and the value may be quoted or
    // bare, so hle_id_check = 0xE1F0 and its quoted form give the same address.
    while (std::fgets(line, sizeof line, file)) {
        unsigned value = 0;
        if (std::sscanf(line, " hle_id_check = \"0x%x\"", &value) == 1 ||
            std::sscanf(line, " hle_id_check = 0x%x", &value) == 1)
            check = uint16_t(value);
        else if (std::sscanf(line, " hle_id_pointer = \"0x%x\"", &value) == 1 ||
                 std::sscanf(line, " hle_id_pointer = 0x%x", &value) == 1)
            pointer = uint8_t(value);
    }
    std::fclose(file);
}

bool is_jsr(uint16_t address) {
    uint8_t opcode = 0;
    return bus_peek(address, opcode) && opcode == jsr_opcode;
}

// Reads through the bus and the inserted sides, so the BIOS and the disk must already be loaded. A
// check_address of 0 means that no check was found.
FdsHleAnchor find_anchor(const RuntimeSession& session, uint32_t bios_crc) {
    FdsHleAnchor anchor = {};
    if (bios_crc == fds_bios_builtin_crc) {
        anchor.check_address = is_jsr(known_bios_check_address) ? known_bios_check_address : 0;
    } else {
        uint16_t check = 0;
        uint8_t pointer = 0;
        read_image_sidecar(session.options.rom_path, check, pointer);
        // The disk system's BIOS occupies $E000-$FFFF, so a lower address cannot lie in it. The
        // default of 0 fails this test as well.
        anchor.check_address = check >= 0xE000 && is_jsr(check) ? check : 0;
        anchor.pointer_address = pointer;
    }
    anchor.side_count = fds_side_count();
    for (uint32_t side = 0; side < anchor.side_count; ++side) {
        uint32_t length = 0;
        const uint8_t* track = fds_side_data(int(side), length);
        // A side without data or without a disk header still counts in side_count but not in
        // readable_sides.
        if (track && fds_side_has_disk_header(track, length)) anchor.readable_sides += 1;
    }
    return anchor;
}

// Static, so that save_path can point to it after the loader returns, and so that its address
// identifies the default path.
char default_disk_save_path[save_path_capacity];

// The disk save file, the IPS files and the image must be different files.
bool save_paths_usable(const RuntimeSession& session, const char* save_path) {
    const RuntimeOptions& o = session.options;
    for (const char* path : {save_path, o.fds.export_ips, o.fds.import_ips}) {
        // Null paths are options that were not given and are skipped.
        if (path && !paths_differ(path, o.rom_path)) {
            std::fprintf(stderr, "%s is the disk image; saves never write the image\n", path);
            return false;
        }
    }
    if (save_path && o.fds.export_ips && !paths_differ(save_path, o.fds.export_ips)) {
        std::fputs("the disk save and --fds-export-ips must be different files\n", stderr);
        return false;
    }
    return true;
}

}  // namespace

int session_load_disk_program(RuntimeSession& session) {
    const RuntimeOptions& o = session.options;
    if (o.acccoin || o.spam_page >= 0) {
        std::fputs("--acccoin/--spam need a cartridge\n", stderr);
        return 2;
    }
    const BuildIdentity& identity = runtime_build_identity();
    BiosSources sources = {};
    sources.cli_path = o.fds.bios;
    // The two modes draw on different sources: the window's configured file counts only with a
    // window, the build's own path only in a headless run. --fds-bios is passed in both.
    sources.config_path = o.headless ? nullptr : session.window_bios_path;
    sources.game_toml_path = o.headless ? identity.bios_path : nullptr;
    sources.expected_crc = identity.expected_bios_crc32;
    BiosCheck bios = {};
    if (bios_choose(sources, true, bios) != bios_good || !bios.data) return refuse_bios(session, bios);
    std::snprintf(session.disk_bios_path, sizeof session.disk_bios_path, "%s", bios.path);

    const FdsOptions options = disk_options(session);
    const bool loaded = cart_load_disk_system(bios.data, 8192, session.image.data(), session.image.size(), &options);
    // Released whether or not the load worked. The bytes are finished with, but bios.path and
    // bios.crc are still read further down.
    bios_check_release(bios);
    if (!loaded) {
        std::fprintf(stderr, "cannot load disk image %s\n", o.rom_path);
        return 2;
    }
    session.disk_program = true;

    // --no-save wins over --save-file. The default path is tried only if no file was named and
    // saves are enabled.
    const char* save_path = o.no_save ? nullptr : o.save_file;
    if (!save_path && saves_enabled() &&
        default_save_path(o.rom_path, "fdssave", default_disk_save_path))
        save_path = default_disk_save_path;
    // Folders are checked only for paths given on the command line; the folder of the default save
    // is left to disk_save_make_folder_on_write.
    if (!save_folders_given_exist({o.no_save ? nullptr : o.save_file, o.fds.export_ips}) ||
        !save_paths_usable(session, save_path))
        return 2;
    if (!disk_save_load(save_path, o.fds.import_ips, o.fds.export_ips, session.image.data(), session.image.size(),
                        options))
        return 2;
    // Compares addresses, not text: a --save-file that spells out the default path is still
    // treated as given by the user.
    if (save_path == default_disk_save_path) disk_save_make_folder_on_write();

    // The || stops at the first source with an unknown word, so one refusal is printed and the
    // sources after it are not read.
    if (!parse_hle_source(identity.hle_words, "game.toml [fds] hle: unknown word at '%.*s'\n", fds_hle_game_toml) ||
        !parse_hle_source(std::getenv("CORVANE_FDS_HLE"),
                          "CORVANE_FDS_HLE: unknown word at '%.*s' (auto-swap, fast-load, all, off)\n", fds_hle_env) ||
        !parse_hle_source(o.fds.hle_words, "--fds-hle: unknown word at '%.*s' (auto-swap, fast-load, all, off)\n",
                          fds_hle_cli))
        return 2;
    fds_hle_set_source(fds_hle_settings, session.window_hle_settings);
    fds_hle_set_anchor(find_anchor(session, bios.crc));
    // Comes after the sources and the anchor have been set, since it settles the HLE from them.
    fds_hle_resolve();

    const uint32_t sides = fds_side_count();
    std::printf("fds: %s, %u side%s, BIOS %s (CRC32 %08X), drive %s\n", o.rom_path, sides, sides == 1 ? "" : "s",
                bios.path, bios.crc, fds_current_side() >= 0 ? "loaded" : "empty");
    for (const FdsEventRequest& event : o.fds.events) {
        // Stays empty when the event names no side. Twelve bytes hold the longest int with its
        // sign and the terminating zero.
        char side[12] = "";
        if (event.side >= 0) std::snprintf(side, sizeof side, "%d", event.side);
        disk_event_add(event.frame, disk_event_word(event.action), side);
    }
    session.header = disk_adapter_header();
    return run_on;
}
