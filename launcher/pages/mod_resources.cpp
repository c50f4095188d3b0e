/*
 * Shows the files and folders a mod feature asks for and passes the user's choices to the mod
 * provider's callbacks. Both the drawing and the walk through required entries read records from
 * the provider by index each time, so nothing is cached here. A row's button and the walk share
 * pick_mod_feature_resource, whose picker callback queues an import or calls resource_set, then
 * reports to the done callback. The walk continues from that callback, one picker at a time.
 * Outcomes reach the user through the model's status line.
 */
#include "launcher/pages/mod_resources.h"

#include <SDL.h>
#include <imgui.h>

#include <cstdio>
#include <cstring>

#include "launcher/model/launcher_jobs.h"
#include "launcher/pages/folder_url.h"
#include "launcher/pages/mod_status.h"
#include "launcher/pages/pages_shell.h"
#include "launcher/pages/pages_theme.h"

namespace {

// The walk needs this check first, because resource_count and read_resource call through the
// provider's pointers without testing them.
bool takes_resources(const PlinthLauncherCModProvider* provider) {
    return provider && provider->resource_count && provider->resource_get && provider->resource_set;
}

// Provider and its callback must not be null; prompt_missing_mod_resources tests them beforehand,
// draw_mod_resources leaves that to its caller.
int resource_count(const PlinthLauncherCModProvider* provider, const char* package_id, const char* feature_id) {
    return provider->resource_count(provider->user_data, package_id, feature_id, 0);
}

bool read_resource(const PlinthLauncherCModProvider* provider, const char* package_id, const char* feature_id,
                   int index, PlinthLauncherCModResource& resource) {
    // Callers reuse one record for a whole loop, so it is zeroed to keep fields of the previous
    // index from showing up in this one.
    std::memset(&resource, 0, sizeof resource);
    return provider->resource_get(provider->user_data, package_id, feature_id, index, &resource) != 0;
}

// Both separators count on every platform: "C:\packs/hd.zip" gives "hd.zip". A path ending in a
// separator gives an empty text. The result points into path and lives no longer than it.
const char* last_component(const char* path) {
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\') name = c + 1;
    return name;
}

bool hd_texture_pack(const PlinthLauncherCModResource& resource) {
    return std::strcmp(resource.category, "HD texture pack") == 0;
}

// The order decides. The two "nothing installed" texts are tested before the required flag, so
// even a required resource stays dim with them. They match exactly; any other wording on an
// unsatisfied resource that is required or has a path gets the warning colour.
ImVec4 resource_status_colour(const PlinthLauncherCModResource& resource, const LauncherTheme& theme) {
    if (resource.satisfied && hd_texture_pack(resource)) return ImVec4(0.25f, 0.8f, 0.35f, 1.0f);
    if (resource.satisfied) return theme_title(theme);
    if (std::strcmp(resource.status, "Not installed") == 0 || std::strcmp(resource.status, "No texture pack installed") == 0)
        return im_colour(theme.text_dim);
    if (resource.required || resource.path[0]) return im_colour(theme.warn);
    return im_colour(theme.text_dim);
}

const char* resource_button_label(const PlinthLauncherCModResource& resource) {
    // Tested before kind and path, so a texture pack keeps this label whether or not a folder is
    // already chosen.
    if (hd_texture_pack(resource)) return "Select Texture Pack Folder";
    const bool folder = mod_resource_is_folder(resource);
    if (!resource.path[0]) return folder ? "Select folder" : "Select file";
    return folder ? "Change folder" : "Change file";
}

void open_resource_folder(LauncherModel* model, const PlinthLauncherCModResource& resource) {
    std::string url, message;
    if (resolve_folder_for_open(resource.path, url, message)) {
        // SDL_OpenURL returns 0 on success.
        if (SDL_OpenURL(url.c_str()) == 0) {
            std::snprintf(model->status_line, sizeof model->status_line, "%s opened.", resource.label);
        } else {
            const char* error = SDL_GetError();
            std::snprintf(model->status_line, sizeof model->status_line, "Could not open folder: %s",
                          error && *error ? error : "The system folder opener failed.");
        }
    } else if (!message.empty()) {
        std::snprintf(model->status_line, sizeof model->status_line, "Could not open folder: %s", message.c_str());
    }
}

void draw_resource(LauncherModel* model, const ModFeatureRecord& feature, const PlinthLauncherCModResource& resource,
                   const LauncherTheme& theme) {
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    // Rows repeat the same button labels, so the resource's id keeps their ImGui ids apart.
    ImGui::PushID(resource.resource_id);
    if (resource.required) ImGui::TextUnformatted(resource.label);
    else ImGui::Text("%s %s", resource.label, launcher_text("(optional)"));
    if (resource.help[0]) ImGui::TextWrapped("%s", resource.help);
    ImGui::PushStyleColor(ImGuiCol_Text, resource_status_colour(resource, theme));
    ImGui::TextWrapped("%s", resource.status[0] ? resource.status : launcher_text("Not selected"));
    ImGui::PopStyleColor();
    if (resource.path[0]) {
        ImGui::TextColored(im_colour(theme.text_dim), "%s", last_component(resource.path));
        // Refers to the item drawn just before, so nothing may come between the short name and
        // this test.
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", resource.path);
    }
    if (ImGui::Button(launcher_text(resource_button_label(resource))))
        pick_mod_feature_resource(model, feature.package_id, feature.feature_id, resource, nullptr);
    // A required resource can be changed but not cleared. Clearing goes through resource_set with
    // an empty path; the record was read before the click, so the old path stays visible until the
    // next draw.
    if (!resource.required && resource.path[0]) {
        ImGui::SameLine();
        if (ImGui::Button(launcher_text("Clear selection"))) {
            if (provider->resource_set(provider->user_data, feature.package_id, feature.feature_id,
                                       resource.resource_id, ""))
                std::snprintf(model->status_line, sizeof model->status_line,
                              "%s selection cleared. Changes apply on PLAY.", resource.label);
            else set_mod_error_status(model);
        }
    }
    if (mod_resource_is_folder(resource) && resource.path[0]) {
        ImGui::SameLine();
        if (ImGui::Button(launcher_text("Open folder"))) open_resource_folder(model, resource);
    }
    ImGui::PopID();
    ImGui::Spacing();
}

}  // namespace

