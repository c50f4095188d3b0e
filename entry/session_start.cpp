// Reading the chosen file, telling a cartridge from a disk image, checking
// the cartridge against the build, the battery saves, power-on and the start
// of the game presentation.
#include <cstdio>
#include <cstring>

#include "cartridge/barcode.h"
#include "cartridge/cart_access.h"
#include "cartridge/cart_loader.h"
#include "cartridge/save_regions.h"
#include "cartridge/zapper.h"
#include "core/frame_runner.h"
#include "entry/session_start.h"
#include "machine/machine.h"
#include "runtime/build_identity.h"
#include "runtime/cyc_state.h"
#include "runtime/diagnostics_log.h"
#include "runtime/disk_control.h"
#include "runtime/disk_save.h"
#include "runtime/game_adapter.h"
#include "runtime/present.h"
#include "runtime/rom_image.h"
#include "runtime/run_files.h"
#include "video_audio/ppu.h"
#include "window/window_ops.h"

namespace {

// Turns the chosen file into a powered-on machine and, once the run is over, stores the battery
// saves. session_load_and_start reads the image into the session, tries it as a cartridge and then
// as a disk, and goes through the identity, save, barcode, mod and output file checks before
// power-on. Each step returns run_on or an exit status that is passed straight up, so the first
// refusal ends the start. The save paths settled by load_battery_saves stay in the session, and
// session_store_battery_saves writes to those same paths later.
constexpr const char* cannot_start = "Cannot start game";

// The generic line, then the loader's own reason so that the user can act.
int load_failure(const RuntimeSession& session, const char* reason) {
    diag_warn("cannot load selected ROM (invalid or unsupported cartridge)\n");
    diag_warn("%s: %s\n", session.options.rom_path, reason);
    // A window run also shows the reason in a box, since its user may not see the warnings. Status
    // 2 is returned so that callers can return this call directly.
    if (!session.options.headless) {
        char text[700];
        rom_refusal_text(session.options.rom_path, reason, text, sizeof text);
        window_error_box(cannot_start, text);
    }
    return 2;
}

// Why an image that is neither a cartridge nor a disk image was refused.
const char* header_refusal(const uint8_t* data, size_t size, char* message, size_t capacity) {
    NesHeaderInfo header = {};
    // The decoder's message is used just for files that begin with the iNES mark; for others it
    // would speak of a header that is not there. The size is tested first so that a file under 4
    // bytes is not read past its end.
    if (!cart_decode_header(data, size, header, message, capacity))
        return size >= 4 && std::memcmp(data, "NES\x1A", 4) == 0 ? message : "neither a cartridge nor a disk image";
    // The header decodes, so the sizes are to blame: 2048 bytes of PRG ROM give the first text,
    // 32768 the second.
    return header.prg_rom_size < 4096 ? "the PRG ROM is smaller than 4 KB"
                                      : "the file is shorter than the PRG and CHR ROM its header announces";
}

// Compares the header, the region and the hash of the loaded PRG ROM with what this build was made
// for. The cartridge must be loaded first, because cart_prg_hash takes no image and reads the one
// in place.
int check_identity(const RuntimeSession& session) {
    const BuildIdentity& identity = runtime_build_identity();
    const uint32_t prg_hash = cart_prg_hash();
    switch (identity_check(session.header, session.options.region == region_pal, prg_hash, identity)) {
    case IdentityVerdict::match: return run_on;
    case IdentityVerdict::metadata_differs:
        diag_warn("Cartridge metadata differs from the compiled program; regenerate native code\n");
        if (!session.options.headless)
            window_error_box(cannot_start, "The ROM cartridge metadata differs from this build. "
                                           "Select the matching original ROM in the launcher.");
        return 2;
    case IdentityVerdict::prg_differs:
        diag_warn("PRG ROM does not match the ROM '%s' was recompiled from (hash %08X, expected %08X)\n",
                  identity.program_name, prg_hash, identity.expected_prg_hash);
        if (!session.options.headless)
            window_error_box(cannot_start, "The selected ROM's program data differs from this build. "
                                           "Select the matching original ROM in the launcher.");
        return 2;
    }
    // Reached for a verdict outside the listed ones, which counts as a refusal.
    return 2;
}

// The battery save files in use, checked and loaded before power-on.
int load_battery_saves(RuntimeSession& session) {
    const RuntimeOptions& o = session.options;
    // A disk program's save file is its disk save.
    session.cart_save_path = session.disk_program ? nullptr : o.save_file;
    session.datach_save_path = o.datach_save_file;
    // A save path is chosen automatically only in a window run, for a cartridge with save memory
    // and no path given. A headless run without a save file therefore neither loads nor stores a
    // cartridge save.
    if (!o.headless && !o.save_file && !session.disk_program && saves_enabled() && cart_save_size(0) != 0) {
        if (!default_save_path(o.rom_path, "sav", session.default_save_path)) {
            std::fputs("cannot create cartridge save path\n", stderr);
            return 2;
        }
        // Shares the pointer and does not copy the text: session_store_battery_saves compares the
        // two pointers to tell a chosen path from a given one.
        session.cart_save_path = session.default_save_path;
    }
    // Null paths switch off both the loading below and the storing at the end of the run.
    if (o.no_save) {
        session.cart_save_path = session.datach_save_path = nullptr;
        return run_on;
    }
    if (!save_folders_given_exist({session.disk_program ? nullptr : o.save_file, session.datach_save_path})) return 2;
    // The saves are written when the run ends, so a path equal to the ROM's would overwrite the
    // image.
    if ((session.cart_save_path && !paths_differ(session.cart_save_path, o.rom_path)) ||
        (session.datach_save_path && !paths_differ(session.datach_save_path, o.rom_path))) {
        std::fputs("save files must be different from the ROM image\n", stderr);
        return 2;
    }
    // With one file for both, the save stored second would replace the first.
    if (session.cart_save_path && session.datach_save_path &&
        !paths_differ(session.cart_save_path, session.datach_save_path)) {
        std::fputs("cartridge and Datach saves must use different files\n", stderr);
        return 2;
    }
    // Number 0 is the cartridge's save and 1 the Datach's; storing uses the same numbers. Nothing
    // is loaded until the path checks have passed.
    if (session.cart_save_path && !battery_save_load(session.cart_save_path, 0)) return 2;
    if (session.datach_save_path && !battery_save_load(session.datach_save_path, 1)) return 2;
    return run_on;
}

// Fails for a negative frame or a barcode that the Datach refuses. The first call serves as the
// check, and the one after power-on relies on it and ignores the result.
bool queue_barcode(const RuntimeOptions& o) {
    return o.barcode_frame >= 0 && cart_datach_barcode(o.barcode, o.barcode_module_cycles);
}

int power_on_and_start(RuntimeSession& session) {
    const RuntimeOptions& o = session.options;
    // A negative kind means none was given, and the build's default is used; 0 is a real choice.
    machine_set_console_kind(o.console_kind >= 0 ? o.console_kind : runtime_build_identity().default_console_kind);
    if (!machine_request_region(o.region == region_pal ? region_pal : region_ntsc)) {
        std::fputs("PAL timing is not supported for FDS\n", stderr);
        return 2;
    }
    // PAL accepts 0 to 4 and the other region 0 to 3, so --align 4 is refused there. The test must
    // precede power-on, where the value is cast to unsigned and a negative one would become huge.
    const int align_limit = o.region == region_pal ? 4 : 3;
    if (o.align < 0 || o.align > align_limit) {
        std::fprintf(stderr, "--align: 0..%d for this region\n", align_limit);
        return 2;
    }
    std::printf("ppu: implementation=%s (build-fixed)\n", ppu_implementation_name());
    machine_set_ram_init(RamInitMode(o.ram_init));
    machine_trace_switches_from_environment();
    machine_power_on(unsigned(o.align));
    if (o.zapper_port >= 0) machine_set_zapper_port(o.zapper_port);
    diag_log("machine powered on mapper=%u native_prg_hash=%08X actual_prg_hash=%08X", session.header.mapper,
             runtime_build_identity().expected_prg_hash, cart_prg_hash());
    cpu_exec_power_on();
    if (session.disk_program) disk_save_record_load_event();
    // Static, because its address is handed over and must stay valid after this function returns.
    static const StateHostHandlers disk_host = {disk_host_state_save, disk_host_state_load};
    state_set_host_handlers(&disk_host);
    // Power-on clears the board's barcode reader, so the barcode checked
    // before it is queued again now.
    if (o.barcode) queue_barcode(o);
    // Set ahead of the game's options and start, so the size is in place by then. A width of 0 or
    // less leaves it alone.
    if (o.present_size[0] > 0) present_set_drawable_size(o.present_size[0], o.present_size[1]);
    if (!vek_apply_options_and_start()) return 2;
    if (o.extra_scanlines >= 0 && !machine_set_extra_scanlines(unsigned(o.extra_scanlines))) {
        std::fputs("--extra-scanlines requires an MMC1, UxROM or MMC3 cartridge\n", stderr);
        return 2;
    }
    diag_log("initializing game presentation");
    // A negative view means none was asked for. The conditions are tested from left to right, so a
    // missing hook table or hook is refused before it could be called.
    if (o.replay_view >= 0) {
        const GameHooks* hooks = vek_hooks();
        if (!o.replay_exact || !hooks || !hooks->set_view_mode ||
            !hooks->set_view_mode(hooks->user_data, o.replay_view)) {
            std::fputs("--replay-view: unavailable view mode\n", stderr);
            return 2;
        }
    }
    // Without exact replay the geometry is refused unapplied, since the test stops before the
    // call.
    if (o.replay_video_given &&
        (!o.replay_exact ||
         !present_apply_replay_video(o.replay_video[0], o.replay_video[1], o.replay_video[2], o.replay_video[3]))) {
        std::fputs("--replay-video: invalid geometry\n", stderr);
        return 2;
    }
    diag_log("game presentation ready");
    return run_on;
}

}  // namespace

