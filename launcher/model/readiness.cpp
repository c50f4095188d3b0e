/*
 * Reads answers straight from the model's current fields and caches none, so a changed verdict,
 * job or BIOS status shows at the next call. The setup wizard's button and its finish share one
 * set of conditions, while play, netplay and mods each have their own. Choosing a BIOS is the part
 * with state: the path goes through a host callback if one is set, and is then accepted, refused
 * with a text, or parked in bios_switch_pending. An accepted path goes into the settings first,
 * then the BIOS status is refreshed and the selection is saved from those settings.
 */
#include "launcher/model/readiness.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "launcher/model/content_verification.h"
#include "launcher/model/selection_files.h"

namespace {

// A disc system's verdict is the host's disc description: recognised (1)
// or not (0).
bool disc_verdict_acceptable(const LauncherModel* model) { return model->disc_recognised != 0; }

// Zero or one slot passes without counting, so a game that is no multi-disc set is not held up.
// With 3 slots, 2 located discs fail and 3 pass.
bool every_disc_located(const LauncherModel* model) {
    return model->disc_slot_count <= 1 || launcher_model_count_located_discs(model) >= model->disc_slot_count;
}

bool bios_usable(const LauncherModel* model) { return model->bios_ok != 0; }

// The checks the end of the setup wizard and "Generate & rebuild" share.
bool setup_conditions(const LauncherModel* model) {
    // Looser than launcher_model_can_play: a selected path is enough here, without a size that was
    // read or, for a ROM, a verified checksum.
    if (model->job_running || !model->verdict.selected || !model->verdict.path[0]) return false;
    if (model->needs_bios && !bios_usable(model)) return false;
    if (!every_disc_located(model)) return false;
    if (model->prepare_required && !model->prepare_done) return false;
    if (launcher_model_is_disc_system(model)) {
        if (!disc_verdict_acceptable(model)) return false;
        if (model->netplay_available && !model->disc_layout_word_1) return false;
    }
    return true;
}

// Makes the path absolute with links resolved, so that two spellings of one file compare equal in
// launcher_model_set_bios_path. realpath fails for a file that does not exist; the given text is
// then kept. A null or empty path gives an empty text.
void resolved_path(const char* path, char* out, size_t size) {
    if (!path || !path[0]) {
        out[0] = '\0';
        return;
    }
    char absolute[PATH_MAX];
    launcher_text_copy(out, size, realpath(path, absolute) ? absolute : path);
}

// Accepting a BIOS: no switch waits any more, the status follows the new
// path and the selection files remember it.
void accept_bios(LauncherModel* model) {
    // The caller stores the new path in settings.bios_path before this runs. Saving reads it from
    // there, so the other order would save the old BIOS.
    model->bios_switch_pending[0] = '\0';
    model->bios_switch_reopen_setup = 0;
    model->bios_switch_during_setup = 0;
    verify_refresh_bios_status(model);
    launcher_model_save_selection(model);
}

}  // namespace

bool launcher_model_selection_readable(const LauncherModel* model) {
    return model && model->verdict.selected && model->verdict.path[0] &&
           std::strcmp(model->verdict.size_text, "--") != 0;
}

// bios_not_needed overrides needs_bios here and in launcher_model_bios_missing;
// launcher_model_can_play and the setup conditions look at needs_bios alone.
int launcher_model_bios_section_visible(const LauncherModel* model) {
    return model && model->needs_bios && !model->bios_not_needed;
}

int launcher_model_bios_missing(const LauncherModel* model) {
    return launcher_model_bios_section_visible(model) && !bios_usable(model);
}

