/*
 * Draws the launcher's player cards and the pickers inside them, two of which the controller page
 * uses as well. The section chooses a player by tab and draws that player's card, whose combos
 * list the input sources and pak kinds. A choice goes straight to the model's setters; picking a
 * gamepad also runs the console's own profile step and then rewrites the binding labels, in that
 * order. Player indexes are 0-based here, with sources 0 for none, 1 for keyboard and 2 for
 * gamepad. Only the open tab is kept between frames.
 */
#include "launcher/bindings/binding_pages.h"
#include "launcher/bindings/binds_front.h"
#include "launcher/bindings/binds_paths.h"
#include "launcher/bindings/binds_theme.h"
#include "launcher/shell/gamepads.h"
#include "launcher/bindings/pad_assignment.h"
#include "launcher/bindings/snes_gamepad_map.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/player_input.h"
#include "launcher/model/players.h"
#include "launcher/netplay/netplay_records.h"
#include "launcher/shell/shell_state.h"
#include "launcher/widgets/shared_widgets.h"
#include "launcher/model/launcher_helpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The 0-based player whose card is shown; it is put back to 0 when the console has fewer ports
// than the tab needs.
int controller_section_tab = 0;

// For the sources without a device, none and keyboard, which is why the instance, label and GUID
// are passed empty. On psx the labels of all players are rewritten afterwards.
void set_source(LauncherModel* m, int p, int source) {
    launcher_model_set_player_source(m, p, source, 0, nullptr, nullptr);
    if (binds_console_is(m, "psx")) binds_refresh_all_labels(m);
}

bool slot_matches(const LauncherModel* m, int p, const PuiGamepadInfo& pad) {
    // The stored device is the instance id plus 1, which leaves 0 to mean that none is recorded: a
    // stored 4 matches instance 3. A recorded device decides alone, so two pads of one model with
    // equal GUIDs stay distinct; the GUID counts only without it.
    if (m->settings.gamepad_device[p] != 0) return m->settings.gamepad_device[p] == pad.instance_id + 1;
    return m->settings.gamepad_guid[p][0] && std::strcmp(m->settings.gamepad_guid[p], pad.guid) == 0;
}

// An empty name and the exact text "Gamepad" both become "Controller"; other names pass through
// unchanged.
const char* pad_label(const char* name) { return name[0] && std::strcmp(name, "Gamepad") != 0 ? name : "Controller"; }

void choose_pad(LauncherModel* m, int p, const PuiGamepadInfo& pad, const char* label) {
    // The source is stored first, because the profile calls below receive only the model and the
    // player and must find the new pad there.
    launcher_model_set_player_source(m, p, 2, pad.instance_id, label, pad.guid);
    // The snes call counts players from 1, while the psx call on the next line takes the 0-based
    // index.
    if (binds_console_is(m, "snes")) binds_apply_snes_controller_profile(m, p + 1);
    if (binds_console_is(m, "psx")) binds_load_psx_controller(m, p);
    // Comes last so that the labels are built from the bindings the profile steps leave behind.
    // The nes console skips this step.
    if (!binds_console_is(m, "nes")) binds_refresh_all_labels(m);
}

}  // namespace

