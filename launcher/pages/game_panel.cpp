/*
 * Draws the launcher's panel for one game: a picture, the state of its file or discs, the file
 * buttons, and then the notes, offer and save row that the model asks for. Each frame
 * draw_panel_body gets from reserved_height the room those rows need and gives the picture what is
 * left. Games of disc kind 1 get a cover gallery and a disc checklist, others the box art and a
 * verdict line. Clicks call the model or open a file picker whose result goes on to content
 * verification. Between frames the panel itself keeps just one static gallery, rebuilt when the
 * disc serial changes.
 */
#include "launcher/pages/game_panel.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/model/content_verification.h"
#include "launcher/model/readiness.h"
#include "launcher/model/rom_patch_media.h"
#include "launcher/pages/cover_images.h"
#include "launcher/pages/page_paths.h"
#include "launcher/pages/pages_theme.h"
#include "launcher/pages/save_rows.h"
#include "launcher/pages/verdict_rows.h"

namespace {

// Covers loaded for one game, kept while the game's serial stays the same.
struct CoverGallery {
    // The serial the lists below were built for. It is compared with the model's serial at each
    // draw, and a difference triggers a rebuild.
    std::string key;
    // Filled in step with textures, so the same index names the same image in both.
    std::vector<std::string> paths;
    std::vector<PuiTexture> textures;
    // Index into textures; it has a meaning only while textures is not empty.
    unsigned shown = 0;
    // True while the large view is wanted. The popup's own close cross writes to it too, through
    // the pointer given to BeginPopupModal.
    bool enlarged = false;
};

// One gallery serves the whole program. It has no destructor that frees its textures, so they must
// go through release_gallery before the list is dropped.
CoverGallery& cover_gallery() {
    static CoverGallery gallery;
    return gallery;
}

// Enough for a handful of large scans; more would only cost GPU memory.
constexpr long long cover_pixel_budget = 33554432;

// Chooses between the two layouts of the panel. A model without a profile counts as a game without
// covers. reserved_height, draw_meta_table and draw_panel_body all ask here, so that they agree on
// the layout.
bool cover_art(const LauncherModel* model) { return model->profile && model->profile->disc_kind == 1; }

// One non-empty path of the two is enough; null and empty both count as absent.
bool password_offered(const LauncherModel* model) {
    return (model->identity_text_path && *model->identity_text_path) ||
           (model->identity_save_path && *model->identity_save_path);
}

// PLINTH_UI_BUILTIN_FILE_PICKER forces the built-in browser when set to
// anything but "", "0", "false" or "FALSE".
bool builtin_picker_forced() {
    const char* value = std::getenv("PLINTH_UI_BUILTIN_FILE_PICKER");
    // The comparison respects case, so "False" or "no" still forces the built-in browser.
    return value && *value && std::strcmp(value, "0") != 0 && std::strcmp(value, "false") != 0 &&
           std::strcmp(value, "FALSE") != 0;
}

bool fallback_row_shown() {
    // The extra button is for a desktop picker that is absent or has already failed. When the
    // variable forces the built-in browser there is nothing to fall back from, so the row stays
    // hidden.
    return !builtin_picker_forced() && (picker_native_failed || !pui_native_picker_available());
}

// Measures the text as TextWrapped will break it at this width, so the height is known before
// anything is drawn.
float wrapped_height(const char* text, float width) { return ImGui::CalcTextSize(text, nullptr, false, width).y; }

// Adds up the height of everything but the picture. Its conditions mirror those in
// draw_panel_body: a row added or made conditional there needs the same change here, or the
// picture takes too much or too little room. For example, a game without covers that has a save
// path and no other extras reserves 198 + 96 = 294.
float reserved_height(const LauncherModel* model, float width) {
    const bool covers = cover_art(model);
    float reserved = covers ? 372.0f : 198.0f;
    if (launcher_model_get_disc_slot_count(model) > 1) reserved += 62;
    if (model->has_save_path) reserved += 96;
    if (password_offered(model)) reserved += 96;
    if (model->bios_label && launcher_model_bios_missing(model)) reserved += 110;
    if (model->msu1_offer_shown) reserved += 198;
    if (fallback_row_shown()) reserved += 84;
    if (model->setup_notice[0])
        reserved += wrapped_height(model->setup_notice, width) + ImGui::GetStyle().ItemSpacing.y;
    // Games with covers never draw the verdict message, so nothing is reserved for it there. The
    // extra 40 goes with the spacer and the button that draw_verdict_message adds around the text.
    if (!covers && model->verdict.message[0]) reserved += wrapped_height(model->verdict.message, width) + 40;
    return reserved;
}

// The game-file patterns: the host's list, else the console profile's.
struct FilePatterns {
    const char* const* list = nullptr;
    int count = 0;
    const char* label = nullptr;
};

FilePatterns game_file_patterns(const LauncherModel* model) {
    // The host's list replaces the profile's entirely, label included; the two are never merged.
    if (model->content_patterns && model->content_pattern_count > 0)
        return {model->content_patterns, model->content_pattern_count, model->content_filter_label};
    const ConsoleProfile* profile = model->profile;
    if (profile && profile->file_patterns && profile->file_pattern_count > 0)
        return {profile->file_patterns, profile->file_pattern_count, profile->file_filter_label};
    // A null list with a count of zero means that neither source names a pattern.
    return {};
}

// Both pickers end here. A path that does not fit the model's fixed verdict.path buffer goes no
// further, so verification never starts on a shortened path.
void select_picked_game_file(LauncherModel* model, const char* path) {
    if (page_path_fits(model, path, sizeof model->verdict.path)) verify_select_content_file(model, path);
}

void draw_wrapped_dim(const LauncherTheme& theme, const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, im_colour(theme.text_dim));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

// Frees the textures before the list that holds them is cleared. The key is left alone, so each
// caller has to set or clear it afterwards.
void release_gallery(CoverGallery& gallery) {
    for (PuiTexture& texture : gallery.textures) pui_free_texture(&texture);
    gallery.textures.clear();
    gallery.paths.clear();
    gallery.shown = 0;
    gallery.enlarged = false;
}

std::string cover_folder(const LauncherModel* model) {
    // A folder given by the host is used as it stands; otherwise it is "artwork" below the asset
    // folder.
    if (model->artwork_base && *model->artwork_base) return model->artwork_base;
    std::string base = std::filesystem::path(resolve_asset_path("")).lexically_normal().string();
    // Drops the trailing slash that normalising keeps, but leaves a bare "/" whole: "/opt/app/"
    // becomes "/opt/app", and the result is "/opt/app/artwork".
    if (base.size() > 1 && base.back() == '/') base.pop_back();
    return (std::filesystem::path(base) / "artwork").string();
}

void rebuild_gallery(const LauncherModel* model, CoverGallery& gallery, const std::string& key) {
    release_gallery(gallery);
    // Stored before any image is loaded, so a game without images is not searched for again on
    // every frame.
    gallery.key = key;
    long long pixels = 0;
    for (const std::string& path : list_cover_images(cover_folder(model), key)) {
        PuiTexture texture = pui_load_texture(path.c_str());
        // An image that could not be loaded is passed over and does not end the search.
        if (texture.id == 0) continue;
        pixels += (long long)texture.width * texture.height;
        // The budget counts pixels, not bytes, and limits what is kept. An image that would exceed
        // it is freed and its pixels taken off again, so a smaller one later in the list may still
        // fit. With two covers of 4000 x 4000 the sum is 32,000,000; a third is refused, yet a
        // 1000 x 1000 one after it brings the sum to 33,000,000 and stays.
        if (pixels > cover_pixel_budget) {
            pixels -= (long long)texture.width * texture.height;
            pui_free_texture(&texture);
            continue;
        }
        gallery.paths.push_back(path);
        gallery.textures.push_back(texture);
    }
}

// The image scaled into the box, centred across the panel, under an
// invisible button.
bool draw_scaled_cover(const PuiTexture& cover, float box_width, float box_height, float panel_width,
                       const char* button_id) {
    // The smaller ratio makes the whole image fit without distortion. A 600 x 800 cover in a 300 x
    // 200 box gets min(0.5, 0.25) = 0.25 and becomes 150 x 200; in a panel 400 wide it starts 125
    // from the left.
    const float scale = std::min(box_width / float(cover.width), box_height / float(cover.height));
    const ImVec2 size(float(cover.width) * scale, float(cover.height) * scale);
    const ImVec2 row = ImGui::GetCursorScreenPos();
    const ImVec2 at(row.x + (panel_width - size.x) * 0.5f, row.y);
    ImGui::GetWindowDrawList()->AddImage(pui_texture_id(cover), at, ImVec2(at.x + size.x, at.y + size.y));
    // Drawing into the draw list does not move the layout cursor. Placing the button exactly over
    // the image reserves the space, takes the clicks and lets the caller read the image's bottom
    // edge from the item rectangle.
    ImGui::SetCursorScreenPos(at);
    return ImGui::InvisibleButton(button_id, size);
}

// The caller must have checked that textures is not empty and that shown is in range. This has to
// run in the same window and ID scope as the OpenPopup call, because ImGui derives the popup's
// identity from both.
void draw_large_cover(CoverGallery& gallery) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The size is applied only when the popup appears, so a later resize by the user is kept.
    ImGui::SetNextWindowSize(ImVec2(display.x * 0.8f, display.y * 0.85f), ImGuiCond_Appearing);
    // EndPopup may be called only when this returned true, hence the early return.
    if (!ImGui::BeginPopupModal("Cover gallery", &gallery.enlarged, ImGuiWindowFlags_NoSavedSettings)) return;
    const PuiTexture& cover = gallery.textures[gallery.shown];
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    // Leaves two button rows free below the image, and never lets the box shrink to zero or less
    // in a very small popup.
    const float box_height = std::max(1.0f, avail.y - 2 * ImGui::GetFrameHeightWithSpacing());
    draw_scaled_cover(cover, avail.x, box_height, avail.x, "##large_cover");
    if (ImGui::Button(launcher_text("Close"))) {
        gallery.enlarged = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void draw_cover_gallery(LauncherModel* model, const LauncherTheme& theme, float picture_height, float width) {
    CoverGallery& gallery = cover_gallery();
    const std::string key = model->disc_serial;
    if (key != gallery.key) rebuild_gallery(model, gallery, key);
    if (gallery.textures.empty()) {
        // Without a gallery image the shared box art is shown. The hint about the folder appears
        // only when that is missing as well and the drawn placeholder stands in for it.
        const PuiTexture& boxart = pui_page_textures().boxart;
        draw_cover_image(boxart, picture_height, width);
        if (!boxart.id) draw_wrapped_dim(theme, launcher_text("No readable cover images in this folder."));
        return;
    }
    const unsigned count = unsigned(gallery.textures.size());
    gallery.shown %= count;
    // With several covers each side gives up an arrow's width plus a gap of 4. At a frame height
    // of 20 a panel 300 wide leaves 300 - 2 * 24 = 252 for the image.
    const float margin = count > 1 ? ImGui::GetFrameHeight() + 4 : 0.0f;
    const float box_width = std::max(1.0f, width - 2 * margin);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    if (draw_scaled_cover(gallery.textures[gallery.shown], box_width, picture_height, width, "##enlarge_cover")) {
        gallery.enlarged = true;
        ImGui::OpenPopup("Cover gallery");
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", launcher_text("Click to enlarge"));
    // Must be read before the arrows are drawn, since each of them becomes the new last item.
    const float bottom = ImGui::GetItemRectMax().y;
    if (count > 1) {
        ImGui::SetCursorScreenPos(ImVec2(top.x, top.y + picture_height * 0.5f));
        // Adding count before subtracting keeps the unsigned value from wrapping below zero. With
        // three covers, going back from 0 gives (0 + 3 - 1) % 3 = 2.
        if (ImGui::ArrowButton("##cover_previous", ImGuiDir_Left)) gallery.shown = (gallery.shown + count - 1) % count;
        ImGui::SetCursorScreenPos(ImVec2(top.x + width - ImGui::GetFrameHeight(), top.y + picture_height * 0.5f));
        if (ImGui::ArrowButton("##cover_next", ImGuiDir_Right)) gallery.shown = (gallery.shown + 1) % count;
        // The arrows sit halfway up the picture, so the cursor has to return below the cover
        // before the counter and the following rows are drawn.
        ImGui::SetCursorScreenPos(ImVec2(top.x, bottom));
        ImGui::TextColored(im_colour(theme.text_dim), "%u / %u", gallery.shown + 1, count);
    } else {
        ImGui::SetCursorScreenPos(ImVec2(top.x, bottom));
    }
    if (gallery.enlarged) draw_large_cover(gallery);
}

void draw_verdict_line(LauncherModel* model, const LauncherTheme& theme, float width) {
    const bool ok = launcher_model_content_verified(model) != 0;
    char status[64];
    verify_format_status_line(model, status, sizeof status);
    const char* text = launcher_text(status);
    // Estimates badge, gap and text together so that the line can be centred; the 6 must match the
    // spacing passed to SameLine below. With a line height of 16 and a text 100 wide the line is
    // 122, which gives an indent of 89 in a width of 300. A line wider than the panel starts at
    // the left edge.
    const float line_width = ImGui::GetTextLineHeight() + 6 + ImGui::CalcTextSize(text).x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (width - line_width) * 0.5f));
    draw_verdict_badge(ok, theme);
    ImGui::SameLine(0.0f, 6.0f);
    ImGui::TextColored(im_colour(ok ? theme.ok : theme.warn), "%s", text);
}

void draw_verdict_message(LauncherModel* model, const LauncherTheme& theme) {
    ImGui::Dummy(ImVec2(0, 4));
    draw_wrapped_dim(theme, model->verdict.message);
    if (ImGui::SmallButton(launcher_text("Copy details"))) {
        char report[2048];
        verify_format_report(model, report, sizeof report);
        ImGui::SetClipboardText(report);
    }
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", launcher_text("Copy this file's checksums and the required ROM"));
}

void draw_meta_table(const LauncherModel* model, const LauncherTheme& theme) {
    // EndTable may follow only a BeginTable that returned true.
    if (!ImGui::BeginTable("meta", 2, ImGuiTableFlags_SizingStretchProp)) return;
    ImGui::TableSetupColumn("k", ImGuiTableColumnFlags_WidthFixed, 76);
    ImGui::TableSetupColumn("v", ImGuiTableColumnFlags_WidthStretch);
    const bool covers = cover_art(model);
    if (!covers && model->region_text && *model->region_text)
        draw_verdict_row("Region", model->region_text, theme, false, false);
    // The row stays in place with an empty value while nothing is selected, so that a file name
    // left in the model is not shown.
    draw_verdict_row("File", model->verdict.selected ? model->verdict.file_name : "", theme, false, false);
    ImGui::EndTable();
}

// The disc number the main button names, 0 for none.
int shown_disc_number(LauncherModel* model) {
    // With a single slot a number would tell the user nothing. A number that is zero or negative
    // is also reported as 0, and the button then names only the noun.
    if (launcher_model_get_disc_slot_count(model) <= 1) return 0;
    const int number = launcher_model_get_disc_number(model, launcher_model_get_current_disc_slot(model));
    return number > 0 ? number : 0;
}

void draw_file_choice(LauncherModel* model, const LauncherTheme& theme, float width) {
    // A locked selection ends here, before either button, so no picker can be opened from this
    // panel.
    if (model->selection_locked) {
        draw_wrapped_dim(theme, launcher_text("This disc was chosen before the game started. To change it, quit and "
                                              "start again."));
        return;
    }
    const char* noun = launcher_model_content_noun(model);
    const bool sbi = model->attach_sbi != nullptr;
    const int disc = shown_disc_number(model);
    const FilePatterns patterns = game_file_patterns(model);
    char label[48];
    if (disc > 0) std::snprintf(label, sizeof label, "%s %s %d", launcher_text("Browse For"), noun, disc);
    else std::snprintf(label, sizeof label, "%s %s", launcher_text("Browse For"), noun);
    if (sbi) {
        // The suffix goes into what is left of the buffer. snprintf ended the label within its 48
        // bytes, so used is at most 47 and room for the terminator remains; a long label just
        // loses part of the suffix.
        const size_t used = std::strlen(label);
        std::snprintf(label + used, sizeof label - used, "%s", " / SBI");
    }
    if (ImGui::Button(label, ImVec2(width, 34))) {
        char title[64];
        if (disc > 0) std::snprintf(title, sizeof title, "Select %s %d", noun, disc);
        else std::snprintf(title, sizeof title, "Select %s%s", noun, sbi ? " / SBI" : "");
        PickerRequest request =
            make_game_file_request(model, title, patterns.list, patterns.count, patterns.label, false);
        // The callback holds the bare model pointer and may run in a later frame, so the model has
        // to outlive the request.
        request.on_result = [model](const char* path) { select_picked_game_file(model, path); };
        open_picker_request(model, std::move(request));
    }
    if (!fallback_row_shown()) return;
    draw_wrapped_dim(theme, launcher_text(picker_native_failed ? "The desktop file picker could not run."
                                                               : "No desktop file picker (zenity/kdialog) found."));
    char builtin[64];
    // ImGui derives a button's identity from its label. The "(built-in)" ending keeps this one
    // distinct from the main button when that shows neither a disc number nor the SBI suffix.
    std::snprintf(builtin, sizeof builtin, "%s %s%s", launcher_text("Browse For"), noun, " (built-in)");
    if (ImGui::Button(builtin, ImVec2(width, 28))) {
        char title[64];
        std::snprintf(title, sizeof title, "Select %s", noun);
        PickerRequest request =
            make_game_file_request(model, title, patterns.list, patterns.count, patterns.label, false);
        request.on_result = [model](const char* path) { select_picked_game_file(model, path); };
        open_builtin_picker(model, std::move(request));
    }
}

// Call this only with a bios_label that is not null, as draw_panel_body checks; it is formatted
// with %s.
void draw_bios_note(LauncherModel* model, const LauncherTheme& theme) {
    ImGui::Dummy(ImVec2(0, 10));
    char required[192];
    std::snprintf(required, sizeof required, "%s %s", model->bios_label, launcher_text("required"));
    ImGui::PushStyleColor(ImGuiCol_Text, im_colour(theme.warn));
    ImGui::TextWrapped("%s", required);
    ImGui::PopStyleColor();
    if (model->bios_text[0]) draw_wrapped_dim(theme, model->bios_text);
    draw_wrapped_dim(theme, launcher_text("Select it in Settings > System."));
}

void draw_msu1_offer(LauncherModel* model, const LauncherTheme& theme) {
    ImGui::Dummy(ImVec2(0, 10));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, theme_card(theme));
    ImGui::PushStyleColor(ImGuiCol_Border, im_colour(theme.warn));
    // Grows in height with its text and never scrolls itself, so the card always shows both
    // buttons.
    if (ImGui::BeginChild("msu1_patch_block", ImVec2(0, 0), pages_child_borders | ImGuiChildFlags_AutoResizeY,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
        ImGui::TextColored(im_colour(theme.warn), "%s", launcher_text("MSU-1 patch available"));
        const char* text = model->msu1_text && *model->msu1_text
                               ? model->msu1_text
                               : "An MSU-1 patch exists for this game. Patch a copy beside your ROM (the original is "
                                 "never modified)?";
        draw_wrapped_dim(theme, launcher_text(text));
        ImGui::Dummy(ImVec2(0, 8));
        const float width = ImGui::GetContentRegionAvail().x;
        // Neither button hides the card here. It is drawn for as long as the model keeps
        // msu1_offer_shown set.
        if (ImGui::Button(launcher_text("Patch ROM"), ImVec2(width, 32))) launcher_model_write_msu1_rom(model);
        ImGui::Dummy(ImVec2(0, theme.space[0]));
        if (ImGui::Button(launcher_text("Skip (Play Unpatched)"), ImVec2(width, 32)))
            launcher_model_skip_msu1_offer(model);
    }
    // ImGui requires EndChild even when BeginChild returned false, so it stands outside the block,
    // as does the pop of the two colours.
    ImGui::EndChild();
    ImGui::PopStyleColor(2);
}

void draw_panel_body(LauncherModel* model, const LauncherTheme& theme) {
    const float width = ImGui::GetContentRegionAvail().x;
    const bool covers = cover_art(model);
    // The picture gets what the other rows leave, at most 368, and is dropped below 96. With a
    // dashboard height of 720, a padding of 12 and 294 reserved, 402 remain and are cut to 368. An
    // MSU-1 offer lowers that to 402 - 198 = 204, and a missing BIOS on top of it to 94, so no
    // picture is drawn.
    float picture = launcher_dashboard_height() - 2 * ImGui::GetStyle().WindowPadding.y - reserved_height(model, width);
    picture = std::min(picture, 368.0f);
    const bool has_picture = picture >= 96;
    if (!covers) {
        if (has_picture) {
            draw_cover_image(pui_page_textures().boxart, picture, width);
            ImGui::Dummy(ImVec2(0, 10));
        }
        draw_verdict_line(model, theme, width);
        if (model->verdict.message[0]) draw_verdict_message(model, theme);
    } else {
        if (has_picture) {
            draw_cover_gallery(model, theme, picture, width);
            ImGui::Dummy(ImVec2(0, 10));
        }
        draw_disc_checklist(model, theme, width);
    }
    ImGui::Dummy(ImVec2(0, 10));
    draw_meta_table(model, theme);
    ImGui::Dummy(ImVec2(0, 12));
    draw_file_choice(model, theme, width);
    if (model->bios_label && launcher_model_bios_missing(model)) draw_bios_note(model, theme);
    if (model->setup_notice[0]) {
        ImGui::PushStyleColor(ImGuiCol_Text, im_colour(theme.warn));
        ImGui::TextWrapped("%s", model->setup_notice);
        ImGui::PopStyleColor();
    }
    if (model->msu1_offer_shown) draw_msu1_offer(model, theme);
    // Save path and password share one row and one separator, so either of them is enough to draw
    // it.
    if (model->has_save_path || password_offered(model)) {
        ImGui::Dummy(ImVec2(0, 8));
        ImGui::PushStyleColor(ImGuiCol_Separator, im_colour(theme.border));
        ImGui::Separator();
        ImGui::PopStyleColor();
        ImGui::Dummy(ImVec2(0, 6));
        draw_save_row(model, theme);
    }
}

}  // namespace