// Answers 1 only where the chosen BIOS itself is the obstacle. A running job, an unreadable
// selection, a refused disc or an empty BIOS path gives 0, so those are not blamed on the BIOS.
int launcher_model_bios_blocks_play(const LauncherModel* model) {
    if (!model || !model->needs_bios || model->job_running || !launcher_model_selection_readable(model)) return 0;
    if (launcher_model_is_disc_system(model) && !disc_verdict_acceptable(model)) return 0;
    if (!model->settings.bios_path[0]) return 0;
    // Once the BIOS has a label or is known to need a build, only the build question counts: a
    // labelled one that needs no build gives 0 even with bios_ok at 0. Without either, bios_ok
    // decides.
    if ((model->bios_label && model->bios_label[0]) || model->bios_needs_build) return model->bios_needs_build;
    return !bios_usable(model);
}

void launcher_model_open_bios_not_ready(LauncherModel* model) {
    if (model) model->bios_not_ready_open = 1;
}

void launcher_model_close_bios_not_ready(LauncherModel* model) {
    if (model) model->bios_not_ready_open = 0;
}

void launcher_model_bios_not_ready_use_openbios(LauncherModel* model) {
    if (!model) return;
    model->bios_not_ready_open = 0;
    // The empty path stands for OpenBIOS and takes the same route as a chosen file. If it is
    // already empty, only the dialog closes.
    launcher_model_set_bios_path(model, "");
}

// Tells whether the host can build at all; the selection and a running job are not looked at.
int launcher_model_build_ready(const LauncherModel* model) {
    return model && model->jobs_enabled && !model->prepare_required &&
           (model->prepare_disc_with_progress || model->prepare_disc);
}

int launcher_model_bios_needs_build(const LauncherModel* model) {
    return model && model->jobs_enabled && model->needs_bios && model->settings.bios_path[0] && model->bios_needs_build;
}

int launcher_model_can_prepare_bios(const LauncherModel* model) {
    return model && model->jobs_enabled && model->prepare_bios;
}

// The result is never null, even for a null model, and the caller does not own it: it is the
// model's string or a literal. The two getters below work the same way.
const char* launcher_model_get_prepare_bios_title(const LauncherModel* model) {
    return model && model->prepare_bios_title && model->prepare_bios_title[0] ? model->prepare_bios_title
                                                                              : "Prepare this BIOS";
}

const char* launcher_model_get_prepare_bios_text(const LauncherModel* model) {
    if (model && model->prepare_bios_text && model->prepare_bios_text[0]) return model->prepare_bios_text;
    return "This BIOS is not part of the build yet. Preparing it compiles a backend from your own image on this "
           "machine, once; no disc or rebuild is needed. Or switch back to OpenBIOS to play now.";
}

const char* launcher_model_get_prepare_bios_button(const LauncherModel* model) {
    return model && model->prepare_bios_button && model->prepare_bios_button[0] ? model->prepare_bios_button
                                                                                : "Prepare BIOS";
}

// The first test that fails supplies the sentence. Null also comes back when the BIOS needs no
// build, so null alone is no permission; launcher_model_can_generate asks for the needs-build
// state as well.
const char* launcher_model_generate_refusal(const LauncherModel* model) {
    if (!launcher_model_bios_needs_build(model)) return nullptr;
    if (model->job_running) return "Wait for the current job to finish";
    // With this callback the BIOS is prepared on its own, so the disc tests below do not apply. A
    // running job is tested earlier because it holds up both ways.
    if (model->prepare_bios) return nullptr;
    if (!model->prepare_disc && !model->prepare_disc_with_progress) return "Generate is unavailable (project/SDK not found)";
    if (!launcher_model_selection_readable(model)) return "Select a disc image first";
    if (model->disc_slot_count > 1 && launcher_model_count_located_discs(model) < model->disc_slot_count)
        return "Locate every disc of the set first";
    if (launcher_model_is_disc_system(model) && !disc_verdict_acceptable(model)) return "Disc image not accepted";
    return nullptr;
}

int launcher_model_can_generate(const LauncherModel* model) {
    return launcher_model_bios_needs_build(model) && !model->prepare_bios &&
           (model->prepare_disc || model->prepare_disc_with_progress) && !launcher_model_generate_refusal(model);
}

int launcher_model_setup_can_continue(const LauncherModel* model) { return model && setup_conditions(model); }

