#include "runtime/run_files.h"

#include <vector>

#include "records/input_file.h"
#include "records/output_file.h"
#include "runtime/disk_save.h"
#include "runtime/fds_bios.h"
#include "runtime/game_adapter.h"

bool run_files_check(const RuntimeSession& session) {
    using K = FileUseKind;
    const RuntimeOptions& o = session.options;
    const char* cart_save = session.disk_program ? disk_save_path() : session.cart_save_path;
    // The sidecars are read only beside a disk program's image and BIOS.
    char image_sidecar[1024], bios_sidecar[1024];
    const char* bios = session.disk_program && session.disk_bios_path[0] ? session.disk_bios_path : nullptr;
    const bool image_has_sidecar = session.disk_program && sidecar_path(o.rom_path, image_sidecar, sizeof image_sidecar);
    const bool bios_has_sidecar = bios && sidecar_path(bios, bios_sidecar, sizeof bios_sidecar);
    // Saves and states are read back by a later run, and the miss and
    // capture logs are merged into on the next run: a device or a pipe
    // would silently lose them, so they must be regular files. The rest is
    // only looked at, so /dev/null or a pipe to another program is fine.
    std::vector<FileUse> uses = {
        {"the cartridge image", o.rom_path, K::input, image_file_cap},
        {o.headless ? "--input" : "--window-input", o.input_script, K::input, script_file_cap},
        {"--load-state", o.load_state, K::input, state_file_cap},
        {"--zapper-input", o.zapper_input, K::input, script_file_cap},
        {"--fds-bios", o.fds.bios, K::input},
        {"the disk system BIOS", bios, K::input},
        {"the image's sidecar", image_has_sidecar ? image_sidecar : nullptr, K::input, sidecar_file_cap},
        {"the BIOS's sidecar", bios_has_sidecar ? bios_sidecar : nullptr, K::input, sidecar_file_cap},
        {"--virtual-pad", session.virtual_pad_path, K::input, script_file_cap},
        {"--config", session.settings_path, K::kept_input, settings_file_cap},
        {"--fds-import-ips", o.fds.import_ips, K::input},
        {"--save-file", cart_save, K::kept_input},
        {"--datach-save-file", session.datach_save_path, K::kept_input},
        {"--miss-log", o.miss_log, K::kept_input, log_file_cap},
        {"--capture-log", o.capture_log, K::kept_input, log_file_cap},
        {"--fds-export-ips", o.fds.export_ips, K::kept},
        {"--hash-out", o.hash_out, K::stream},
        {"--trace-out", o.trace_out, K::stream},
        {"--state-out", o.state_out, K::stream},
        {"--mem-out", o.mem_out, K::stream},
        {"--wav-out", o.wav_out, K::stream},
        {"--frame-log", o.frame_log, K::stream},
        {"--ring-out", o.ring_out, K::stream},
        {"--ram-view-list", o.ram_view_list, K::stream},
        // Numbered pictures get names of their own; the plain name is
        // written at the end of the run.
        {"--screenshot", o.screenshot, K::picture},
        {"--present-out", o.present_out, K::picture},
    };
    for (const SaveStateRequest& request : o.save_states) uses.push_back({"--save-state", request.path, K::kept});
    vek_add_output_file_uses(uses);
    return file_uses_check(uses.data(), uses.size());
}
