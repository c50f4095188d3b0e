/*
 * Draws the whole launcher window in one pass, with model->page choosing both the header's buttons
 * and the body beneath them. The page is first matched to the joined lobby, then the header, body,
 * footer and dialogs follow in that order, each placed from where the one before left the cursor.
 * The dashboard looks its sections up by id in a static table and keeps those the console profile
 * lists and whose own visibility test passes. Layout facts reach the section drawers through the
 * shared launcher_shell() state, so they are set before the section that reads them is drawn.
 */
#include "launcher/shell/launcher_frame.h"

#include <algorithm>
#include <cstring>

#include "launcher/bindings/binding_pages.h"
#include "launcher/model/launcher_helpers.h"
#include "launcher/model/readiness.h"
#include "launcher/netplay/card_manager_view.h"
#include "launcher/netplay/lobby_list_page.h"
#include "launcher/netplay/lobby_room_page.h"
#include "launcher/netplay/netplay_mode_page.h"
#include "launcher/netplay/netplay_records.h"
#include "launcher/pages/audio_section.h"
#include "launcher/pages/display_section.h"
#include "launcher/pages/game_panel.h"
#include "launcher/pages/mod_pages.h"
#include "launcher/pages/pak_cards.h"
#include "launcher/pages/save_rows.h"
#include "launcher/pages/settings_rows.h"
#include "launcher/pages/solar_section.h"
#include "launcher/pages/system_section.h"
#include "launcher/shell/launcher_dialogs.h"
#include "launcher/shell/launcher_footer.h"
#include "launcher/shell/shell_state.h"
#include "ui_kit/widgets.h"