// Releases the covers and forgets their serial, so the next gallery draw with a non-empty serial
// reads the folder again, even for the same game. Use it when the images may have changed.
void game_panel_clear_cover_cache() {
    CoverGallery& gallery = cover_gallery();
    release_gallery(gallery);
    gallery.key.clear();
}

void draw_game_section(LauncherModel* model, const LauncherTheme& theme) {
    draw_game_panel(model, theme, launcher_game_in_side_column());
}

// With fill set the child takes the remaining height of its parent; otherwise it is as tall as its
// content. A null model leaves an empty frame, and EndChild still has to run.
void draw_game_panel(LauncherModel* model, const LauncherTheme& theme, bool fill) {
    const ImGuiChildFlags flags = pages_child_borders | (fill ? 0 : ImGuiChildFlags_AutoResizeY);
    if (ImGui::BeginChild("game", ImVec2(0, 0), flags) && model) draw_panel_body(model, theme);
    ImGui::EndChild();
}

void draw_cover_image(const PuiTexture& cover, float max_height, float width) {
    const LauncherTheme& theme = pui_current_theme();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 row = ImGui::GetCursorScreenPos();
    // The sides are checked before they are used as divisors. A texture that fails the check gets
    // the placeholder card instead.
    if (cover.id && cover.width > 0 && cover.height > 0) {
        const float scale = std::min(width / float(cover.width), max_height / float(cover.height));
        const ImVec2 size(float(cover.width) * scale, float(cover.height) * scale);
        const ImVec2 at(row.x + (width - size.x) * 0.5f, row.y);
        const ImVec2 end(at.x + size.x, at.y + size.y);
        draw->AddImageRounded(pui_texture_id(cover), at, end, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE, 4.0f);
        draw->AddRect(at, end, im_colour_u32(theme.border), 4.0f, 0, 1.0f);
        ImGui::SetCursorScreenPos(at);
        // Images in the draw list take up no layout space, so an empty item of the same size
        // pushes the next row below the picture.
        ImGui::Dummy(size);
        return;
    }
    // The card keeps a portrait shape unless the panel is narrower: a height of 200 gives a width
    // of 144.
    const ImVec2 card(std::min(width, 0.72f * max_height), max_height);
    const ImVec2 at(row.x + (width - card.x) * 0.5f, row.y);
    draw->AddRectFilled(at, ImVec2(at.x + card.x, at.y + card.y), ImGui::GetColorU32(theme_card(theme)), 6.0f);
    draw->AddRect(at, ImVec2(at.x + card.x, at.y + card.y), im_colour_u32(theme.border), 6.0f, 0, 1.0f);
    // A cartridge drawn from boxes: body, three contacts on top, a label.
    const float body_w = 0.52f * card.x, body_h = 1.04f * body_w;
    const ImVec2 body(at.x + (card.x - body_w) * 0.5f, at.y + (card.y - body_h) * 0.5f);
    draw->AddRectFilled(body, ImVec2(body.x + body_w, body.y + body_h), im_colour_u32(theme.accent_deep),
                        0.1f * body_w);
    // All measures are fractions of the body, so the drawing scales with the card. Each contact is
    // 0.12 wide, so they run from 0.2 to 0.8 with equal margins, and half of their height stands
    // out above the body.
    for (float x : {0.2f, 0.44f, 0.68f}) {
        const ImVec2 contact(body.x + x * body_w, body.y - 0.05f * body_h);
        draw->AddRectFilled(contact, ImVec2(contact.x + 0.12f * body_w, contact.y + 0.1f * body_h),
                            im_colour_u32(theme.accent), 0.03f * body_w);
    }
    // Drawn after the body, since later shapes in a draw list cover earlier ones.
    draw->AddRectFilled(ImVec2(body.x + 0.16f * body_w, body.y + 0.3f * body_h),
                        ImVec2(body.x + body_w - 0.16f * body_w, body.y + body_h - 0.16f * body_h),
                        im_colour_u32(theme.panel_bg), 0.04f * body_w);
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy(card);
}