// "*.png,,*.dds" gives two patterns. Spaces are kept, so "*.a, *.b" yields " *.b" as the second.
// Null or empty text gives an empty list.
std::vector<std::string> mod_resource_patterns(const char* text) {
    std::vector<std::string> patterns;
    const char* start = text ? text : "";
    while (true) {
        const char* comma = std::strchr(start, ',');
        const size_t length = comma ? size_t(comma - start) : std::strlen(start);
        if (length > 0) patterns.emplace_back(start, length);
        if (!comma) return patterns;
        start = comma + 1;
    }
}

// The match is exact and case-sensitive; any other kind, an empty one included, gets the file
// picker.
bool mod_resource_is_folder(const PlinthLauncherCModResource& resource) {
    return std::strcmp(resource.kind, "directory") == 0 || std::strcmp(resource.kind, "folder") == 0;
}

void pick_mod_feature_resource(LauncherModel* model, const std::string& package_id, const std::string& feature_id,
                               const PlinthLauncherCModResource& resource, ModResourceDone done) {
    const PlinthLauncherCModProvider* provider = model ? model->mod_provider : nullptr;
    if (!provider || !provider->resource_set) return;
    // Without content_import an importable resource falls back to resource_set with the chosen
    // path.
    const bool import = resource.import && provider->content_import;
    const std::string resource_id = resource.resource_id;
    const std::string label = resource.label;
    // The strings are captured as copies because the record belongs to the caller and may be gone
    // when the picker answers. Model and provider are captured as plain pointers and must outlive
    // the open picker.
    auto on_path = [model, provider, package_id, feature_id, resource_id, label, import, done](const char* path) {
        if (!path) {
            if (done) done(nullptr, false);
            return;
        }
        if (import) {
            job_queue_content_import(model, package_id.c_str(), feature_id.c_str(), resource_id.c_str(), path);
            // The path with false tells the caller that something was chosen but is not accepted
            // yet; a null path would read as a cancel.
            if (done) done(path, false);
            return;
        }
        if (provider->resource_set(provider->user_data, package_id.c_str(), feature_id.c_str(), resource_id.c_str(),
                                   path)) {
            std::snprintf(model->status_line, sizeof model->status_line, "%s verified. Changes apply on PLAY.",
                          label.c_str());
            if (done) done(path, true);
        } else {
            // Comes before done, which may call the provider again and so replace the reason for
            // this failure.
            set_mod_error_status(model);
            if (done) done(path, false);
        }
    };
    if (mod_resource_is_folder(resource)) {
        request_folder_picker(model, resource.label, on_path);
    } else {
        request_file_picker(model, resource.label, mod_resource_patterns(resource.patterns),
                            resource.filter_name[0] ? resource.filter_name : nullptr, on_path);
    }
}

// With entries 0 (required), 1 (optional) and 2 (required), none having a path, the first call
// asks for 0; accepting it calls again from 1, which skips 1 and asks for 2. A refused path or a
// queued import ends the walk and leaves the status line as the pick set it.
void prompt_missing_mod_resources(LauncherModel* model, const std::string& package_id,
                                  const std::string& feature_id, int first) {
    const PlinthLauncherCModProvider* provider = model ? model->mod_provider : nullptr;
    if (!takes_resources(provider)) return;
    const int count = resource_count(provider, package_id.c_str(), feature_id.c_str());
    PlinthLauncherCModResource resource;
    for (int i = first; i < count; ++i) {
        if (!read_resource(provider, package_id.c_str(), feature_id.c_str(), i, resource)) continue;
        if (!resource.required || resource.path[0]) continue;
        // Copied because the record is a local that is gone once the picker answers later.
        const std::string label = resource.label;
        pick_mod_feature_resource(model, package_id, feature_id, resource,
                                  [model, package_id, feature_id, i, label](const char* path, bool accepted) {
                                      if (accepted) {
                                          prompt_missing_mod_resources(model, package_id, feature_id, i + 1);
                                      } else if (!path) {
                                          std::snprintf(model->status_line, sizeof model->status_line,
                                                        "%s not selected. Select it under Files before PLAY.",
                                                        label.c_str());
                                      }
                                  });
        // One picker per call; the callback above carries on from the next index.
        return;
    }
}

void draw_mod_resources(LauncherModel* model, const ModFeatureRecord& feature, const LauncherTheme& theme) {
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    ImGui::TextColored(im_colour(theme.accent), "%s", launcher_text("Files"));
    const int count = resource_count(provider, feature.package_id, feature.feature_id);
    PlinthLauncherCModResource resource;
    for (int i = 0; i < count; ++i)
        if (read_resource(provider, feature.package_id, feature.feature_id, i, resource))
            draw_resource(model, feature, resource, theme);
}
