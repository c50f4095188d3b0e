/*
 * Runs the first-run setup modal and the progress modal that replaces it while a job works.
 * draw_setup_wizard_modal is the entry point per frame: it polls the job, then shows the progress,
 * the embedded file picker, the toolchain page or the main page. The main page stacks a header,
 * the BIOS, content and generate steps, messages and a footer whose buttons finish setup, start a
 * rebuild or quit. State lives in the LauncherModel, so a button changes model fields and the next
 * frame picks the page from them. File choices come back through picker callbacks that write to
 * the same model.
 */
#include "launcher/pages/setup_wizard.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#include "launcher/model/content_verification.h"
#include "launcher/model/launcher_jobs.h"
#include "launcher/model/readiness.h"
#include "launcher/pages/page_paths.h"
#include "launcher/pages/pages_shell.h"
#include "launcher/pages/pages_theme.h"
#include "launcher/pages/setup_text.h"
#include "launcher/pages/system_section.h"
#include "launcher/pages/text_link.h"
#include "launcher/pages/verdict_rows.h"

namespace {

constexpr const char* toolchain_repository_name = "fellgate-toolchains";
constexpr const char* toolchain_repository_url = "https://github.com/fellgate/fellgate-toolchains";
constexpr const char* toolchain_releases_url = "https://github.com/fellgate/fellgate-toolchains/releases";
constexpr const char* redumper_url = "https://github.com/superg/redumper";

constexpr const char* disc_dump_advice =
    "Use a Redump-style dump: a .cue sheet with its .bin tracks, a .chd, or an official re-release image. A "
    "single-track .bin or .iso cannot be turned into the multitrack disc dunmere needs. Point Generate at the .cue "
    "when there is one.";

const char* title_or_this_game(const LauncherModel* model) {
    return model->title && *model->title ? model->title : "this game";
}

const char* noun_of(const LauncherModel* model) { return launcher_model_content_noun(model); }

// True for a profile whose disc_kind is 1. This switches on the disc checklist, the verdict codes
// in draw_content_step and the track check in continue_refusal.
bool cover_art(const LauncherModel* model) { return model->profile && model->profile->disc_kind == 1; }

// Either hook will do. draw_main_page and draw_footer both ask this, so that generating is offered
// in one of the two places.
bool has_generate_hooks(const LauncherModel* model) { return model->prepare_disc || model->prepare_disc_with_progress; }

// A selected file whose size text is "--" does not count as readable, so the content step stays at
// "Needed".
bool selection_readable(const LauncherModel* model) {
    return model->verdict.selected && std::strcmp(model->verdict.size_text, "--") != 0;
}

// Wraps long text at the window edge, which TextColored does not do. Going through "%s" keeps a
// percent sign in a path or message from being read as a format.
void text_in(const ImVec4& colour, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

// Refers to the item drawn last, so call it directly after that item. The flag is needed because
// ImGui reports no hover on disabled items by default, and most callers explain a disabled button.
// Null text shows nothing.
void tooltip_if_hovered(const char* text) {
    if (text && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", launcher_text(text));
}

// "OK" or "Needed", then the path (or its empty text) cut to the width.
void status_line(const LauncherTheme& theme, bool ok, const char* path, const char* empty_text, float width) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(im_colour(ok ? theme.ok : theme.warn), "%s", launcher_text(ok ? "OK" : "Needed"));
    ImGui::SameLine();
    char shown[512];
    shorten_path_to_width(path && *path ? path : launcher_text(empty_text), shown, sizeof shown, width);
    ImGui::TextColored(im_colour(path && *path ? theme.text : theme.text_dim), "%s", shown);
    // Leaves the cursor on the same row, so the caller's Browse button lands beside the path.
    ImGui::SameLine();
}

// Call it inside the setup modal, after a button may have started a job: CloseCurrentPopup acts on
// the popup being drawn. When no job is running the page simply stays. On the next frame
// draw_setup_wizard_modal sees job_running and shows the progress itself.
void start_progress_if_job(LauncherModel* model, const LauncherTheme& theme) {
    if (!model->job_running) return;
    ImGui::CloseCurrentPopup();
    open_setup_progress(model, theme);
}

// Shown while toolchain_step is set and toolchain_ready is not. The user either leaves automatic
// download on or picks a local zip, and Next or Update then starts the toolchain job.
void draw_toolchain_page(LauncherModel* model, const LauncherTheme& theme) {
    // The update wording gives way to the plain one once the user has kept the current install.
    const bool update = model->toolchain_update_offered && !model->toolchain_keep_current;
    char text[512];
    if (update) {
        ImGui::TextColored(im_colour(theme.accent), "%s", launcher_text("Toolchain update"));
        std::snprintf(text, sizeof text,
                      launcher_text("%s found a newer portable cmake/clang pack. Update now (recommended), keep your "
                                    "current install for this session, or install from an offline zip."),
                      title_or_this_game(model));
    } else {
        ImGui::TextColored(im_colour(theme.accent), "%s", launcher_text("Build tools"));
        std::snprintf(text, sizeof text,
                      launcher_text("%s builds game sources on your machine. Install the portable cmake/clang pack "
                                    "(sledge-v1), or provide a matching zip for offline setup."),
                      title_or_this_game(model));
    }
    text_in(im_colour(theme.text_dim), text);
    ImGui::TextUnformatted(launcher_text("1. Portable toolchain"));
    text_in(im_colour(theme.text_dim),
            launcher_text("Automatic download pulls the latest sledge-v1 release and caches it for reuse across titles "
                          "(no per-game version pin). Uncheck to browse a local zip instead (for offline machines, "
                          "grab a release asset from the repo below)."));
    // Appears as soon as one of the two texts is known or an update is offered; an empty text is
    // shown as a dash.
    if (model->toolchain_update_offered || model->toolchain_text_1[0] || model->toolchain_text_2[0]) {
        const char* dash = "\xE2\x80\x94";
        ImGui::TextColored(im_colour(model->toolchain_update_offered ? theme.warn : theme.ok), "Installed: %s   Latest: %s",
                           model->toolchain_text_1[0] ? model->toolchain_text_1 : dash,
                           model->toolchain_text_2[0] ? model->toolchain_text_2 : dash);
    }
    ImGui::TextUnformatted(launcher_text("Source / manual download:"));
    ImGui::SameLine();
    draw_text_link(toolchain_repository_name, toolchain_repository_url);
    // ImGui needs a bool to edit, so the model's int is copied here and written back on a click.
    bool automatic = model->toolchain_auto_download != 0;
    if (ImGui::Checkbox(launcher_text(model->toolchain_update_offered ? "Download toolchain update##tc"
                                                                      : "Download latest portable toolchain##tc"),
                        &automatic)) {
        model->toolchain_auto_download = automatic ? 1 : 0;
        // A notice left from the other way of getting the tools no longer applies after switching
        // to the download.
        if (automatic) model->setup_notice[0] = '\0';
    }
    if (!model->toolchain_auto_download) {
        ImGui::TextUnformatted(launcher_text("Toolchain zip"));
        text_in(im_colour(theme.text_dim), launcher_text("Select a sledge-v1-*.zip from the fellgate-toolchains releases."));
        draw_text_link(launcher_text("Open fellgate-toolchains releases"), toolchain_releases_url);
        status_line(theme, model->toolchain_zip_path[0] != '\0', model->toolchain_zip_path, "(none selected)", 320);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
        if (ImGui::Button(launcher_text("Browse zip…##tc"), ImVec2(128, 32))) {
            PickerRequest request;
            request.title = "Select sledge-v1 toolchain zip";
            request.patterns = {"*.zip"};
            request.filter_label = "Toolchain zip archives";
            request.path = model->toolchain_zip_path;
            request.on_result = [model](const char* path) {
                // A path that does not fit is refused before the copy, so snprintf below does not
                // store a shortened one.
                if (!page_path_fits(model, path, sizeof model->toolchain_zip_path)) return;
                std::snprintf(model->toolchain_zip_path, sizeof model->toolchain_zip_path, "%s", path);
                // A fresh choice clears the notice about the previous attempt.
                model->setup_notice[0] = '\0';
            };
            // The request is moved away and must not be used after this. Its callback holds the
            // model pointer, so the model has to outlive the open picker.
            open_picker_request(model, std::move(request));
        }
        ImGui::PopStyleVar();
    }
    if (model->job_status[0]) text_in(im_colour(theme.ok), model->job_status);
    if (model->setup_notice[0]) text_in(im_colour(theme.warn), model->setup_notice);
    // Decides whether the button is enabled; the tooltip further down explains a disabled one.
    const bool done = launcher_model_toolchain_step_done(model) != 0;
    ImGui::BeginDisabled(!done);
    if (ImGui::Button(launcher_text(model->toolchain_update_offered ? "Update##tc_next" : "Next##tc_next"),
                      ImVec2(140, 34))) {
        // The job has to be started first, because the next call looks at job_running to decide
        // whether to switch to the progress modal.
        job_start_toolchain(model);
        start_progress_if_job(model, theme);
    }
    ImGui::EndDisabled();
    if (!done) tooltip_if_hovered("Enable automatic download or select a toolchain zip");
    if (model->toolchain_update_offered) {
        ImGui::SameLine();
        if (ImGui::Button(launcher_text("Skip for now##tc_skip"), ImVec2(140, 34))) launcher_model_keep_toolchain(model);
        tooltip_if_hovered("Keep the installed toolchain for this session.");
    }
    ImGui::SameLine();
    // Sets a field and leaves the modal open; whoever reads run_action ends the launcher.
    if (ImGui::Button(launcher_text("Quit"), ImVec2(100, 34))) model->run_action = 2;
}

// Picks a title and an explanation from three situations, tested in this order: the chosen BIOS
// needs a build, the build is ready and wants its files confirmed, or setup has yet to be done.
// The console kind and needs_bios then choose the wording. Both buffers are filled on every path
// before they are drawn.
void draw_header(LauncherModel* model, const LauncherTheme& theme, SetupConsoleKind kind) {
    const char* noun = noun_of(model);
    const char* game = title_or_this_game(model);
    const bool needs_bios = model->needs_bios != 0;
    char title[160];
    char text[640];
    // Tested before the ready case, because a finished build can still have been made for a
    // different BIOS.
    if (launcher_model_bios_needs_build(model)) {
        const bool prepare = launcher_model_can_prepare_bios(model) != 0;
        // When the BIOS can be prepared, title and text come from the model; otherwise the fixed
        // rebuild wording is used.
        std::snprintf(title, sizeof title, "%s",
                      prepare ? launcher_model_get_prepare_bios_title(model) : "Rebuild required for this BIOS");
        if (prepare) std::snprintf(text, sizeof text, "%s", launcher_model_get_prepare_bios_text(model));
        else
            std::snprintf(text, sizeof text,
                          "%s was built against a different BIOS. Keep your selection below and choose Generate & "
                          "rebuild to compile this one in (you need a disc image for that), or switch back to "
                          "OpenBIOS to play now.",
                          game);
    } else if (launcher_model_build_ready(model)) {
        if (needs_bios) std::snprintf(title, sizeof title, "Confirm BIOS and %s", noun);
        else std::snprintf(title, sizeof title, "Confirm %s", noun);
        if (kind == SetupConsoleKind::playstation && needs_bios)
            std::snprintf(text, sizeof text,
                          "This build is already generated. Select a PlayStation BIOS (or keep OpenBIOS) and a "
                          "Redump-style .cue with sibling .bin tracks so %s can launch. Your previous disc/BIOS picks "
                          "were cleared from settings.",
                          game);
        else if (needs_bios)
            std::snprintf(text, sizeof text,
                          "This build is already ready. Confirm a BIOS image and a playable %s below — previous picks "
                          "were cleared from settings.",
                          noun);
        else
            std::snprintf(text, sizeof text,
                          "This build is already ready. Confirm a playable %s below — the previous pick was cleared "
                          "from settings.",
                          noun);
    } else {
        std::snprintf(title, sizeof title, "%s", "Setup required");
        // The kinds other than Super Nintendo share this wording when no BIOS is needed, so the
        // branches below can speak of one.
        if (!needs_bios && kind != SetupConsoleKind::super_nintendo)
            std::snprintf(text, sizeof text,
                          "%s needs a playable %s before you can launch. Pick your file below (you must legally own "
                          "this dump).",
                          game, noun);
        else if (kind == SetupConsoleKind::playstation)
            std::snprintf(text, sizeof text, "%s needs a %s to launch. You must legally own the dumps.", game, noun);
        else if (kind == SetupConsoleKind::game_boy_advance)
            std::snprintf(text, sizeof text,
                          "%s needs a Game Boy Advance BIOS dump and a playable %s before you can launch. Pick both "
                          "below (you must legally own these dumps).",
                          game, noun);
        else if (kind == SetupConsoleKind::super_nintendo)
            std::snprintf(text, sizeof text,
                          "%s needs a playable Super Nintendo %s before you can launch. Pick your file below (you "
                          "must legally own this dump).",
                          game, noun);
        else
            std::snprintf(text, sizeof text,
                          "%s needs a BIOS image and a playable %s before you can launch. Pick both below (you must "
                          "legally own these dumps).",
                          game, noun);
    }
    ImGui::TextColored(im_colour(theme.accent), "%s", launcher_text(title));
    text_in(im_colour(theme.text_dim), launcher_text(text));
}

struct BiosStepTexts {
    const char* heading;
    const char* picker_title;
    const char* help;
    const char* empty_text;
};

// The headings carry a fixed "1.", which matches setup_step_numbers: with a BIOS step, content is
// 2 and generate is 3.
BiosStepTexts bios_step_texts(SetupConsoleKind kind) {
    switch (kind) {
    case SetupConsoleKind::game_boy_advance:
        return {"1. GBA BIOS (required)", "Select GBA BIOS (gba_bios.bin)",
                "Select your own 16 KB gba_bios.bin dump (SHA-1 starting 300c20df). Setup packages do not ship a "
                "redistributable GBA BIOS.",
                "(none selected)"};
    case SetupConsoleKind::playstation:
        return {"1. PlayStation BIOS (optional)", "Select PlayStation BIOS (SCPH1001.BIN)",
                "Optional — OpenBIOS is used unless you browse for a retail dump (exactly 512 KB).", "OpenBIOS"};
    default:
        return {"1. BIOS", "Select BIOS file", "Browse for a BIOS image required by this console.", "(none selected)"};
    }
}

// Shows the BIOS choice and its state. An empty bios_path is a valid choice on PlayStation, where
// it stands for OpenBIOS, so OK or Needed comes from bios_ok and not from the path.
void draw_bios_step(LauncherModel* model, const LauncherTheme& theme, SetupConsoleKind kind) {
    const BiosStepTexts texts = bios_step_texts(kind);
    const char* path = model->settings.bios_path;
    ImGui::TextUnformatted(launcher_text(texts.heading));
    text_in(im_colour(theme.text_dim), launcher_text(texts.help));
    status_line(theme, model->bios_ok != 0, path, texts.empty_text, 300);
    // Stays pushed over both buttons and must be popped on each way out of this block.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 6));
    if (ImGui::Button(launcher_text("Browse BIOS##setup"), ImVec2(120, 32)))
        request_bios_picker(model, texts.picker_title, true);
    if (kind == SetupConsoleKind::playstation) {
        ImGui::SameLine();
        // With an empty path OpenBIOS is already in use, so there is nothing to switch.
        ImGui::BeginDisabled(!path[0]);
        if (ImGui::Button(launcher_text("Use OpenBIOS##setup"), ImVec2(128, 32))) launcher_model_set_bios_path(model, "");
        ImGui::EndDisabled();
        tooltip_if_hovered(path[0] ? "Switch to bundled OpenBIOS (no rebuild)." : "OpenBIOS is already selected.");
    }
    ImGui::PopStyleVar();
    if (model->bios_text[0]) {
        // The same text is drawn as a warning when the BIOS needs a build or bios_second is set,
        // and dimmed otherwise.
        const bool problem = model->bios_second || launcher_model_bios_needs_build(model);
        text_in(im_colour(problem ? theme.warn : theme.text_dim), model->bios_text);
    }
}

// Used instead of the single-file step when the game has more than one disc slot. Each slot gets a
// row with its label, its path or expected name, and a Browse button; below, one button looks for
// the remaining discs.
void draw_disc_slots_step(LauncherModel* model, const LauncherTheme& theme, int step) {
    const int count = launcher_model_get_disc_slot_count(model);
    const int located = launcher_model_count_located_discs(model);
    ImGui::Text("%d. %s (%d)", step, launcher_text("Disc images"), count);
    // The translated text serves as the format, so a translation must keep both %d in this order:
    // located first, then the count.
    ImGui::TextColored(im_colour(located < count ? theme.warn : theme.ok), launcher_text("%d of %d located"), located,
                       count);
    ImGui::SameLine();
    ImGui::TextUnformatted(launcher_text("- all discs are required."));
    ImGui::SameLine();
    ImGui::TextDisabled("(?)");
    if (ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32);
        ImGui::TextUnformatted(launcher_text(disc_dump_advice));
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
    // Sized to hold the rows without scrolling: 3 discs at 24 per row with a padding of 8 give 16
    // + 72 = 88.
    const float height = 2 * ImGui::GetStyle().WindowPadding.y + float(count) * ImGui::GetFrameHeightWithSpacing();
    if (ImGui::BeginChild("##setup_discs", ImVec2(0, height), pages_child_borders, ImGuiWindowFlags_NoScrollbar)) {
        for (int slot = 0; slot < count; ++slot) {
            // The Browse buttons share one label, so the slot number in the ID stack is what tells
            // them apart.
            ImGui::PushID(slot);
            const float row_width = ImGui::GetContentRegionAvail().x;
            const char* label = launcher_model_get_disc_label(model, slot);
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(label);
            ImGui::SameLine(72);
            const bool is_located = launcher_model_disc_slot_located(model, slot) != 0;
            const char* path = launcher_model_get_disc_slot_path(model, slot);
            const char* expected = launcher_model_get_disc_expected_name(model, slot);
            char shown[512];
            // The path starts at 72 and the button takes 88: a row of 500 with a spacing of 8
            // leaves 332. The lower limit of 1 keeps the width positive in a very narrow window.
            const float space = std::max(1.0f, row_width - 72 - 88 - theme.space[1]);
            if (is_located) {
                shorten_path_to_width(path, shown, sizeof shown, space);
                ImGui::TextUnformatted(shown);
                if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", path);
            } else if (expected && *expected) {
                shorten_path_to_width(expected, shown, sizeof shown, space);
                ImGui::TextColored(im_colour(theme.text_dim), "%s", shown);
                // The expected name may have been shortened above, so the tooltip gives it in
                // full.
                if (ImGui::IsItemHovered()) ImGui::SetTooltip("Look for a file named:\n%s", expected);
            } else {
                ImGui::TextColored(im_colour(theme.text_dim), "%s", launcher_text("(not selected)"));
            }
            ImGui::SameLine(row_width - 88);
            if (ImGui::Button(launcher_text("Browse"), ImVec2(88, 0))) {
                char title[96];
                std::snprintf(title, sizeof title, "Select %s (.cue/.bin/.car/.chd)", label);
                static const char* const patterns[] = {"*.cue", "*.bin", "*.img", "*.iso", "*.car", "*.chd"};
                PickerRequest request = make_game_file_request(model, title, patterns, 6,
                                                               "Disc image (.cue .bin .img .iso .car .chd)", true);
                // The slot is captured by value, because the picker can answer long after this
                // loop has ended.
                request.on_result = [model, slot](const char* picked) {
                    // The limit is the size of one slot's path, not of the whole array.
                    if (page_path_fits(model, picked, sizeof model->disc_slot_paths[0]))
                        verify_set_disc_slot_file(model, slot, picked);
                };
                open_picker_request(model, std::move(request));
            }
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    // The search starts from a disc already picked, so it needs at least one, and with the full
    // set located nothing is left to find.
    ImGui::BeginDisabled(located == 0 || located == count);
    if (ImGui::Button(launcher_text("Find other discs"), ImVec2(150, 28))) {
        // Either outcome is written to job_status, which draw_main_page draws below the steps in
        // the same frame.
        const int found = verify_find_other_discs(model);
        if (found > 0)
            std::snprintf(model->job_status, sizeof model->job_status, "Located %d more disc image(s).", found);
        else
            std::snprintf(model->job_status, sizeof model->job_status, "%s",
                          "No sibling disc images found next to the one you picked -- browse for them.");
    }
    ImGui::EndDisabled();
    if (located == 0) tooltip_if_hovered("Pick one disc first, then this looks for the rest.");
}

void draw_content_step(LauncherModel* model, const LauncherTheme& theme, SetupConsoleKind kind, int step) {
    // Games with several discs are handled wholly by the slot list, so the single-file status,
    // checklist and track warning below do not apply to them.
    if (launcher_model_get_disc_slot_count(model) > 1) {
        draw_disc_slots_step(model, theme, step);
        return;
    }
    const char* noun = noun_of(model);
    ImGui::Text("%d. %s %s", step, noun, launcher_text("image"));
    switch (kind) {
    case SetupConsoleKind::playstation:
        text_in(im_colour(theme.text_dim),
                launcher_text("Use a Redump-style dump: a .cue sheet with its .bin tracks, a .chd, or an official "
                              "re-release image. The number of tracks the project expects matters, so a single-track "
                              ".bin or .iso will not do. You can make such a dump yourself with redumper."));
        draw_text_link(launcher_text("Open redumper"), redumper_url);
        break;
    case SetupConsoleKind::game_boy_advance:
        text_in(im_colour(theme.text_dim), launcher_text("Select your verified Game Boy Advance ROM (.gba)."));
        break;
    case SetupConsoleKind::super_nintendo:
        text_in(im_colour(theme.text_dim), launcher_text("Select your Super Nintendo ROM (.sfc / .smc)."));
        break;
    case SetupConsoleKind::other:
        text_in(im_colour(theme.text_dim), launcher_text("Select your game ROM file."));
        break;
    }
    const ContentVerdict& v = model->verdict;
    // An unreadable selection is "Needed" for any console. Verdict codes 0 and 3 also count as
    // "Needed", but just for profiles whose disc_kind is 1.
    const bool needed = !selection_readable(model) || (cover_art(model) && (v.code == 0 || v.code == 3));
    // Without a selection an empty path is passed, so the line shows "(none selected)" instead of
    // a path left in the verdict.
    status_line(theme, !needed, v.selected ? v.path : "", "(none selected)", 360);
    char button[48];
    std::snprintf(button, sizeof button, "Browse %s##setup", noun);
    if (ImGui::Button(button, ImVec2(128, 32))) {
        char title[96];
        if (kind == SetupConsoleKind::playstation)
            std::snprintf(title, sizeof title, "Select %s (.cue/.bin/.car/.chd)", noun);
        else std::snprintf(title, sizeof title, "Select %s", noun);
        const ConsoleProfile* profile = model->profile;
        // Patterns supplied in the model win over those of the console profile; with neither, the
        // picker is opened without a pattern list.
        if (model->content_patterns && model->content_pattern_count > 0)
            request_rom_picker(model, title, model->content_patterns, model->content_pattern_count,
                               model->content_filter_label, true);
        else if (profile && profile->file_pattern_count > 0)
            request_rom_picker(model, title, profile->file_patterns, profile->file_pattern_count,
                               profile->file_filter_label, true);
        else request_rom_picker(model, title, nullptr, 0, nullptr, true);
    }
    if (cover_art(model)) draw_disc_checklist(model, theme, ImGui::GetContentRegionAvail().x);
    if (kind != SetupConsoleKind::playstation || !v.selected) return;
    // Looks at the last dot, so "game.track01.BIN" gives ".BIN", which matches because case is
    // ignored. This is a warning and does not block the selection.
    const char* dot = std::strrchr(v.path, '.');
    if (dot && (strcasecmp(dot, ".bin") == 0 || strcasecmp(dot, ".img") == 0)) {
        char warning[256];
        std::snprintf(warning, sizeof warning,
                      "You picked a track image (%s). Prefer the matching .cue in the same folder so multitrack discs "
                      "are handled correctly.",
                      dot);
        text_in(im_colour(theme.warn), warning);
    }
}

// Draws the step that turns a disc image into what the game needs. Depending on
// prepare_uses_selection it works on the file chosen in the content step or asks for one of its
// own.
void draw_generate_step(LauncherModel* model, const LauncherTheme& theme, SetupConsoleKind kind, int step) {
    const bool playstation = kind == SetupConsoleKind::playstation;
    if (model->prepare_disc_title && *model->prepare_disc_title)
        ImGui::Text("%d. %s", step, model->prepare_disc_title);
    else
        ImGui::Text("%d. %s", step, launcher_text(playstation ? "Generate from disc" : "Convert raw dump (optional)"));
    const char* help = model->prepare_disc_text && *model->prepare_disc_text
                           ? model->prepare_disc_text
                           : playstation ? "Uses the selected disc image (.cue + track .bin files, or a single-file "
                                           ".bin/.car) with the local SDK, then verifies digests against the game "
                                           "identity. Always point Generate at the .cue when one exists."
                                         : "If your disc image is a raw dump that this game cannot boot directly, "
                                           "convert it here. Output is written next to the game.";
    text_in(im_colour(theme.text_dim), launcher_text(help));
    // The model's own label comes first, then the rebuild wording when a rebuild hook exists and
    // will follow the preparation, then the wording for the console.
    const char* label = model->prepare_disc_button && *model->prepare_disc_button ? model->prepare_disc_button
                        : model->rebuild_after_prepare && model->rebuild_game ? "Generate & rebuild…"
                        : playstation                                          ? "Prepare disc…"
                                                                               : "Convert raw dump…";
    if (model->prepare_uses_selection) {
        // The path is checked too, since the job is handed verdict.path directly.
        const bool ready = selection_readable(model) && model->verdict.path[0];
        ImGui::BeginDisabled(!ready);
        if (ImGui::Button(launcher_text(label))) job_start_disc_prepare(model, model->verdict.path);
        ImGui::EndDisabled();
        // Asks for the hover itself instead of using tooltip_if_hovered, because the text needs
        // the content noun filled in; its translation must keep the %s.
        if (!ready && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip(launcher_text("Select a verified %s first"), noun_of(model));
    } else if (ImGui::Button(launcher_text(label))) {
        PickerRequest request;
        if (playstation) {
            request.title = "Select disc (.cue/.bin/.car)";
            request.patterns = {"*.cue", "*.bin", "*.car"};
            request.filter_label = "PlayStation disc (.cue/.bin/.car)";
        } else {
            request.title = "Select raw disc dump to convert";
            request.patterns = {"*.cue", "*.iso", "*.bin", "*.img", "*.car", "*.chd", "*.*"};
            request.filter_label = "Disc dump";
        }
        request.on_result = [model](const char* path) {
            // The path is held to the size of verdict.path, the same limit the selected file is
            // under, before the job starts.
            if (page_path_fits(model, path, sizeof model->verdict.path)) job_start_disc_prepare(model, path);
        };
        open_picker_request(model, std::move(request));
    }
    // Catches a job started by the button above in this frame. One started later by the picker is
    // noticed by draw_setup_wizard_modal on a following frame.
    start_progress_if_job(model, theme);
}

// Why "Continue" cannot be pressed yet.
const char* continue_refusal(LauncherModel* model) {
    // The reasons are tested in order and the first that applies is shown, so a missing selection
    // hides a BIOS problem until a file is chosen. Null means there is no reason to give, and then
    // no tooltip appears.
    if (!model->verdict.selected) {
        // Static because the pointer is returned; the text holds until the next call.
        static char text[96];
        std::snprintf(text, sizeof text, launcher_text("Select a %s first"), noun_of(model));
        return text;
    }
    if (model->job_running) return "Wait for the current job to finish";
    if (model->needs_bios && launcher_model_bios_needs_build(model))
        return launcher_model_can_prepare_bios(model) ? "Prepare this BIOS first, or switch to OpenBIOS"
                                                      : "Generate & rebuild with this BIOS first, or switch to OpenBIOS";
    if (model->needs_bios && !model->bios_ok) return "BIOS check required";
    // The track layout matters here just when a netplay service is set and disc_kind is 1.
    if (model->netplay_service && cover_art(model) && !disc_checks(model).tracks_match)
        return "Disc mount / track layout not accepted";
    return nullptr;
}

void draw_footer(LauncherModel* model, const LauncherTheme& theme) {
    (void)theme;
    // Back is offered when the wizard has a toolchain page to return to.
    if (model->toolchain_step) {
        if (ImGui::Button(launcher_text("Back"), ImVec2(100, 34))) {
            // Clearing this makes draw_setup_wizard_modal choose the toolchain page again on the
            // next frame. The kept choice is dropped with it, so an offered update is presented as
            // one again.
            model->toolchain_ready = 0;
            model->toolchain_keep_current = 0;
            model->job_status[0] = '\0';
            model->setup_notice[0] = '\0';
        }
        ImGui::SameLine();
    }
    // The exact opposite of the condition under which draw_main_page draws the generate step, so
    // the footer's rebuild button and that step do not appear together.
    const bool rebuild_offered = launcher_model_build_ready(model) || !has_generate_hooks(model);
    if (launcher_model_bios_needs_build(model) && rebuild_offered) {
        // Null allows the build; otherwise the text both disables the button and becomes its
        // tooltip.
        const char* refusal = launcher_model_generate_refusal(model);
        ImGui::BeginDisabled(refusal != nullptr);
        if (ImGui::Button(launcher_text(launcher_model_can_prepare_bios(model)
                                            ? launcher_model_get_prepare_bios_button(model)
                                            : "Generate & rebuild"),
                          ImVec2(220, 34)))
            job_build_for_bios_from_setup(model);
        ImGui::EndDisabled();
        tooltip_if_hovered(refusal);
        ImGui::SameLine();
        // Clearing the path selects the bundled BIOS, the same call as in the BIOS step.
        if (ImGui::Button(launcher_text("Use OpenBIOS"), ImVec2(130, 34))) launcher_model_set_bios_path(model, "");
        tooltip_if_hovered("Play now with the bundled OpenBIOS (no rebuild).");
    } else {
        char label[64];
        if (launcher_model_build_ready(model)) {
            if (model->needs_bios) std::snprintf(label, sizeof label, "Confirm BIOS and %s", noun_of(model));
            else std::snprintf(label, sizeof label, "Confirm %s", noun_of(model));
        } else {
            std::snprintf(label, sizeof label, "%s", "Continue to launcher");
        }
        // The model decides whether setup may end; continue_refusal just puts the reason into
        // words, so a new condition there needs a matching text here.
        const bool can_continue = launcher_model_setup_can_continue(model) != 0;
        ImGui::BeginDisabled(!can_continue);
        if (ImGui::Button(launcher_text(label), ImVec2(220, 34))) {
            // Setup is finished in the model before the popup closes, since the modal is opened
            // again on any frame where setup_shown is still set.
            launcher_model_finish_setup(model);
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndDisabled();
        if (!can_continue) tooltip_if_hovered(continue_refusal(model));
    }
    ImGui::SameLine();
    if (ImGui::Button(launcher_text("Quit"), ImVec2(100, 34))) model->run_action = 2;
}

// Draws the steps from top to bottom and numbers them according to whether a BIOS step exists.
// Messages come after the steps, so text written by a button in this frame is visible at once.
void draw_main_page(LauncherModel* model, const LauncherTheme& theme) {
    const SetupConsoleKind kind = setup_console_kind(model->system_name);
    const SetupStepNumbers steps = setup_step_numbers(model->needs_bios != 0);
    draw_header(model, theme, kind);
    if (model->needs_bios) draw_bios_step(model, theme, kind);
    draw_content_step(model, theme, kind, steps.content);
    // A finished build has nothing left to generate, and without a prepare hook there is nothing
    // to start.
    if (!launcher_model_build_ready(model) && has_generate_hooks(model)) draw_generate_step(model, theme, kind, steps.generate);
    if (model->job_status[0]) {
        ImGui::Dummy(ImVec2(0, 8));
        text_in(im_colour(theme.text), model->job_status);
    }
    if (model->setup_notice[0]) {
        ImGui::Dummy(ImVec2(0, 6));
        text_in(im_colour(theme.warn), model->setup_notice);
    }
    ImGui::Dummy(ImVec2(0, 14));
    draw_footer(model, theme);
}

}  // namespace

void draw_setup_wizard_modal(LauncherModel* model, const LauncherTheme& theme) {
    // A running job is followed even when setup itself is not shown. Without a job, both
    // jobs_enabled and setup_shown are required.
    if (!model || !((model->jobs_enabled && model->setup_shown) || model->job_running)) return;
    // Polled before the page is chosen, so a job that has just ended no longer shows as progress
    // in this frame.
    job_poll(model);
    if (model->job_running) {
        open_setup_progress(model, theme);
        return;
    }
    // Needed again after the poll: a job may have let this call through and ended just now while
    // setup is not shown.
    if (!model->setup_shown) return;
    // Opened again every frame it is closed: setup cannot be dismissed.
    if (!ImGui::IsPopupOpen("First-run setup")) ImGui::OpenPopup("First-run setup");
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // Read once, before the size is set, so the width and the content chosen below belong to the
    // same state.
    const bool browsing = builtin_picker_open_embedded();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // A height of 0 lets the window fit its content, while the constraint below stops it at 92% of
    // the viewport: 1080 gives about 993.
    ImGui::SetNextWindowSize(ImVec2(browsing ? 720.0f : 640.0f, 0.0f));
    ImGui::SetNextWindowSizeConstraints(ImVec2(520, 0), ImVec2(FLT_MAX, 0.92f * viewport->Size.y));
    if (ImGui::BeginPopupModal("First-run setup", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize)) {
        // The picker takes over the modal's content instead of opening a window over it, and the
        // page returns when the picker closes.
        if (browsing) draw_builtin_picker(theme, true);
        else if (model->toolchain_step && !model->toolchain_ready) draw_toolchain_page(model, theme);
        else draw_main_page(model, theme);
        ImGui::EndPopup();
    }
}

// Called per frame while a job runs, and once from start_progress_if_job as the job begins.
// OpenPopup is skipped while the popup is already open.
void open_setup_progress(LauncherModel* model, const LauncherTheme& theme) {
    if (!ImGui::IsPopupOpen("Setup progress")) ImGui::OpenPopup("Setup progress");
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(480, 0));
    if (ImGui::BeginPopupModal("Setup progress", nullptr,
                               ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_AlwaysAutoResize)) {
        draw_setup_progress(model, theme);
        ImGui::EndPopup();
    }
}

void draw_setup_progress(LauncherModel* model, const LauncherTheme& theme) {
    // The job's own title comes first, then the prepare button's label, then a plain "Setup".
    const char* title = model->job_title[0]                                      ? model->job_title
                        : model->prepare_disc_button && *model->prepare_disc_button ? model->prepare_disc_button
                                                                                    : "Setup";
    ImGui::TextColored(im_colour(theme.accent), "%s", launcher_text(title));
    char wait[256];
    // The translation is used as the format and must keep its one %s for the game's title.
    std::snprintf(wait, sizeof wait, launcher_text("Please wait — %s is working. Do not close this window."),
                  title_or_this_game(model));
    text_in(im_colour(theme.text_dim), wait);
    ImGui::Dummy(ImVec2(0, 14));
    // The status box keeps two lines, so the bar below never moves.
    const float width = ImGui::GetContentRegionAvail().x;
    // The extra pixel gives the comparison some slack: at a line height of 16 the box is 33, so
    // two lines of 32 fit and three of 48 do not.
    const float box = 2 * ImGui::GetTextLineHeight() + 1;
    const std::string status = model->job_status[0] ? model->job_status : launcher_text("Working…");
    // Measures each candidate wrapped at the box's width, so the cut depends on the number of
    // wrapped lines and not on a count of characters.
    const std::string shown = shorten_status_to_fit(
        status, [width, box](const std::string& s) { return ImGui::CalcTextSize(s.c_str(), nullptr, false, width).y <= box; });
    // Judged on the full status, so the warning colour stays even when the telling words were cut
    // off. The rfind from position 0 tests just the start of the text.
    const bool warning = status.rfind("WARNING", 0) == 0 || status.find("Do not close") != std::string::npos ||
                         status.find("DO NOT") != std::string::npos;
    const ImVec2 top = ImGui::GetCursorPos();
    text_in(im_colour(warning ? theme.warn : theme.accent), shown.c_str());
    // Moves to the end of the box whatever height the text took, so a status of one line leaves
    // the bar where two lines would.
    ImGui::SetCursorPos(ImVec2(top.x, top.y + box));
    ImGui::Dummy(ImVec2(0, 8));
    // A negative job_progress means there is no fraction to show, and the spinner value moves the
    // bar instead.
    const float fraction = model->job_progress >= 0 ? model->job_progress : model->job_spinner;
    // The width of -FLT_MIN stretches the bar to the right edge, and the empty overlay text hides
    // ImGui's own percentage.
    ImGui::ProgressBar(fraction, ImVec2(-FLT_MIN, 14), "");
    if (model->setup_notice[0]) {
        ImGui::Dummy(ImVec2(0, 8));
        text_in(im_colour(theme.warn), model->setup_notice);
    }
}