void launcher_model_finish_setup(LauncherModel* model) {
    // The conditions are tested again here, so a model that changed since the button was drawn
    // leaves the wizard open and saves nothing.
    if (!model || !setup_conditions(model)) return;
    launcher_model_save_selection(model);
    model->setup_shown = 0;
    model->job_status[0] = '\0';
    model->setup_notice[0] = '\0';
}

int launcher_model_can_open_mods(const LauncherModel* model) {
    if (!model || model->leave_requested || model->job_running) return 0;
    // Without discs the mods open even before a ROM is chosen; a disc system needs an accepted
    // disc first.
    if (!launcher_model_is_disc_system(model)) return 1;
    return model->verdict.selected && model->verdict.path[0] && disc_verdict_acceptable(model);
}

int launcher_model_can_play(const LauncherModel* model) {
    // This also covers a null model, which is why the dereference below it needs no test of its
    // own.
    if (!launcher_model_selection_readable(model)) return 0;
    const LauncherSettings& s = model->settings;
    // launcher_model_prepare_patched_rom would refuse an enabled patch without a file anyway;
    // testing here stops it before the launch.
    if (model->rom_patch_supported && s.rom_patch_enabled && !s.rom_patch_path[0]) return 0;
    // A disc goes by the host's description. A ROM must be verified where a reference exists, and
    // passes on being readable where there is none.
    if (launcher_model_is_disc_system(model)) {
        if (!disc_verdict_acceptable(model)) return 0;
    } else if (launcher_model_has_verification_reference(model) && model->verdict.code != verdict_verified) {
        return 0;
    }
    if (model->needs_bios && !bios_usable(model)) return 0;
    return !model->job_running;
}

int launcher_model_can_netplay(const LauncherModel* model) {
    if (!model || !model->netplay_available) return 0;
    if (!launcher_model_is_disc_system(model)) return 1;
    // Only the low byte of the second word counts: 0x0100 refuses netplay, 0x0101 allows it.
    return model->verdict.selected && disc_verdict_acceptable(model) && model->disc_layout_word_1 &&
           (model->disc_layout_word_2 & 0xFF);
}

void launcher_model_set_bios_path(LauncherModel* model, const char* path) {
    if (!model) return;
    char candidate[512];
    resolved_path(path, candidate, sizeof candidate);
    LauncherSettings& s = model->settings;
    // Choosing the current BIOS again does nothing, and the host is not asked. The comparison is
    // by text against the resolved path, so a stored "bios.bin" differs from "/games/bios.bin".
    if ((!candidate[0] && !s.bios_path[0]) || (candidate[0] && std::strcmp(candidate, s.bios_path) == 0)) return;
    BiosStatusInfo info = {};
    int answer = 0;
    const bool asked = model->describe_bios || model->validate_bios;
    // describe_bios takes precedence, as it also receives the selected game, which validate_bios
    // does not.
    if (model->describe_bios)
        answer = model->describe_bios(model->describe_bios_user, candidate,
                                      model->verdict.selected ? model->verdict.path : "", &info);
    else if (model->validate_bios)
        answer = model->validate_bios(candidate, &info);
    // Ends the text even if the callback filled the buffer to its last byte.
    info.text[sizeof info.text - 1] = '\0';
    // With no callback there is nobody to judge the file, so it is taken as given.
    if (!asked) {
        launcher_text_copy(s.bios_path, sizeof s.bios_path, candidate);
        accept_bios(model);
        return;
    }
    // A failed call may have left info half filled, so it is reset. Setting needs_build sends a
    // chosen file to the switch question instead of the plain refusal further down.
    if (!answer) {
        info = {};
        info.needs_build = candidate[0] ? 1 : 0;
        launcher_text_copy(info.text, sizeof info.text, "BIOS verification failed.");
    }
    // Must come before the tests on info: returning to OpenBIOS is accepted whatever the callback
    // answered.
    if (!candidate[0]) {
        s.bios_path[0] = '\0';
        accept_bios(model);
        return;
    }
    if (!info.needs_build && info.usable) {
        launcher_text_copy(s.bios_path, sizeof s.bios_path, candidate);
        accept_bios(model);
        return;
    }
    // Neither usable nor buildable: the settings keep their old path, and only the text and the
    // refused flag change.
    if (!info.needs_build) {
        launcher_text_copy(model->bios_text, sizeof model->bios_text,
                           info.text[0] ? info.text : "That file is not a usable BIOS.");
        model->bios_refused = 1;
        return;
    }
    const char* why = info.text[0] ? info.text
                                   : "This retail BIOS is not compiled into the current build. Generate & rebuild "
                                     "to add it (or Use OpenBIOS).";
    launcher_text_copy(model->bios_switch_pending, sizeof model->bios_switch_pending, candidate);
    launcher_text_copy(model->bios_text, sizeof model->bios_text, why);
    // Outside the wizard the settings keep the old path while the question is open. Inside it the
    // candidate takes effect at once, but is not saved here.
    if (!model->setup_shown) {
        model->bios_switch_open = 1;
        return;
    }
    // Keeps the path from before the first switch: with A set, choosing B and then C still leaves
    // A here, because the flag is already up at the second choice.
    if (!model->bios_switch_during_setup)
        launcher_text_copy(model->bios_switch_previous, sizeof model->bios_switch_previous, s.bios_path);
    launcher_text_copy(s.bios_path, sizeof s.bios_path, candidate);
    model->bios_switch_during_setup = 1;
    verify_refresh_bios_status(model);
    // The refresh may leave the text empty; the reason is then put back so that the user still
    // sees one.
    if (!model->bios_text[0]) launcher_text_copy(model->bios_text, sizeof model->bios_text, why);
}