void draw_input_source_items(LauncherModel* model, int player) {
    if (!model) return;
    LauncherModel* m = model;
    int p = std::clamp(player, 0, 7);
    // Read once before the entries are drawn, so the highlighting stays consistent within the
    // frame even when an entry is clicked.
    int source = m->settings.player_source[p];
    if (ImGui::Selectable("None", source == 0)) set_source(m, p, 0);
    // With mouse support the first player's keyboard entry splits in two. The setter takes no
    // player index, so the other players keep the single keyboard entry.
    if (p == 0 && m->mouse_supported) {
        if (ImGui::Selectable("Keyboard + Mouse", source == 1 && m->settings.keyboard_mouse))
            launcher_model_set_keyboard_mouse(m, 1);
        if (ImGui::Selectable("Keyboard", source == 1 && !m->settings.keyboard_mouse))
            launcher_model_set_keyboard_mouse(m, 0);
    } else if (ImGui::Selectable("Keyboard", source == 1)) {
        set_source(m, p, 1);
    }
    int count = 0;
    const PuiGamepadInfo* pads = pui_gamepads(&count);
    if (count == 0) {
        // A disabled entry, so the list explains itself but can't be chosen.
        ImGui::Selectable("(no gamepad connected)", false, ImGuiSelectableFlags_Disabled);
        return;
    }
    for (int j = 0; j < count; ++j) {
        // Labels can be equal, above all on nes, where they aren't numbered, so the list position
        // supplies the id.
        ImGui::PushID(j);
        bool nes = binds_console_is(m, "nes");
        char text[96];
        // Counts the pads before this one with the same GUID. Three pads of one model named
        // "Controller" are listed as "Controller", "Controller (2)" and "Controller (3)".
        int earlier = 0;
        for (int k = 0; k < j; ++k) earlier += std::strcmp(pads[k].guid, pads[j].guid) == 0;
        if (nes || earlier == 0)
            std::snprintf(text, sizeof text, "%s", nes ? pads[j].name : pad_label(pads[j].name));
        else
            std::snprintf(text, sizeof text, "%s (%d)", pad_label(pads[j].name), earlier + 1);
        // A pad held by another player is greyed out; the player's own pad stays selectable. The
        // nes console skips this check, so there one pad can be chosen for several players.
        bool in_use = false;
        for (int q = 0; !nes && q < launcher_model_port_count(m); ++q)
            in_use |= q != p && m->settings.player_source[q] == 2 && slot_matches(m, q, pads[j]);
        bool selected = source == 2 && slot_matches(m, p, pads[j]);
        // The name is passed without the number, which depends on the order of the list at the
        // moment.
        if (ImGui::Selectable(text, selected, in_use ? ImGuiSelectableFlags_Disabled : 0))
            choose_pad(m, p, pads[j], nes ? pads[j].name : pad_label(pads[j].name));
        ImGui::PopID();
    }
}

void draw_pak_kind_combo(LauncherModel* model, int player, float width) {
    if (!model) return;
    int kind = launcher_model_tpak_enabled(model, player);
    ImGui::PushID("pak");
    ImGui::SetNextItemWidth(width);
    if (ImGui::BeginCombo("##pakkind", kind == 1 ? "Transfer Pak" : "None")) {
        static constexpr const char* rows[2] = {"None", "Transfer Pak"};
        // The model offers only a toggle, so picking the row that is already current must do
        // nothing; otherwise it would switch the pak to the other kind.
        for (int row = 0; row < 2; ++row)
            if (ImGui::Selectable(rows[row], row == kind) && row != kind) launcher_model_toggle_tpak(model, player);
        ImGui::EndCombo();
    }
    ImGui::PopID();
}

// Answers the 1-based seat for the title of the first card. A pending match comes first, then the
// member whose name equals the local player's, and 1 when neither gives an answer. The function
// pointers of the service are optional and are tested before use.
int player_card_netplay_seat(const LauncherModel* model) {
    const NetplayServiceTable* s = model ? model->netplay_service : nullptr;
    if (!s || !s->user) return 1;
    if (s->get_pending_launch) {
        NetplayMatch match{};
        // Seats in the match are 0-based, so seat 2 is shown as 3; a negative seat falls through
        // to the search by name.
        if (s->get_pending_launch(s->user, &match) && match.active != 0 && match.seat >= 0) return match.seat + 1;
    }
    const char* local = model->settings.player_name;
    // Without a name in the settings, the service's default is used; if that is null or empty too,
    // there is nothing to search for.
    if (!local[0] && s->player_name_default) {
        const char* fallback = s->player_name_default(s->user);
        local = fallback ? fallback : "";
    }
    if (!local[0] || !s->member_count || !s->get_member) return 1;
    int count = s->member_count(s->user);
    for (int i = 0; i < count; ++i) {
        // Starts out zeroed, so a record whose name isn't filled in is skipped by the test for an
        // empty name.
        NetplayMember member{};
        // Compares at most 64 characters. A member without a seat is counted by list position:
        // index 1 with seat -1 gives 2.
        if (s->get_member(s->user, i, &member) && member.name[0] && std::strncmp(member.name, local, 64) == 0)
            return (member.seat >= 0 ? member.seat : i) + 1;
    }
    return 1;
}

