#include "entry/runtime_main.h"

#include <cstdio>

#include "cartridge/fds_hle.h"
#include "core/frame_runner.h"
#include "entry/cli_options.h"
#include "entry/session_start.h"
#include "launcher/model/launcher_helpers.h"
#include "qa/qa_install.h"
#include "records/evring.h"
#include "runtime/build_identity.h"
#include "runtime/diagnostics_log.h"
#include "runtime/disk_save.h"
#include "runtime/game_adapter.h"
#include "runtime/input_script.h"
#include "runtime/option_partners.h"
#include "runtime/present_out.h"
#include "window/window_ops.h"

namespace {

const char* build_default_rom() {
    const char* path = runtime_build_identity().default_rom_path;
    return path && *path ? path : nullptr;
}

const char* window_title(const RuntimeSession& session) {
    const BuildIdentity& identity = runtime_build_identity();
    if (identity.game_title && *identity.game_title) return identity.game_title;
    if (identity.program_name && *identity.program_name) return identity.program_name;
    return session.options.rom_path;
}

int window_run(RuntimeSession& session) {
    const RuntimeOptions& o = session.options;
    if (o.input_script) {
        if (!input_script_load(o.input_script)) return 2;
        input_script_enable_window_feed();
    }
    window_set_present_out(o.present_out, o.present_every);
    window_set_rom_path(o.rom_path);
    return window_backend(window_title(session), o.scale);
}

// The hooks the lower layers call up through, each installed by the layer
// that owns it before anything runs.
void install_layers_above_runtime() {
    if (!vek_hooks_installed()) vek_use_hooks(vek_game_hooks());
    runtime_use_build_identity(build_identity(), build_checks_identity());
    qa_install_server();
}

}  // namespace

int runtime_main(int argc, char** argv) {
    RuntimeSession session = {};
    session.window_hle_settings[0] = session.window_hle_settings[1] = fds_hle_not_given;
    RuntimeOptions& o = session.options;
    session.program = argc > 0 ? argv[0] : "icebrand";
    evring_arm_exit_dump();
    install_layers_above_runtime();

    // The launcher's own switches go before the runtime's options are read.
    window_options.launcher_mode = launcher_filter_args(&argc, argv);
    if (argc >= 2) {
        const int status = cli_parse(argc, argv, o);
        if (status != run_on) return status;
        warn_options_without_partner(o);
    }
    native_enabled = o.interp_only ? 0 : 1;
    vek_set_pictures_composed(run_composes_pictures(o));
    set_saves_enabled(!o.no_save);
    if (!o.rom_path) o.rom_path = build_default_rom();

    if (o.headless && o.mods_root) {
        char message[512] = "";
        if (!vek_mods_load_root(o.mods_root, message, sizeof message)) {
            diag_warn("%s\n", message);
            return 2;
        }
    }
    if (!o.headless) {
        // Without a ROM the usage text says what is missing first.
        if (o.rom_path && !window_display_usable()) {
            std::fprintf(stderr, "%s\n", window_no_display_message);
            return 2;
        }
        const int result = window_prepare_start(&o.rom_path, o.fds.bios, session.window_hle_settings,
                                                &session.window_bios_path);
        if (result == 1) return 0;  // the user closed the launcher
        if (result != 0) return 2;
    }
    if (!o.rom_path) {
        cli_print_usage(stderr, session.program);
        vek_print_options_usage(stderr);
        return 2;
    }

    // A headless run reads no settings file, but a pad script it was given
    // is still the user's file.
    if (!o.headless) session.settings_path = window_options.config_path;
    session.virtual_pad_path = window_options.virtual_pad[0] ? window_options.virtual_pad : nullptr;
    const int start = session_load_and_start(session);
    if (start != run_on) return start;
    int status = o.headless ? headless_run(session) : window_run(session);
    // The headless run writes its own exit disk save with its summary.
    if (!o.headless && session.disk_program && !save_write_disk(disk_save_reason_exit)) status = 2;
    if (!session_store_battery_saves(session)) status = 2;
    return status;
}