// The reason before the path, so that a long path cut short never hides it.
void rom_refusal_text(const char* path, const char* reason, char* out, size_t capacity) {
    // snprintf ends the text within the capacity, and a null path prints as nothing.
    std::snprintf(out, capacity,
                  "Cannot read the selected ROM, or its cartridge format is unsupported. "
                  "Select the original ROM again in the launcher.\n\n%s\n%s",
                  reason, path ? path : "");
}

int session_load_and_start(RuntimeSession& session) {
    const RuntimeOptions& o = session.options;
    diag_log("reading selected ROM");
    InputProblem problem;
    // The image stays in the session after loading, because the headless run later reads the PRG
    // ROM from it for its test drivers.
    if (!rom_read_file(o.rom_path, session.image, problem)) return load_failure(session, problem.reason);
    const uint8_t* data = session.image.data();
    const size_t size = session.image.size();
    char message[256] = "";
    // The cartridge header is tried first, and the disk probe sees only what it rejects. If both
    // say no, header_refusal works out the reason to show.
    if (!nes_header_parse(data, size, session.header)) {
        FdsImageInfo disk = {};
        if (!disk_image_probe(data, size, rom_name_is_qd(o.rom_path) ? disk_probe_qd : 0, disk))
            return load_failure(session, header_refusal(data, size, message, sizeof message));
        const int disk_start = session_load_disk_program(session);
        if (disk_start != run_on) return disk_start;
    } else {
        // The message starts out empty, so a loader that refuses without giving a reason can be
        // recognised and gets a general one.
        if (!machine_load_cartridge(data, size, message, sizeof message))
            return load_failure(session, *message ? message : "the cartridge loader refused it");
        // A needless BIOS option brings a warning, not a refusal, and the start goes on.
        if (o.fds.bios) diag_warn("warning: --fds-bios does nothing for a cartridge (it is for disk images)\n");
    }
    if (runtime_checks_identity()) {
        const int verdict = check_identity(session);
        if (verdict != run_on) return verdict;
    }
    const int saves = load_battery_saves(session);
    if (saves != run_on) return saves;
    // A bad barcode is refused here, while no output has been opened yet.
    if (o.barcode && !queue_barcode(o)) {
        std::fputs("barcode requires Datach, 8/12/13 digits with valid checksum, and a positive module duration\n",
                   stderr);
        return 2;
    }
    // Only a headless run starts its selected mods at this point, after the image and the saves
    // have been accepted.
    if (o.headless) {
        char mods_message[512] = "";
        if (!vek_mods_start_selected(o.rom_path, mods_message, sizeof mods_message)) {
            diag_warn("%s\n", mods_message);
            return 2;
        }
    }
    // Before the run opens its first output (the game's logs open with its
    // options): the image, the saves and the sidecars have only been read.
    if (!run_files_check(session)) return 2;
    return power_on_and_start(session);
}

// Stores what load_battery_saves settled on and skips null paths. Each store is called before ok
// is tested, so one failed save does not cost the other.
bool session_store_battery_saves(const RuntimeSession& session) {
    bool ok = true;
    if (session.cart_save_path)
        ok = battery_save_store(session.cart_save_path, 0, session.cart_save_path == session.default_save_path) && ok;
    if (session.datach_save_path) ok = battery_save_store(session.datach_save_path, 1) && ok;
    return ok;
}