namespace {

// The console's pad picture for the player's source and port type.
const PuiTexture& pad_picture(const LauncherModel* m, int player) {
    const LauncherShellTextures& t = launcher_shell().textures;
    const ConsoleProfile* profile = m->profile;
    // Without an analog picture in the profile there is just one pad image, whatever the source or
    // port type.
    if (!profile || !profile->pad_image_analog || !profile->pad_image_analog[0]) return t.pad;
    // A keyboard player gets the third picture when the profile has no controller types of its
    // own; otherwise port type 2 selects it.
    if (m->settings.player_source[player] == 1 && profile->controller_type_count <= 0) return t.pad_third;
    return m->settings.port_type[player] == 2 ? t.pad_third : t.pad_second;
}

void draw_pad_picture(const LauncherModel* m, int player) {
    const PuiTexture& picture = pad_picture(m, player);
    // Works out the width the picture will have in the 120 by 78 box, in order to centre it. A
    // picture of 100 by 156 is scaled by min(1.2, 0.5) and becomes 50 wide; a missing one counts
    // as the full 120. The box must match the one passed to draw_texture_fitted.
    float drawn = picture.id && picture.width > 0 && picture.height > 0
                      ? std::min(120.0f / picture.width, 78.0f / picture.height) * picture.width
                      : 120.0f;
    float indent = (ImGui::GetContentRegionAvail().x - drawn) / 2;
    // In a column narrower than the picture the indent is negative and is skipped, so the picture
    // starts at the left edge.
    if (indent > 0) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + indent);
    draw_texture_fitted(picture.id, picture.width, picture.height, 120, 78);
    ImGui::Dummy(ImVec2(0, 6));
}

void draw_port_type_buttons(LauncherModel* m, const LauncherTheme& theme, int player) {
    // Used when the profile brings no list. Id 2 is the value pad_picture tests for.
    static const ControllerType built_in[2] = {{1, "Analog", 0}, {2, "D-Pad", 0}};
    const ConsoleProfile* profile = m->profile;
    bool own_list = profile && profile->controller_types && profile->controller_type_count > 0;
    const ControllerType* types = own_list ? profile->controller_types : built_in;
    int count = own_list ? std::min(int(profile->controller_type_count), 8) : 2;
    // Shares the width after taking off the gaps of 4 between buttons: 304 for two types gives 150
    // each.
    float width = (ImGui::GetContentRegionAvail().x - (count - 1) * 4) / count;
    for (int i = 0; i < count; ++i) {
        ImGui::PushID(i);
        if (i) ImGui::SameLine(0, 4);
        bool current = m->settings.port_type[player] == types[i].type_id;
        // Only the built-in list refuses a choice: a keyboard player can't pick Analog. With the
        // profile's own list, all its types stay open.
        bool refused = !own_list && types[i].type_id == 1 && m->settings.player_source[player] == 1;
        ImVec4 rest = theme_colour(current ? theme.accent : theme.control_bg);
        ImVec4 hover = theme_colour(current ? theme.accent : refused ? theme.control_bg : theme.control_hover);
        ImVec4 active = theme_colour(current || !refused ? theme.accent : theme.control_bg);
        ImGui::PushStyleColor(ImGuiCol_Button, rest);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, hover);
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, active);
        ImGui::PushStyleColor(ImGuiCol_Text, theme_colour(current   ? theme.on_accent
                                                          : refused ? theme.text_dim
                                                                    : theme.text));
        ImGui::BeginDisabled(refused);
        if (ImGui::Button(launcher_text(types[i].name), ImVec2(width, 28)))
            launcher_model_set_port_type(m, player, types[i].type_id);
        ImGui::EndDisabled();
        // Must equal the number of colours pushed above, or the style leaks into the following
        // widgets.
        ImGui::PopStyleColor(4);
        ImGui::PopID();
    }
    ImGui::Dummy(ImVec2(0, 6));
}

// "connected" with a filled dot, or "not assigned" with an outlined one,
// centred in the half beside the Configure button.
void draw_card_status(const LauncherModel* m, const LauncherTheme& theme, int player, float button_width) {
    // Tells whether a source is chosen, the keyboard included; it doesn't look for the device
    // itself.
    bool assigned = m->settings.player_source[player] != 0;
    const char* text = launcher_text(assigned ? "connected" : "not assigned");
    float line = ImGui::GetTextLineHeight();
    ImVec2 at = ImGui::GetCursorPos();
    // The 18 is the dot's 10 plus the gap of 8 used below, and 32 is the height of the Configure
    // button. With a width of 150 and text 62 wide, the pair starts 35 from the left.
    ImGui::SetCursorPos(ImVec2(at.x + (button_width - (18 + ImGui::CalcTextSize(text).x)) / 2,
                               at.y + (32 - line) / 2));
    ImVec2 screen = ImGui::GetCursorScreenPos();
    ImVec2 centre(screen.x + 5, screen.y + line / 2);
    ImU32 ink = ImGui::GetColorU32(theme_colour(assigned ? theme.ok : theme.text_dim));
    if (assigned)
        ImGui::GetWindowDrawList()->AddCircleFilled(centre, 5, ink);
    else
        ImGui::GetWindowDrawList()->AddCircle(centre, 5, ink, 0, 1.5f);
    // Reserves the dot's space, because drawing through the draw list doesn't move the cursor.
    ImGui::Dummy(ImVec2(10, line));
    ImGui::SameLine(0, 8);
    ImGui::TextColored(theme_colour(assigned ? theme.ok : theme.text_dim), "%s", text);
}

}  // namespace

