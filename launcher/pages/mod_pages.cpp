/*
 * Draws the launcher's mod screens with ImGui: a features page and a packages page, each a list
 * beside a detail pane, and the Quick Mods list. Records are fetched anew for every draw through
 * the provider's table of C functions, and edits go back to the provider, with refusals reported
 * in the model's status line. LauncherModel carries the state that outlasts a frame: the search
 * text, the status line and the two selected indexes. Both pages draw the list before the detail
 * pane, because a click in the list writes the index that the pane then reads. Whether the
 * provider works by feature or by package decides which page carries the enable boxes and options.
 */
#include "launcher/pages/mod_pages.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/mod_provider_glue.h"
#include "launcher/model/players.h"
#include "launcher/model/readiness.h"
#include "launcher/pages/mod_feature_list.h"
#include "launcher/pages/mod_options.h"
#include "launcher/pages/mod_resources.h"
#include "launcher/pages/mod_status.h"
#include "launcher/pages/pages_shell.h"
#include "launcher/pages/pages_theme.h"
#include "launcher/pages/text_link.h"

namespace {

// ModAuthorLink records a package or feature record has room for.
constexpr int mod_author_link_capacity = 8;

// Goes with maturity 1; shown in the tooltip of the row tag and written out in the detail pane.
constexpr const char* experimental_explanation =
    "Works, but has not been validated on this game. Expect rough edges, and turn it off if something looks wrong.";
// Goes with maturity 2, in the same two places.
constexpr const char* developer_explanation =
    "A work-in-progress instrument rather than a player feature. Released builds do not include it -- you are "
    "seeing it because this is a local build.";

// True only when the provider fills in all five feature functions. The features page draws nothing
// without them, so the code below it calls them without further null tests; the packages page uses
// the same answer to leave out its enable box, state text and options.
bool feature_mode(const PlinthLauncherCModProvider* provider) {
    return provider->feature_count && provider->feature_get && provider->feature_option_get &&
           provider->set_feature_enabled && provider->set_feature_option;
}

// Falls back to the id when the package gives no name. The pointer goes into the record, so it
// lasts only as long as the feature passed in.
const char* package_name_of(const ModFeatureRecord& feature) {
    return feature.package_name[0] ? feature.package_name : feature.package_id;
}

// TextWrapped takes no colour, hence the push and pop, which must stay paired. The text goes
// through "%s" so that a percent sign in provider text is printed and not read as a format.
void wrapped(const ImVec4& colour, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

void draw_status_line(LauncherModel* model, const LauncherTheme& theme) {
    if (model->status_line[0]) wrapped(im_colour(theme.warn), model->status_line);
}

// Both pages edit the same mod_search buffer, so a search typed on one page also filters the
// other.
void draw_search_field(LauncherModel* model, const char* hint) {
    ImGui::SetNextItemWidth(300);
    ImGui::InputTextWithHint("##mod_search", launcher_text(hint), model->mod_search, sizeof model->mod_search);
}

void draw_source_link(const char* label, const char* url, const LauncherTheme& theme) {
    // The url decides: a label without one draws nothing, while a url without a label gets the
    // "Project page" text.
    if (!url[0]) return;
    ImGui::TextColored(im_colour(theme.text_dim), "%s", launcher_text("Source: "));
    ImGui::SameLine(0.0f, 0.0f);
    draw_text_link(label[0] ? label : launcher_text("Project page"), url);
}

void draw_maturity_tag(int32_t maturity, const LauncherTheme& theme) {
    // Returning before SameLine matters: for other values the row layout is left untouched, and
    // the caller makes its own SameLine call for what follows.
    if (maturity != 1 && maturity != 2) return;
    ImGui::SameLine();
    const bool experimental = maturity == 1;
    ImGui::TextColored(experimental ? im_colour(theme.warn) : theme_title(theme), "%s", experimental ? "EXP" : "DEV");
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s\n%s", experimental ? "EXPERIMENTAL" : "DEVELOPER",
                          launcher_text(experimental ? experimental_explanation : developer_explanation));
}

void draw_feature_row(LauncherModel* model, const ModFeatureEntry& entry, const LauncherTheme& theme) {
    const ModFeatureRecord& f = entry.record;
    // Both ids are pushed because each row uses the same "##enabled" label; ImGui would otherwise
    // take the checkboxes of different rows for one widget.
    ImGui::PushID(f.package_id);
    ImGui::PushID(f.feature_id);
    // A local copy, since the record is const. The next frame's list is built from the provider
    // again, so the box then shows what the provider reports.
    bool enabled = f.enabled != 0;
    if (ImGui::Checkbox("##enabled", &enabled)) set_mod_feature_enabled(model, &f, enabled);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s %s\n%s%s%s", launcher_text(f.enabled ? "Disable" : "Enable"), f.label, f.description,
                          f.note[0] ? "\n" : "", f.note);
    if (f.note_is_warning) {
        ImGui::SameLine();
        ImGui::TextColored(im_colour(theme.warn), "!");
        if (f.note[0] && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", f.note);
    }
    draw_maturity_tag(f.maturity, theme);
    ImGui::SameLine();
    char text[320];
    // Two lines in one label: the feature's name, then its package and version. A longer text is
    // cut to fit the buffer, and the 44 pixel row height leaves room for both lines.
    std::snprintf(text, sizeof text, "%s\n%s%s%s", f.label, package_name_of(f), f.package_version[0] ? "  " : "",
                  f.package_version);
    // entry.index is the feature's index at the provider, not its place in the filtered list. If a
    // search leaves only features 4 and 7, clicking the first row stores 4, which
    // draw_mod_features hands to feature_get.
    if (ImGui::Selectable(text, entry.index == model->mod_selected_feature, 0, ImVec2(0, 44)))
        model->mod_selected_feature = entry.index;
    ImGui::PopID();
    ImGui::PopID();
}

void draw_feature_list(LauncherModel* model, const ModFeatureList& list, const LauncherTheme& theme) {
    if (ImGui::BeginChild("##mod_feature_list", ImVec2(330, 0), pages_child_borders)) {
        // Walks the list in runs of equal group names. Groups A, A, B give the runs 0..2 and 2..3,
        // the end being exclusive. Entries of a group must therefore be adjacent; a group split in
        // two would get two headers with the same ImGui id. A run holds at least its own first
        // entry, so the loop advances.
        for (size_t start = 0; start < list.kept.size();) {
            const char* group = list.kept[start].record.group;
            size_t end = start;
            while (end < list.kept.size() && std::strcmp(list.kept[end].record.group, group) == 0) ++end;
            // The unnamed group needs an id of its own, as an empty string would add nothing to
            // tell it apart.
            ImGui::PushID(group[0] ? group : "##general");
            // While a search is active each group is forced open on every frame, so a match can't
            // stay hidden under a header the user closed earlier.
            if (model->mod_search[0]) ImGui::SetNextItemOpen(true);
            if (ImGui::CollapsingHeader(group[0] ? group : launcher_text("General"), ImGuiTreeNodeFlags_DefaultOpen))
                for (size_t i = start; i < end; ++i) draw_feature_row(model, list.kept[i], theme);
            ImGui::PopID();
            start = end;
        }
        // The listed count separates the two empty cases: nothing to list at all, or a search that
        // filtered everything out.
        if (list.kept.empty())
            ImGui::TextColored(im_colour(theme.text_dim), "%s",
                               launcher_text(list.listed == 0 ? "No mod features installed." : "No matching features."));
    }
    // ImGui wants EndChild even when BeginChild returned false, so it stands outside the if.
    // Combos and popups differ: their End call belongs only to a Begin that returned true.
    ImGui::EndChild();
}

void draw_camera_block(LauncherModel* model, const ModFeatureRecord& f, const LauncherTheme& theme) {
    ImGui::Separator();
    ImGui::Spacing();
    ImGui::TextColored(im_colour(theme.accent), "%s", launcher_text("3D camera controls"));
    // The button to the bindings appears only for an enabled feature; a disabled one gets a text
    // saying that it must be enabled first.
    if (f.enabled) {
        ImGui::TextWrapped("%s", launcher_text("This mod adds live camera input. Review the current right-stick and "
                                               "keyboard bindings before playing."));
        if (ImGui::Button(launcher_text("Review Camera Bindings"))) launcher_model_open_controller_page(model, 0);
    } else {
        ImGui::TextWrapped("%s", launcher_text("Enable this feature to expose its camera bindings on the Controller page."));
    }
    ImGui::Spacing();
}

// Calls feature_option_get without a null test, relying on the feature_mode check made at the top
// of draw_mod_features.
void draw_feature_options(LauncherModel* model, const ModFeatureRecord& f, const LauncherTheme& theme) {
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    ImGui::Spacing();
    ImGui::Separator();
    std::string section;
    for (int i = 0; i < f.option_count; ++i) {
        PlinthLauncherCModOption option{};
        // An index the provider can't deliver is skipped and the rest still drawn. The option is
        // zeroed on each turn, so nothing carries over from the one before.
        if (!provider->feature_option_get(provider->user_data, f.package_id, f.feature_id, i, &option)) continue;
        // A heading is drawn whenever the section differs from the previous option's. As the
        // remembered section starts empty, leading options without a section get no heading: the
        // sections "", "Audio", "" give no heading, "Audio", then "Configuration".
        if (section != option.section) {
            section = option.section;
            ImGui::Spacing();
            ImGui::TextColored(im_colour(theme.accent), "%s", option.section[0] ? option.section : launcher_text("Configuration"));
            ImGui::Separator();
        }
        draw_mod_option(model, &f, option);
    }
}

void draw_validation(LauncherModel* model, const ModFeatureRecord& f, const LauncherTheme& theme) {
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    // Validation is optional for a provider, and both functions are needed. With no messages the
    // function returns before drawing the heading, so no empty section appears.
    if (!provider->validation_count || !provider->validation_get) return;
    const int count = provider->validation_count(provider->user_data, f.package_id, f.feature_id);
    if (count <= 0) return;
    ImGui::Spacing();
    ImGui::TextColored(im_colour(theme.accent), "%s", launcher_text("Validation"));
    ImGui::Separator();
    for (int i = 0; i < count; ++i) {
        ModValidationRecord record{};
        if (!provider->validation_get(provider->user_data, f.package_id, f.feature_id, i, &record)) continue;
        ImGui::PushID(i);
        // Severity 2 is drawn in the warning colour, any other value dimmed.
        wrapped(im_colour(record.severity == 2 ? theme.warn : theme.text_dim), record.message);
        if (record.resource[0]) ImGui::TextColored(im_colour(theme.text_dim), "Resource: %s", record.resource);
        // The package and its separator are left out together when the other package is empty,
        // leaving just the feature.
        if (record.other_feature[0])
            ImGui::TextColored(im_colour(theme.text_dim), "Also involved: %s%s%s", record.other_package,
                               record.other_package[0] ? " / " : "", record.other_feature);
        ImGui::PopID();
    }
}

void draw_feature_detail(LauncherModel* model, const ModFeatureRecord& f, const LauncherTheme& theme) {
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    ImGui::TextColored(theme_title(theme), "%s", f.label);
    // Tracks whether something already stands on the line below the title. Checkbox, maturity tag
    // and group are each optional, and a SameLine with nothing before it on that line would pull
    // the next item up beside the title.
    bool same_line = false;
    if (model->quick_mods_offered && provider->set_feature_quick) {
        bool quick = f.quick != 0;
        // Checkbox must come first in the condition: it draws the box on every frame, and the
        // setter runs only on the frame in which the user toggled it.
        if (ImGui::Checkbox(launcher_text("Show in Quick Mods"), &quick) &&
            !provider->set_feature_quick(provider->user_data, f.package_id, f.feature_id, quick ? 1 : 0))
            set_mod_error_status(model);
        same_line = true;
    }
    if (f.maturity == 1 || f.maturity == 2) {
        if (same_line) ImGui::SameLine();
        ImGui::TextColored(f.maturity == 1 ? im_colour(theme.warn) : theme_title(theme), "%s",
                           f.maturity == 1 ? "EXPERIMENTAL" : "DEVELOPER");
        same_line = true;
    }
    if (f.group[0]) {
        if (same_line) ImGui::SameLine();
        ImGui::TextColored(im_colour(theme.text_dim), "%s", f.group);
    }
    ImGui::TextColored(im_colour(theme.text_dim), "%s %s%s%s", launcher_text("From"), package_name_of(f),
                       f.package_version[0] ? " " : "", f.package_version);
    if (f.author[0]) draw_mod_authors_line(f.author, f.author_links, f.author_link_count, theme);
    draw_source_link(f.source_label, f.source_url, theme);
    if (f.maturity == 1 || f.maturity == 2) {
        wrapped(f.maturity == 1 ? im_colour(theme.warn) : theme_title(theme),
                launcher_text(f.maturity == 1 ? experimental_explanation : developer_explanation));
        ImGui::Spacing();
    }
    if (f.description[0]) {
        ImGui::TextWrapped("%s", f.description);
        ImGui::Spacing();
    }
    if (f.live_camera_input) draw_camera_block(model, f, theme);
    if (f.option_count > 0) draw_feature_options(model, f, theme);
    // All three resource functions must exist and the count be above zero before the resource part
    // is drawn.
    if (provider->resource_count && provider->resource_get && provider->resource_set &&
        provider->resource_count(provider->user_data, f.package_id, f.feature_id, 0) > 0)
        draw_mod_resources(model, f, theme);
    if (f.note[0]) {
        ImGui::Spacing();
        wrapped(im_colour(f.note_is_warning ? theme.warn : theme.text_dim), f.note);
    }
    draw_validation(model, f, theme);
}

bool read_package(const PlinthLauncherCModProvider* provider, int index, ModPackageRecord& package) {
    // draw_package_list reuses one record for its whole loop, so it is cleared before each read; a
    // field the provider leaves unset would otherwise show the previous package's value. This
    // needs the record to stay plain data without C++ members such as std::string.
    std::memset(&package, 0, sizeof package);
    return provider->package_get(provider->user_data, index, &package) != 0;
}

bool package_usable(const PlinthLauncherCModProvider* provider, const ModPackageRecord& package) {
    return mod_feature_usable(provider, package.package_id) != 0;
}

void draw_package_list(LauncherModel* model, const LauncherTheme& theme, bool features) {
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    int first_usable = -1;
    bool selected_usable = false;
    bool drawn = false;
    if (ImGui::BeginChild("##mod_list", ImVec2(300, 0), pages_child_borders)) {
        const int count = provider->package_count(provider->user_data);
        ModPackageRecord package;
        for (int i = 0; i < count; ++i) {
            // Packages that can't be read or used are passed over, but i remains the provider's
            // index, which is what mod_selected_package stores and draw_package_detail reads back.
            if (!read_package(provider, i, package) || !package_usable(provider, package)) continue;
            if (first_usable < 0) first_usable = i;
            if (i == model->mod_selected_package) selected_usable = true;
            if (!mod_package_matches_search(model->mod_search, &package)) continue;
            drawn = true;
            // The index keeps rows apart even if two packages show the same name and version.
            ImGui::PushID(i);
            char text[196];
            // With a provider that works by feature, the package's own enabled state is left out
            // here, as its checkbox is in the detail pane.
            if (features) std::snprintf(text, sizeof text, "%s\n%s", package.display_name, package.version);
            else
                std::snprintf(text, sizeof text, "%s\n%s  %s", package.display_name, package.version,
                              package.enabled ? "[enabled]" : "[disabled]");
            if (ImGui::Selectable(text, i == model->mod_selected_package, 0, ImVec2(0, 52)))
                model->mod_selected_package = i;
            if (package.has_error) wrapped(im_colour(theme.warn), package.error_text);
            ImGui::PopID();
        }
        if (!drawn) ImGui::TextColored(im_colour(theme.text_dim), "%s", launcher_text("No matching packages."));
    }
    ImGui::EndChild();
    if (!selected_usable && first_usable >= 0) model->mod_selected_package = first_usable;
}

void draw_version_combo(LauncherModel* model, const ModPackageRecord& package) {
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    if (!provider->version_count || !provider->version_get || !provider->select_version) return;
    const int count = provider->version_count(provider->user_data, package.package_id);
    // With one installed version there is nothing to choose, so the combo is left out.
    if (count <= 1) return;
    ImGui::SameLine();
    ImGui::SetNextItemWidth(170);
    if (ImGui::BeginCombo("##mod_version", package.version)) {
        for (int j = 0; j < count; ++j) {
            ModPackageVersion version{};
            if (!provider->version_get(provider->user_data, package.package_id, j, &version)) continue;
            ImGui::PushID(j);
            // The selectable is drawn first, and select_version is called only on a click, with
            // the version record just read from the provider.
            if (ImGui::Selectable(version.version, version.active != 0) &&
                !provider->select_version(provider->user_data, package.package_id, &version))
                set_mod_error_status(model);
            if (version.active) ImGui::SetItemDefaultFocus();
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", launcher_text("Select an installed version (rollback)"));
}

// Must run on every frame while the dialog is open, as the modal is drawn from here. OpenPopup and
// BeginPopupModal have to use the same name at the same id level, or the dialog would not appear.
void draw_remove_button(LauncherModel* model, const ModPackageRecord& package) {
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    ImGui::SameLine();
    if (ImGui::Button(launcher_text("Remove"))) ImGui::OpenPopup("Remove mod package?");
    if (!ImGui::BeginPopupModal("Remove mod package?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::TextWrapped(launcher_text("Remove %s %s from this installation?"), package.display_name, package.version);
    if (ImGui::Button(launcher_text("Cancel"), ImVec2(110, 0))) ImGui::CloseCurrentPopup();
    ImGui::SameLine();
    if (ImGui::Button(launcher_text("Remove"), ImVec2(110, 0))) {
        // A provider without remove_package ends in the same error status as one that refuses. The
        // dialog closes in either case.
        if (provider->remove_package &&
            provider->remove_package(provider->user_data, package.package_id, package.version)) {
            // The list may have become shorter, so the selection steps back by one: 3 becomes 2,
            // while 0 stays 0 and never turns negative.
            if (model->mod_selected_package > 0) --model->mod_selected_package;
        } else {
            set_mod_error_status(model);
        }
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void draw_package_options(LauncherModel* model, const ModPackageRecord& package, const LauncherTheme& theme) {
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    if (!provider->package_option_get) return;
    std::string section;
    for (int i = 0; i < package.option_count; ++i) {
        PlinthLauncherCModOption option{};
        if (!provider->package_option_get(provider->user_data, package.package_id, i, &option)) continue;
        // The search looks at the option's label, help and section with the
        // package's id and authors, as it reads a package record.
        if (!mod_text_matches_search(model->mod_search, {option.label, package.package_id, package.author,
                                                         option.help, option.section}))
            continue;
        if (section != option.section) {
            section = option.section;
            ImGui::Spacing();
            ImGui::TextColored(im_colour(theme.accent), "%s", option.section[0] ? option.section : launcher_text("General"));
            ImGui::Separator();
        }
        draw_mod_package_option(model, package.package_id, option);
    }
}

void draw_package_detail(LauncherModel* model, const LauncherTheme& theme, bool features) {
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    ModPackageRecord package;
    // The list keeps its records to itself, so the selected package is read again by index. This
    // also covers an empty list or an index no longer valid at the provider: a failed read leads
    // to the hint text.
    if (!read_package(provider, model->mod_selected_package, package) || !package_usable(provider, package)) {
        ImGui::TextColored(im_colour(theme.text_dim), "%s", launcher_text("Install or select a package to configure it."));
        return;
    }
    ImGui::TextColored(theme_title(theme), "%s", package.display_name);
    ImGui::SameLine();
    ImGui::TextColored(im_colour(theme.text_dim), "%s", package.version);
    if (package.author[0]) draw_mod_authors_line(package.author, package.author_links, package.author_link_count, theme);
    if (package.description[0]) ImGui::TextWrapped("%s", package.description);
    draw_source_link(package.source_label, package.source_url, theme);
    if (package.licence[0]) ImGui::TextColored(im_colour(theme.text_dim), "License: %s", package.licence);
    ImGui::Spacing();
    // Enabling and options are offered for the whole package only when the provider lacks the
    // feature functions; otherwise both are found on the features page.
    if (!features) {
        bool enabled = package.enabled != 0;
        if (ImGui::Checkbox(launcher_text("Enabled"), &enabled)) {
            if (!provider->set_package_enabled ||
                !provider->set_package_enabled(provider->user_data, package.package_id, enabled ? 1 : 0))
                set_mod_error_status(model);
            // Runs after each toggle, whether the provider accepted it or not.
            refresh_bios_after_mod_change(model);
        }
    }
    draw_version_combo(model, package);
    if (package.removable) draw_remove_button(model, package);
    ImGui::Separator();
    if (!features && package.option_count > 0) draw_package_options(model, package, theme);
}

}  // namespace

// Expects a model with a provider, which both pages check before calling.
void draw_mod_install_button(LauncherModel* model) {
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    // A null or empty extension falls back to the default. The value must include its dot, since
    // it is put straight behind "*" for the picker pattern: ".kitbag" gives "*.kitbag" and the
    // button "Install .kitbag".
    const std::string extension =
        provider->package_extension && *provider->package_extension ? provider->package_extension : ".kitbag";
    const char* filter = provider->package_filter_label && *provider->package_filter_label
                             ? provider->package_filter_label
                             : "Dunmere mod package (.kitbag)";
    char label[96];
    std::snprintf(label, sizeof label, "Install %s", extension.c_str());
    if (!ImGui::Button(label)) return;
    // The callback holds only the model pointer, which must remain valid until it runs. It reads
    // the provider from the model again instead of keeping the one seen when the button was drawn.
    // A null path leaves the status line as it was.
    request_file_picker(model, "Install Mod Package", {"*" + extension}, filter, [model](const char* path) {
        if (!path) return;
        const PlinthLauncherCModProvider* p = model->mod_provider;
        if (p && p->install_package && p->install_package(p->user_data, path))
            std::snprintf(model->status_line, sizeof model->status_line, "%s",
                          "Package installed. Changes apply when you press PLAY.");
        else set_mod_error_status(model);
    });
}

// Draws the author text as one line in which known names become links. Each turn finds the nearest
// linked name from position on, draws the plain text before it, then the link, and moves past it.
// With "Red, Blue" and a link for "Blue", the match is at 5: "Red, " is drawn plain, "Blue" as a
// link, and position becomes 9, the end.
void draw_mod_authors_line(const char* author, const ModAuthorLink* links, int link_count, const LauncherTheme& theme) {
    if (!author || !*author) return;
    const ImVec4 dim = im_colour(theme.text_dim);
    ImGui::TextColored(dim, "%s", launcher_text("by: "));
    ImGui::SameLine(0.0f, 0.0f);
    // Keeps a count reported by the provider within the array's eight places, and turns a negative
    // one into 0.
    const int count = std::clamp(link_count, 0, mod_author_link_capacity);
    const std::string text = author;
    size_t position = 0;
    while (position < text.size()) {
        size_t match = std::string::npos;
        const ModAuthorLink* link = nullptr;
        for (int i = 0; i < count; ++i) {
            // An empty name must be skipped: find would match it at once with length 0, position
            // would not move and the loop would never end.
            if (!links[i].name[0] || !links[i].url[0]) continue;
            const size_t at = text.find(links[i].name, position);
            // npos is the largest size_t, so a name that isn't found never wins. If two names
            // match at the same place, the one earlier in the array is kept.
            if (at < match) {
                match = at;
                link = &links[i];
            }
        }
        // No linked name is left, so the rest of the text is drawn in one piece.
        if (!link) {
            ImGui::TextColored(dim, "%s", text.c_str() + position);
            return;
        }
        if (match > position) {
            ImGui::TextColored(dim, "%s", text.substr(position, match - position).c_str());
            ImGui::SameLine(0.0f, 0.0f);
        }
        draw_text_link(link->name, link->url);
        position = match + std::strlen(link->name);
        // Only asked for when more text follows; otherwise the next widget on the page would land
        // on the authors' line.
        if (position < text.size()) ImGui::SameLine(0.0f, 0.0f);
    }
}

void draw_mod_features(LauncherModel* model, const LauncherTheme& theme) {
    // The whole page, install button included, is left out while a job is running.
    if (!model || model->job_running || !model->mod_provider || !feature_mode(model->mod_provider)) return;
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    draw_mod_install_button(model);
    ImGui::SameLine();
    if (ImGui::Button(launcher_text("Disable all"))) disable_all_mod_features(model);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", launcher_text("Disable every installed mod feature"));
    ImGui::SameLine();
    draw_search_field(model, "Search features, groups, packages...");
    draw_status_line(model, theme);
    ImGui::Spacing();
    // Gets the address of the selected index, so it may change the selection; it has to run before
    // the list marks the selected row and before the detail pane reads the index.
    const ModFeatureList list = build_mod_feature_list(provider, &model->mod_selected_feature, model->mod_search);
    draw_feature_list(model, list, theme);
    ImGui::SameLine();
    if (ImGui::BeginChild("##mod_feature_detail", ImVec2(0, 0), pages_child_borders)) {
        ModFeatureRecord feature{};
        // The feature is fetched again instead of taken from the list, because a click in the list
        // just drawn may have changed the index.
        const bool shown = list.listed > 0 &&
                           provider->feature_get(provider->user_data, model->mod_selected_feature, &feature) &&
                           mod_feature_enabled(provider, &feature);
        if (shown) draw_feature_detail(model, feature, theme);
        else ImGui::TextColored(im_colour(theme.text_dim), "%s", launcher_text("Install or select a feature to configure it."));
    }
    ImGui::EndChild();
}

void draw_mod_packages(LauncherModel* model, const LauncherTheme& theme) {
    if (!model || model->job_running || !model->mod_provider) return;
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    if (!provider->package_count || !provider->package_get) return;
    // Worked out once and given to both the list and the detail pane, so the two agree within a
    // frame.
    const bool features = feature_mode(provider);
    draw_mod_install_button(model);
    ImGui::SameLine();
    draw_search_field(model, "Search mods and options...");
    if (model->status_line[0]) {
        ImGui::SameLine();
        ImGui::TextColored(im_colour(theme.warn), "%s", model->status_line);
    }
    ImGui::Spacing();
    draw_package_list(model, theme, features);
    ImGui::SameLine();
    if (ImGui::BeginChild("##mod_detail", ImVec2(0, 0), pages_child_borders)) draw_package_detail(model, theme, features);
    ImGui::EndChild();
}

// The title is drawn before the provider is checked, so the section keeps its heading even with
// nothing to show. Only three feature functions are required here, since no options are drawn.
void draw_quick_mods(LauncherModel* model) {
    draw_section_title("Quick Mods");
    const PlinthLauncherCModProvider* provider = model ? model->mod_provider : nullptr;
    if (!provider || !provider->feature_count || !provider->feature_get || !provider->set_feature_enabled) return;
    const std::vector<ModFeatureEntry> quick = build_quick_mod_list(provider);
    // Rows stay visible but greyed out when mods can't be opened. ImGui reports disabled items as
    // neither hovered nor clicked by default, which also stops the label click and the tooltips
    // below.
    ImGui::BeginDisabled(!launcher_model_can_open_mods(model));
    if (ImGui::BeginChild("##quick_mod_list", ImVec2(0, 0))) {
        for (const ModFeatureEntry& entry : quick) {
            const ModFeatureRecord& f = entry.record;
            ImGui::PushID(f.package_id);
            ImGui::PushID(f.feature_id);
            bool enabled = f.enabled != 0;
            bool changed = ImGui::Checkbox("##enabled", &enabled);
            // Must be read before the label is drawn, as IsItemHovered refers to the last item.
            // The label's own hover is added later, so either part of the row brings up the
            // tooltip.
            bool hovered = ImGui::IsItemHovered();
            ImGui::SameLine();
            ImGui::TextWrapped("%s", f.label);
            // Lets the label act as part of the checkbox: a click on it flips the local value, and
            // the same call below sends it on.
            if (ImGui::IsItemClicked()) {
                enabled = !enabled;
                changed = true;
            }
            hovered = hovered || ImGui::IsItemHovered();
            if (changed) set_mod_feature_enabled(model, &f, enabled);
            // A warning note takes precedence; the status line is shown only for rows without one.
            if (hovered && f.note_is_warning) ImGui::SetTooltip("%s", f.note);
            else if (hovered && model->status_line[0]) ImGui::SetTooltip("%s", model->status_line);
            ImGui::PopID();
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    ImGui::EndDisabled();
}