// Skips the host's judgement, so a path is never refused or parked here, and a switch that was
// waiting is dropped.
void launcher_model_set_bios_path_unchecked(LauncherModel* model, const char* path) {
    if (!model) return;
    resolved_path(path, model->settings.bios_path, sizeof model->settings.bios_path);
    model->bios_switch_pending[0] = '\0';
    model->bios_switch_reopen_setup = model->bios_switch_during_setup = 0;
    verify_refresh_bios_status(model);
    launcher_model_save_selection(model);
}

void launcher_model_cancel_bios_switch(LauncherModel* model) {
    if (!model) return;
    model->bios_switch_open = 0;
    model->bios_switch_pending[0] = '\0';
    if (model->bios_switch_reopen_setup) {
        model->bios_switch_reopen_setup = 0;
        model->setup_shown = 1;
    }
    // The parked path's reason may still be in bios_text, so the status is worked out again.
    verify_refresh_bios_status(model);
}

// Null, empty and unknown codes all give null, so the caller tests before showing. host_relay
// changes the wording of "relay_unavailable" alone.
const char* netplay_start_error_text(const char* code, int host_relay) {
    if (!code || !code[0]) return nullptr;
    if (std::strcmp(code, "ice_not_connected") == 0)
        return "Couldn't start: not every player has a connection to the host yet. Wait for each seat to show "
               "connected, remove anyone stuck, and press Play again. Spectators can't join a match carried by the "
               "host.";
    if (std::strcmp(code, "host_relay_unproven") == 0)
        return "Couldn't start through the host: a guest hasn't proven it can reach you. Wait for every seat to show "
               "connected, then press Play again.";
    if (std::strcmp(code, "host_relay_spectators") == 0)
        return "A match carried by the host can't include spectators. Remove them and press Play again.";
    if (std::strcmp(code, "relay_unavailable") == 0)
        return host_relay ? "Couldn't start through the host. A guest has no connection to you yet. Wait for each "
                            "seat to show connected and remove any spectators."
                          : "Couldn't start through the host. A guest can't reach your port, or no public endpoint "
                            "was found. Check port forwarding/UPnP and remove any spectators.";
    return nullptr;
}
