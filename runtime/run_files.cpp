#include "runtime/run_files.h"

#include <vector>

#include "records/input_file.h"
#include "records/output_file.h"

bool run_files_check(const RuntimeOptions& o, const char* cart_save, const char* datach_save) {
    using K = FileUseKind;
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
        {"--fds-import-ips", o.fds.import_ips, K::input},
        {"--save-file", cart_save, K::kept_input},
        {"--datach-save-file", datach_save, K::kept_input},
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
    return file_uses_check(uses.data(), uses.size());
}