void draw_player_card(LauncherModel* model, const LauncherTheme& theme, int player, float width) {
    if (!model) return;
    player = std::clamp(player, 0, 7);
    char id[16], title[96];
    std::snprintf(id, sizeof id, "player%d", player);
    // In netplay the first card shows the seat in the match, so the local player in seat 3 reads
    // "PLAYER 3 / NETPLAY".
    if (player == 0 && model->netplay_mode_active)
        std::snprintf(title, sizeof title, "%s %d / %s", launcher_text("PLAYER"), player_card_netplay_seat(model),
                      launcher_text("NETPLAY"));
    else
        std::snprintf(title, sizeof title, "%s %d", launcher_text("PLAYER"), player + 1);
    if (ImGui::BeginChild(id, ImVec2(width, 0), ImGuiChildFlags_Border | ImGuiChildFlags_AutoResizeY)) {
        ImGui::PushID(player);
        draw_section_title(title);
        draw_pad_picture(model, player);
        if (model->port_types_offered && model->analog_pads_allowed) draw_port_type_buttons(model, theme, player);
        ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
        if (ImGui::BeginCombo("##src", launcher_text(launcher_model_get_player_source_label(model, player)))) {
            draw_input_source_items(model, player);
            ImGui::EndCombo();
        }
        ImGui::Dummy(ImVec2(0, 4));
        // The 8 is the gap that SameLine puts between the button and the status, so both halves
        // fit on one line.
        float half = (ImGui::GetContentRegionAvail().x - 8) / 2;
        if (ImGui::Button(launcher_text("Configure"), ImVec2(half, 32)))
            launcher_model_open_controller_page(model, player);
        ImGui::SameLine(0, 8);
        draw_card_status(model, theme, player, half);
        if (player < launcher_model_pak_port_count(model)) {
            ImGui::Dummy(ImVec2(0, 6));
            draw_pak_kind_combo(model, player, ImGui::GetContentRegionAvail().x);
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
}

void draw_controller_section(LauncherModel* model, const LauncherTheme& theme) {
    if (!model || model->tpak_section_offered) return;
    // At least one card is shown even if the model reports no ports.
    int n = std::clamp(launcher_model_port_count(model), 1, 8);
    if (controller_section_tab >= n) controller_section_tab = 0;
    // Taken before the tabs are drawn, so a click changes the card on the next frame and the
    // highlighted tab matches the card in this one.
    int shown = controller_section_tab;
    if (n > 1) {
        // Tabs share the width but stop at 120: four tabs in 412 are 100 wide, two are 120.
        float tab = std::min((ImGui::GetContentRegionAvail().x - (n - 1) * 4) / n, 120.0f);
        for (int i = 0; i < n; ++i) {
            if (i) ImGui::SameLine(0, 4);
            char label[48];
            // ImGui takes the id only from the part after the three hash signs, so it doesn't
            // depend on the visible text.
            std::snprintf(label, sizeof label, "PLAYER %d###ptab%d", i + 1, i);
            bool selected = i == shown;
            ImGui::PushStyleColor(ImGuiCol_Button, theme_colour(selected ? theme.accent : theme.control_bg));
            ImGui::PushStyleColor(ImGuiCol_Text, theme_colour(selected                                ? theme.on_accent
                                                              : model->settings.player_source[i] != 0 ? theme.text
                                                                                                      : theme.text_dim));
            if (ImGui::Button(label, ImVec2(tab, 30))) controller_section_tab = i;
            ImGui::PopStyleColor(2);
        }
        ImGui::Dummy(ImVec2(0, theme.space[1]));
    }
    // Stays pushed while the card opens its own child window, so both are drawn without a
    // background fill.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    if (ImGui::BeginChild("pc", ImVec2(0, 0), ImGuiChildFlags_AutoResizeY))
        draw_player_card(model, theme, shown, ImGui::GetContentRegionAvail().x);
    ImGui::EndChild();
    ImGui::PopStyleColor();
}