namespace {

// The table's visibility tests take a const model while the section's own test takes a mutable
// one, so this adapter, like the next, casts the const away to fit the row's signature.
bool identity_visible(const LauncherModel* model) {
    return identity_section_visible(const_cast<LauncherModel*>(model));
}
bool input_visible(const LauncherModel* model) { return input_section_visible(const_cast<LauncherModel*>(model)); }

// A null visibility test means the section shows whenever its console offers it. The last row must
// stay last: its null id is what stops the search in pui_find_section.
const LauncherSection section_table[] = {
    {"game", 0, 0, nullptr, draw_game_section},
    {"controller", 0, 1, nullptr, draw_controller_section},
    {"identity", 0, 1, identity_visible, draw_identity_section},
    {"save", 0, 2, save_section_visible, draw_save_section},
    {"tpak", 0, 1, tpak_section_visible, draw_tpak_section},
    {"video", 1, 0, nullptr, draw_video_section},
    {"audio", 1, 1, nullptr, draw_audio_section},
    {"input", 1, 1, input_visible, draw_input_section},
    {"system", 1, 1, system_section_visible, draw_system_section},
    {"solar", 1, 1, solar_section_visible, draw_solar_section},
    {"hotkeys", 1, 2, nullptr, draw_hotkeys_section},
    {"controller_config", 2, 2, nullptr, draw_controller_config_section},
    {nullptr, 0, 0, nullptr, nullptr},
};

constexpr float header_button_width = 110;
constexpr float header_button_height = 34;
constexpr float header_button_gap = 6;
// Compared with the logical width: 819 stacks the sections in one column, 820 puts the game in a
// column of its own.
constexpr float dashboard_two_columns = 820;
constexpr float game_column_width = 400;

// GetColorU32 also multiplies in the style's global alpha, so colours made here fade together with
// the widgets around them.
ImU32 colour_u32(const LauncherColour& c, float alpha_scale = 1.0f) {
    return ImGui::GetColorU32(ui_colour(c, alpha_scale));
}

// A null section draws nothing, so callers can pass the result of find_console_section without
// checking it.
void draw_section(const LauncherSection* section, LauncherModel* model, const LauncherTheme& theme) {
    if (section) section->draw(model, theme);
}

// The title block on the left: brand mark, title, wordmark, system name.
void draw_header_title(LauncherModel* model, const LauncherTheme& theme) {
    const LauncherShellTextures& textures = launcher_shell().textures;
    const ConsoleProfile* profile = model->profile;
    ImGui::BeginGroup();
    if (textures.brand.id) {
        // An image named by the profile is 32 high with its width following the aspect up to 130:
        // a 200 x 50 image gets 128, a 300 x 50 one would need 192 and is held to 130. Without a
        // named image the box is a fixed 44 x 33. The height is raised to at least 1 so that the
        // aspect never divides by zero.
        const bool named = profile && profile->brand_image && *profile->brand_image;
        const float aspect = float(textures.brand.width) / float(std::max(textures.brand.height, 1));
        const ImVec2 box = named ? ImVec2(std::min(32 * aspect, 130.0f), 32) : ImVec2(44, 33);
        // Estimated height of the title plus the system name, used to centre the brand mark beside
        // them. At font size 20 that is 31 + 20 = 51, so a mark 32 high moves down 9.5. A mark
        // taller than the block stays at the top.
        const float block = ImGui::GetFontSize() * 1.55f + (model->system_name ? ImGui::GetTextLineHeight() : 0);
        const float top = ImGui::GetCursorPosY();
        ImGui::SetCursorPosY(top + std::max(0.0f, (block - box.y) * 0.5f));
        draw_texture_fitted(textures.brand.id, textures.brand.width, textures.brand.height, box.x, box.y);
        ImGui::SameLine(0, 12);
        // Undoes the centring offset, so the text starts level with the top of the block and not
        // with the lowered image.
        ImGui::SetCursorPosY(top);
    }
    ImGui::BeginGroup();
    ImGui::SetWindowFontScale(1.55f);
    ImGui::TextColored(ui_colour(theme.text), "%s", launcher_text(model->title ? model->title : "(null)"));
    // The scale belongs to the window and lasts until changed, so it is put back before the
    // smaller lines are drawn.
    ImGui::SetWindowFontScale(1.0f);
    if (textures.wordmark.id) {
        ImGui::Dummy(ImVec2(0, 2));
        draw_texture_fitted(textures.wordmark.id, textures.wordmark.width, textures.wordmark.height, 240, 20);
    }
    if (model->system_name) ImGui::TextColored(ui_colour(theme.text_dim), "%s", launcher_text(model->system_name));
    const char* version = launcher_get_version_text();
    if (version && *version) ImGui::TextColored(ui_colour(theme.text_dim), "Version %s", launcher_text(version));
    ImGui::EndGroup();
    ImGui::EndGroup();
}

// One button of the dashboard's header row. A disabled one keeps its place in the row but cannot
// be pressed.
struct HeaderButton {
    const char* label;
    int page;
    bool enabled;
};

void draw_header_buttons(LauncherModel* model, const LauncherTheme& theme, float top) {
    // Window-local, as SetCursorPos expects, so the buttons can be placed back from the right
    // edge.
    const float right = ImGui::GetWindowContentRegionMax().x;
    const float y = top + 6;
    if (model->page == launcher_page_dashboard) {
        // Four slots match the four additions below; another button needs a larger array.
        HeaderButton buttons[4];
        int count = 0;
        buttons[count++] = {"Settings", launcher_page_settings, true};
        if (model->mod_provider)
            buttons[count++] = {"Mods", launcher_page_mods, launcher_model_can_open_mods(model) != 0};
        if (model->shortcut_mode_host) buttons[count++] = {"Assist Tools", launcher_page_assist_tools, true};
        if (model->credits_text && *model->credits_text) buttons[count++] = {"Credits", launcher_page_credits, true};
        // Right-aligns the row for however many buttons were added: three take 3 * 110 + 2 * 6 =
        // 342 units, so the first starts 342 left of the edge.
        float x = right - count * header_button_width - (count - 1) * header_button_gap;
        for (int i = 0; i < count; ++i) {
            ImGui::SetCursorPos(ImVec2(x, y));
            ImGui::BeginDisabled(!buttons[i].enabled);
            if (ImGui::Button(launcher_text(buttons[i].label), ImVec2(header_button_width, header_button_height)))
                launcher_model_set_page(model, buttons[i].page);
            ImGui::EndDisabled();
            // ImGui reports a disabled item as not hovered unless the flag asks otherwise, and
            // without it the explanation would never appear. The test refers to the last item, so
            // it has to follow the button directly.
            if (!buttons[i].enabled && buttons[i].page == launcher_page_mods &&
                ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                ImGui::SetTooltip("%s", launcher_text("Please select a valid game disc first."));
            x += header_button_width + header_button_gap;
        }
        return;
    }
    if (model->page == launcher_page_lobby) {
        const char* label = launcher_text("LOBBY");
        const ImVec2 size = ImGui::CalcTextSize(label);
        ImGui::SetCursorPos(ImVec2(right - size.x, y + (header_button_height - size.y) * 0.5f));
        ImGui::TextColored(ui_colour(theme.link), "%s", label);
        return;
    }
    // The player name can be edited from the lobby list and the mode page only, and only with
    // netplay available. The button stands left of Back, starting 110 + 6 + 170 = 286 units from
    // the right edge.
    const bool name_button = model->netplay_available &&
                             (model->page == launcher_page_netplay || model->page == launcher_page_netplay_mode);
    if (name_button) {
        ImGui::SetCursorPos(ImVec2(right - header_button_width - header_button_gap - 170, y));
        const char* name = model->player_name[0] ? model->player_name : "Set player name";
        if (ImGui::Button(launcher_text(name), ImVec2(170, header_button_height)))
            model->netplay_page.name_modal_open = 1;
    }
    ImGui::SetCursorPos(ImVec2(right - header_button_width, y));
    if (ImGui::Button(launcher_text("< Back"), ImVec2(header_button_width, header_button_height))) {
        // Back goes up one level: the lobby list and the sign-in page return to the mode page,
        // while the mode page and the remaining pages return to the dashboard.
        const bool from_netplay = model->page == launcher_page_netplay || model->page == launcher_page_sign_in;
        launcher_model_set_page(model, from_netplay ? launcher_page_netplay_mode : launcher_page_dashboard);
    }
}

// The 2-unit rule under the header with its glow on the left half.
void draw_header_rule(const LauncherTheme& theme) {
    ImGui::Dummy(ImVec2(0, 8));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float alpha = theme.link.a;
    // Three rounded rectangles are laid over one another, the widest and faintest first. Near the
    // rule all three overlap and their alphas build up, while 5 units away only the first still
    // reaches, which gives a soft edge.
    const float grow[3] = {6, 4, 2};
    const float glow[3] = {1.0f / 60, 1.0f / 30, 1.0f / 20};
    for (int i = 0; i < 3; ++i)
        draw->AddRectFilled(ImVec2(at.x - grow[i], at.y - grow[i]), ImVec2(at.x + width * 0.5f + grow[i], at.y + 2 + grow[i]),
                            colour_u32(theme.link, alpha * glow[i]), grow[i]);
    // The corner colours run clockwise from the top left, so first and last are the left side: the
    // rule fades from 0.9 on the left to 0.15 on the right.
    draw->AddRectFilledMultiColor(at, ImVec2(at.x + width, at.y + 2), colour_u32(theme.link, 0.9f),
                                  colour_u32(theme.link, 0.15f), colour_u32(theme.link, 0.15f),
                                  colour_u32(theme.link, 0.9f));
    // Draw-list shapes do not move the layout cursor, so this item reserves the height the rule
    // was painted on.
    ImGui::Dummy(ImVec2(width, 2));
    ImGui::Dummy(ImVec2(0, 12));
}

// Makes the page follow the lobby membership, with joined_lan_lobby as the authority: while it is
// nonzero any other page is replaced by the lobby page, and once it is zero the lobby page gives
// way to the list. It must run before the header, since header and body both choose what to draw
// by the page.
void follow_netplay_lobby(LauncherModel* model) {
    if (!model->netplay_available) return;
    NetplayPageState& state = model->netplay_page;
    const bool in_lobby = state.joined_lan_lobby != 0;
    if (in_lobby && model->page != launcher_page_lobby) launcher_model_set_page(model, launcher_page_lobby);
    if (!in_lobby && model->page == launcher_page_lobby) {
        launcher_model_set_page(model, launcher_page_netplay);
        // Cleared only on the way out of a lobby, so the list page does not start with the mark of
        // an earlier request still set.
        state.lobby_list_requested = 0;
    }
}

void draw_mods_page(LauncherModel* model, const LauncherTheme& theme) {
    if (model->rom_patch_supported) draw_rom_patch(model, theme);
    if (!model->mod_provider) return;
    // The choice between the two views exists only for a provider with feature_get. For any other
    // the packages are drawn below whatever mod_view_packages holds.
    if (model->mod_provider->feature_get) {
        if (ImGui::RadioButton(launcher_text("Features"), model->mod_view_packages == 0)) model->mod_view_packages = 0;
        ImGui::SameLine();
        if (ImGui::RadioButton(launcher_text("Installed packages"), model->mod_view_packages == 1))
            model->mod_view_packages = 1;
    }
    if (model->mod_provider->feature_get && model->mod_view_packages == 0) draw_mod_features(model, theme);
    else draw_mod_packages(model, theme);
}

void draw_assist_tools_page(LauncherModel* model, const LauncherTheme& theme) {
    begin_transparent_child("assist_tools_page", ImVec2(0, 0), 0);
    draw_section_title("ASSIST TOOLS / CHEATS");
    // The setting is an int while the checkbox edits a bool, so the value is copied out here and
    // written back as 0 or 1 only when clicked.
    bool enabled = model->settings.assist_tools_enabled != 0;
    if (ImGui::Checkbox(launcher_text("Enable Assist Tools / Cheats"), &enabled))
        model->settings.assist_tools_enabled = enabled ? 1 : 0;
    ImGui::Dummy(ImVec2(0, 6));
    const char* description = model->host_mode_text && *model->host_mode_text
                                  ? model->host_mode_text
                                  : "This optional host mode enables game-specific convenience features. The game "
                                    "window should disclose when it is active.";
    ImGui::PushStyleColor(ImGuiCol_Text, ui_colour(theme.text_dim));
    ImGui::TextWrapped("%s", launcher_text(description));
    ImGui::PopStyleColor();
    // A maximum of 1 or less leaves no speed to choose, so the slider is left out. The lower end
    // is raised to at least 1: a range of 0 to 8 is offered as 1 to 8.
    if (model->fast_forward_max > 1) {
        ImGui::TextUnformatted(launcher_text("FAST-FORWARD SPEED"));
        ImGui::TextUnformatted(launcher_text("Target emulation speed while Fast-forward is held or latched."));
        int speed = model->settings.fast_forward_speed;
        if (ImGui::SliderInt("##assist_fast_forward_speed", &speed, std::max(model->fast_forward_min, 1),
                             model->fast_forward_max, "%dx"))
            model->settings.fast_forward_speed = speed;
    }
    if (model->host_input_in_settings) draw_assist_controls(model, theme);
    // A child opened with begin_transparent_child is closed by EndChild and then one
    // PopStyleColor; leaving out either unbalances ImGui's stacks for the rest of the frame.
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

void draw_credits_page(LauncherModel* model, const LauncherTheme& theme) {
    begin_transparent_child("credits_page", ImVec2(0, 0), 0);
    draw_section_title("CREDITS");
    const char* text = model->credits_text && *model->credits_text ? model->credits_text
                                                                    : "Credits have not been supplied for this title.";
    ImGui::PushStyleColor(ImGuiCol_Text, ui_colour(theme.text_dim));
    ImGui::TextWrapped("%s", launcher_text(text));
    ImGui::PopStyleColor();
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

// Only with a netplay service, which this program does not supply: the
// page explains the sign-in and leads back.
void draw_sign_in_page(LauncherModel* model, const LauncherTheme& theme) {
    if (!model->netplay_available) return;
    ImGui::TextColored(ui_colour(theme.link), "%s", launcher_text("SIGN IN"));
    // The wrap position is window-local, so the 640 is counted from the cursor to give a text
    // column of that width.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 640);
    ImGui::TextUnformatted(launcher_text("Signing in with Discord gives you a name that is yours across sessions and "
                                         "devices, on this server and any other that uses it."));
    ImGui::PopTextWrapPos();
    if (ImGui::Button(launcher_text("Back"))) launcher_model_set_page(model, launcher_page_netplay_mode);
}

void draw_page(LauncherModel* model, const LauncherTheme& theme, float logical_width) {
    const ConsoleProfile* profile = model->profile;
    switch (model->page) {
        case launcher_page_dashboard: draw_dashboard(model, theme, logical_width); break;
        case launcher_page_settings: draw_settings_page(model, theme); break;
        case launcher_page_controller:
            // This page goes through the section lookup, so a console whose profile is absent or
            // does not list the section gets an empty body.
            draw_section(find_console_section(profile ? profile->controller_sections : nullptr, "controller_config", model),
                         model, theme);
            break;
        case launcher_page_netplay: draw_lobby_list_page(model, theme); break;
        case launcher_page_mods: draw_mods_page(model, theme); break;
        case launcher_page_assist_tools: draw_assist_tools_page(model, theme); break;
        case launcher_page_credits: draw_credits_page(model, theme); break;
        case launcher_page_lobby: draw_lobby_room_page(model, theme); break;
        case launcher_page_netplay_mode: draw_netplay_mode_page(model, theme); break;
        case launcher_page_sign_in: draw_sign_in_page(model, theme); break;
        default: break;
    }
}

}  // namespace

const char* pui_backend_name() { return "Dear ImGui"; }
const LauncherSection* pui_section_table() { return section_table; }

// Exact, case-sensitive search by id; a null or unknown id gives null.
const LauncherSection* pui_find_section(const char* id) {
    if (!id) return nullptr;
    for (const LauncherSection* row = section_table; row->id; ++row)
        if (std::strcmp(row->id, id) == 0) return row;
    return nullptr;
}

// A null row counts as hidden, which lets an unsuccessful search be passed straight in.
bool pui_section_visible(const LauncherSection* row, const LauncherModel* model) {
    return row && (!row->visible || row->visible(model));
}

// A section has to pass three tests: its id is in the profile's list, the table has a row for it,
// and the row's visibility test agrees. A null list offers nothing. The list must end in a null
// pointer, as the loop has no other bound.
const LauncherSection* find_console_section(const char* const* section_ids, const char* id,
                                            const LauncherModel* model) {
    if (!section_ids || !id) return nullptr;
    bool offered = false;
    for (const char* const* entry = section_ids; *entry && !offered; ++entry) offered = std::strcmp(*entry, id) == 0;
    if (!offered) return nullptr;
    const LauncherSection* row = pui_find_section(id);
    return pui_section_visible(row, model) ? row : nullptr;
}

void draw_launcher_backdrop(ImVec2 position, ImVec2 size) {
    const LauncherTheme& theme = pui_current_theme();
    // The background list is painted behind every window, so the gradient shows only because the
    // launcher window is given a transparent background.
    ImDrawList* back = ImGui::GetBackgroundDrawList();
    const ImU32 edge = colour_u32(theme.window_bg), middle = colour_u32(theme.window_bg_low);
    // A rectangle blends only between its corners, so two of them meet here to put a third stop in
    // the gradient: edge colour at top and bottom, middle colour 42% of the way down, or about 370
    // units into a height of 880.
    const float split = position.y + size.y * 0.42f;
    const float right = position.x + size.x, bottom = position.y + size.y;
    back->AddRectFilledMultiColor(position, ImVec2(right, split), edge, edge, middle, middle);
    back->AddRectFilledMultiColor(ImVec2(position.x, split), ImVec2(right, bottom), middle, middle, edge, edge);
    // Both ends use the accent colour and differ only in alpha, so the glow fades out over the top
    // 90 units without shifting in hue.
    const ImU32 glow = colour_u32(theme.accent, 0.1f), clear = colour_u32(theme.accent, 0.0f);
    back->AddRectFilledMultiColor(position, ImVec2(right, position.y + 90), glow, glow, clear, clear);
    if (!theme.scanlines) return;
    // The foreground list is painted over every window, so the lines, one every 3 units, cross the
    // widgets as well as the backdrop.
    ImDrawList* front = ImGui::GetForegroundDrawList();
    const ImU32 shadow = colour_u32(theme.shadow);
    for (float y = position.y; y < bottom; y += 3) front->AddLine(ImVec2(position.x, y), ImVec2(right, y), shadow, 1.0f);
}

void draw_dashboard(LauncherModel* model, const LauncherTheme& theme, float logical_width) {
    LauncherShellState& shell = launcher_shell();
    // The height of the window this is called in, which is the scrolling body in
    // draw_launcher_frame. It is stored before any section is drawn.
    shell.dashboard_height = ImGui::GetWindowHeight();
    const char* const* offered = model->profile ? model->profile->dashboard_sections : nullptr;
    const LauncherSection* game = find_console_section(offered, "game", model);
    const LauncherSection* controller = find_console_section(offered, "controller", model);
    const LauncherSection* save = find_console_section(offered, "save", model);
    const LauncherSection* tpak = find_console_section(offered, "tpak", model);
    const LauncherSection* identity = find_console_section(offered, "identity", model);
    const float gap = theme.space[2];
    // Without a game section there is nothing for the side column, so even a wide window stacks
    // the sections. The flag is written on both paths because the shell state outlives the frame.
    if (logical_width < dashboard_two_columns || !game) {
        shell.game_in_side_column = false;
        for (const LauncherSection* section : {game, controller, tpak, identity, save}) draw_section(section, model, theme);
        return;
    }
    shell.game_in_side_column = true;
    begin_transparent_child("dash_l", ImVec2(game_column_width, 0), 0);
    draw_section(game, model, theme);
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::SameLine(0, gap);
    begin_transparent_child("dash_r", ImVec2(0, 0), 0);
    // More than two players with a save section: the controller part gets a bounded child of its
    // own, so a long list of players scrolls there and does not push the save section down.
    const bool compact_save = model->max_players > 2 && save;
    if (compact_save) {
        // Leaves 300 units and one gap for what follows, but never less than 100 for the
        // controllers. With 780 available and a gap of 16 the child is 464 high; with 350
        // available it would be 34 and becomes 100.
        const float height = std::max(100.0f, ImGui::GetContentRegionAvail().y - 300 - gap);
        begin_transparent_child("dash_ctrl", ImVec2(0, height), 0);
        draw_section(controller, model, theme);
        ImGui::EndChild();
        ImGui::PopStyleColor();
    } else {
        draw_section(controller, model, theme);
    }
    for (const LauncherSection* section : {tpak, identity, save}) {
        // Skipped here although draw_section accepts null, since an absent section would otherwise
        // still leave its gap.
        if (!section) continue;
        ImGui::Dummy(ImVec2(0, gap));
        // Set for the save section alone, when it has not been made compact, and cleared straight
        // after its draw so that no other section sees it.
        shell.large_card = section == save && !compact_save;
        draw_section(section, model, theme);
        shell.large_card = false;
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

void draw_launcher_frame(LauncherModel* model, const LauncherTheme& theme, float logical_width) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    draw_launcher_backdrop(viewport->Pos, viewport->Size);
    // Begin reads this colour when it paints the window, so it is pushed before and popped right
    // after; popped later, it would apply to windows opened further down too.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0, 0, 0, 0));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   ImGuiWindowFlags_NoSavedSettings;
    ImGui::Begin("##launcher", nullptr, flags);
    ImGui::PopStyleColor();
    follow_netplay_lobby(model);
    const float top = ImGui::GetCursorPosY();
    draw_header_title(model, theme);
    // The header buttons are placed beside the title by moving the same cursor, so its position
    // under the title is saved first. The rule then starts below the taller of the two, the
    // buttons ending 40 units under the top.
    const float below = ImGui::GetCursorPosY();
    draw_header_buttons(model, theme, top);
    ImGui::SetCursorPosY(std::max(below, top + 6 + header_button_height));
    draw_header_rule(theme);
    // Keeps 92 units for the footer: with 700 available the body gets 608. In a very low window
    // the body still gets 80 and the footer moves down past the edge.
    const float body_height = std::max(80.0f, ImGui::GetContentRegionAvail().y - 92);
    begin_transparent_child("body", ImVec2(ImGui::GetContentRegionAvail().x, body_height), 0);
    draw_page(model, theme, logical_width);
    ImGui::EndChild();
    ImGui::PopStyleColor();
    draw_launcher_footer(model, theme);
    // Dialogs are held back while a commit is active; a null commit counts as none running.
    if (!launcher_shell().commit || !launcher_shell().commit->active) draw_launcher_dialogs(model, theme);
    ImGui::End();
}
