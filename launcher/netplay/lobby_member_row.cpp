/*
 * Draws one row of a lobby seat table and turns clicks and drags on it into service calls.
 * draw_lobby_member_row lays the row out over six columns, on top of a full-width drop area that
 * lets a row dragged from elsewhere land on it. Status text and colour come from
 * lobby_member_status, which looks at the group alone; the helpers add the tooltip, the P2 card
 * switch and the kick cell. No state is kept between frames: the row shows what the group and the
 * service say now, and a click only asks the service for a change.
 */
#include "launcher/netplay/emoji_glyph_registry.h"
#include "launcher/netplay/lobby_room_page.h"
#include "launcher/netplay/netplay_social.h"
#include "launcher/netplay/netplay_widgets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Used for the row, its drop area, the drag handle and the centring of text. The top offset of 4
// in kick_cell belongs to it: a 34 px button in a 42 px row leaves (42 - 34) / 2 = 4, so change
// the two together.
constexpr float row_height = 42.0f;

ImVec4 status_colour(const LauncherTheme& theme, MemberStatusColour colour) {
    switch (colour) {
    case MemberStatusColour::ok: return theme_ok(theme);
    case MemberStatusColour::warning: return theme_warning(theme);
    default: return theme_dim(theme);
    }
}

// The first case that holds wins, and no tooltip appears when none does. A mod or file problem
// suppresses the "has not selected" text, so a guest who is not ready but lacks only files gets
// the list of files. A guest who lacks mods falls through to the BIOS line, if their BIOS is
// known.
void status_tooltip(const LauncherModel* model, const LobbySeatGroup& group, const NetplayMember& member) {
    const bool mod_issue = member.mods_known && (member.missing_mods > 0 || member.missing_files > 0);
    if (group.spectators)
        ImGui::SetTooltip("Runs the match in sync. Its controllers do not reach the game.");
    else if (!member.is_host && !member.ready && !mod_issue)
        ImGui::SetTooltip("Has not selected their copy of the game yet.");
    else if (!member.is_host && member.mods_known && member.missing_mods == 0 && member.missing_files > 0)
        ImGui::SetTooltip("Has to select: %s", describe_needed_files(model, member.files_plan).c_str());
    else if (member.bios_known)
        ImGui::SetTooltip("BIOS: %s%s", member.uses_openbios ? "OpenBIOS" : "SCPH-1001",
                          member.has_scph_dump ? "" : " (no SCPH dump)");
}

// Positions are fractions of the size, so the glyph follows its button: at 26 x 18 the upper block
// runs from y 4.32 to 9 and the lower one from 14.04 to 16.5. The lower block ends 1.5 px above
// the bottom, the thickness of the outline.
void draw_card_glyph(ImDrawList* draw, ImVec2 min, ImVec2 size, ImU32 colour) {
    const float w = size.x, h = size.y;
    draw->AddRect(min, ImVec2(min.x + w, min.y + h), colour, 0.18f * h, 0, 1.5f);
    draw->AddRectFilled(ImVec2(min.x + 0.16f * w, min.y + 0.24f * h), ImVec2(min.x + w - 0.16f * w, min.y + 0.5f * h),
                        colour, 0.09f * h);
    draw->AddRectFilled(ImVec2(min.x + 0.16f * w, min.y + h - 0.22f * h), ImVec2(min.x + 0.58f * w, min.y + h - 1.5f),
                        colour);
}

// The P2 memory-card switch on the row of seat 1 (PlayStation profile).
void memcard_switch(LauncherModel* model, const LauncherTheme& theme, const NetplayServiceTable* service,
                    const NetplayMember& member, bool local_is_host) {
    // A service without this callback has no way to forbid cards, so they count as allowed.
    const bool allowed = !service->guest_cards_allowed || service->guest_cards_allowed(service->user) != 0;
    const bool has_card = member.can_bring_card && member.has_card;
    const bool in_use = has_card && allowed && member.card_offered;
    // The owner can click whenever they have a card. The host can click to forbid a card in use or
    // to lift that ban. A card that is allowed but not offered gives the host nothing to switch,
    // because only its owner can offer it.
    const bool clickable = (member.is_local && has_card) ||
                           (local_is_host && (!allowed || (has_card && member.card_offered)));
    ImGui::SameLine(0, 10);
    // Moves the 18 px button by half its difference from the text line, so both share one centre:
    // with a 14 px line that is (14 - 18) / 2 = -2, two pixels up.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (ImGui::GetTextLineHeight() - 18) / 2);
    const bool clicked = ImGui::InvisibleButton("##p2_memcard", ImVec2(26, 18));
    const bool hovered = ImGui::IsItemHovered();
    if (hovered && clickable)
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 size = ImGui::GetItemRectSize();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The border colour stays when there is no card to speak of. A card in use gets the accent
    // colour and a translucent fill; one that is merely present, or held back by the host, is dim
    // and lights up under the mouse only if a click would do something.
    ImVec4 colour = theme_border(theme);
    if (in_use) {
        colour = theme_accent(theme);
        ImVec4 fill = colour;
        fill.w *= hovered ? 0.55f : 0.35f;
        draw->AddRectFilled(min, ImVec2(min.x + size.x, min.y + size.y), ImGui::GetColorU32(fill), 0.18f * size.y);
    } else if (has_card || (!allowed && member.can_bring_card)) {
        colour = hovered && clickable ? theme_text(theme) : theme_dim(theme);
    }
    draw_card_glyph(draw, min, size, ImGui::GetColorU32(colour));
    // The owner's click flips the offer and reports again whether a card is there. For the host
    // in_use alone settles the new permission: clickable lets through either a card in use, which
    // sends 0, or a ban, which sends 1.
    if (clicked && clickable) {
        if (member.is_local && service->set_memcard_offer)
            service->set_memcard_offer(service->user, local_memcard_offer_state(model) == 1 ? 1 : 0,
                                       member.card_offered ? 0 : 1);
        else if (local_is_host && service->set_guest_cards_allowed)
            service->set_guest_cards_allowed(service->user, in_use ? 0 : 1);
    }
    if (!hovered)
        return;
    // The order picks the reason that counts. A launcher that cannot bring a card is named before
    // the host's ban, and the ban before a missing offer, since offering changes nothing while the
    // ban lasts.
    if (in_use)
        ImGui::SetTooltip("P2's memory card is in: %s brings their slot-1 card and it becomes\nslot 2 for everyone "
                          "this match. The host's slot-2 card is not used.%s",
                          member.name, clickable ? "\nClick to turn it off." : "");
    else if (!member.can_bring_card)
        ImGui::SetTooltip("%s's launcher cannot bring a memory card (older build).", member.name);
    else if (!allowed)
        ImGui::SetTooltip("Guest memory cards are turned off by the host \xE2\x80\x94 the match uses the\nhost's slot "
                          "choices only.%s",
                          local_is_host ? "\nClick to allow P2's card." : "");
    else if (has_card && member.is_local)
        ImGui::SetTooltip("Bring your memory card: your slot-1 card becomes slot 2 for\neveryone this match (needed "
                          "where each player duels from their own card,\nsuch as a collectible card game). Click to "
                          "turn it on.");
    else if (has_card)
        ImGui::SetTooltip("%s has a memory card but has not offered it. Only %s can turn\nthat on.", member.name,
                          member.name);
    else if (member.is_local)
        ImGui::SetTooltip("No memory card enabled in your slot 1. Enable one on the\ndashboard to bring it to the "
                          "match.");
    else
        ImGui::SetTooltip("%s has no slot-1 memory card to bring.", member.name);
}

// Takes the same 34 px square whether it can be clicked or not, as a button or as a Dummy with a
// drawn frame. The glyph is then painted from that item's rectangle, so it sits at the same spot
// in both cases.
void kick_cell(const LauncherTheme& theme, const NetplayServiceTable* service, const LobbySeatGroup& group,
               int place, bool local_is_host, float row_top) {
    const bool occupied = group.occupied[place];
    const NetplayMember& member = group.members[place];
    const int seat = group.first_seat + place;
    // The service is given the room-wide seat, not the place in the table: if a group starts at
    // seat 4, its place 1 kicks seat 5.
    const bool enabled = occupied && local_is_host && !member.is_host && service->kick;
    const float cell = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (cell - 34) / 2));
    ImGui::SetCursorPosY(row_top + 4);
    const char* boot = "\xF0\x9F\xA5\xBE";
    char glyph[16];
    filter_display_text(boot, glyph, sizeof glyph);
    if (enabled) {
        if (ImGui::Button("##kick", ImVec2(34, 34)))
            service->kick(service->user, seat);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Kick player");
    } else {
        ImGui::Dummy(ImVec2(34, 34));
        ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                            ImGui::GetColorU32(theme_border(theme)), ImGui::GetStyle().FrameRounding,
                                            0, 1.0f);
        // With the other causes tested first, the last text is left for a service that has no kick
        // callback.
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", !local_is_host ? "Only the host can kick"
                                    : !occupied    ? (group.spectators ? "Open seat" : "Open slot")
                                    : member.is_host ? "Cannot kick the host"
                                                     : "Kick unavailable");
    }
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 glyph_size = ImGui::CalcTextSize(glyph);
    ImGui::GetWindowDrawList()->AddText(ImVec2(min.x + (34 - glyph_size.x) / 2, min.y + (34 - glyph_size.y) / 2),
                                        ImGui::GetColorU32(enabled ? ImGuiCol_Text : ImGuiCol_TextDisabled), glyph);
}

}  // namespace

// The first match wins, so the order is the rule. The host reads "Host" even at the spectator
// table, and spectators are not judged on mods, files or readiness. Missing mods come before
// missing files: a guest lacking 1 mod and 2 files shows "Needs mods". While mods_known is false
// the counts are ignored and only ready decides.
MemberStatus lobby_member_status(const LobbySeatGroup& group, int place) {
    const NetplayMember& member = group.members[place];
    if (!group.occupied[place])
        return {"Waiting", MemberStatusColour::dim};
    if (member.is_host)
        return {"Host", MemberStatusColour::ok};
    if (group.spectators)
        return {"Watching", MemberStatusColour::dim};
    if (member.mods_known && member.missing_mods > 0)
        return {"Needs mods", MemberStatusColour::warning};
    if (member.mods_known && member.missing_files > 0)
        return {"Needs files", MemberStatusColour::warning};
    if (!member.ready)
        return {"Not ready", MemberStatusColour::warning};
    return {"Connected", MemberStatusColour::ok};
}

// Must be called inside a table with six columns. A place outside the group's rows is dropped
// before PushID, which keeps the id stack balanced. The groups array is only handed on to
// lobby_member_drop, which gets the dragged seat as a bare number.
void draw_lobby_member_row(LauncherModel* model, const LauncherTheme& theme, const NetplayServiceTable* service,
                           const LobbySeatGroup& group, int place, const LobbySeatGroup* groups,
                           float text_line_height, int group_count, bool local_is_host) {
    if (!service || place < 0 || place >= group.rows)
        return;
    const int seat = group.first_seat + place;
    const NetplayMember& member = group.members[place];
    const bool occupied = group.occupied[place];
    // Labels such as ##kick repeat from row to row; the seat number keeps their ids apart.
    ImGui::PushID(seat);
    ImGui::TableNextRow(0, row_height);

    ImGui::TableSetColumnIndex(0);
    const ImVec2 row_start = ImGui::GetCursorPos();
    // Serves as the drop target for the whole row, so it has to come first. AllowOverlap lets the
    // handle, card switch and kick button placed over it still receive the mouse.
    ImGui::Selectable("##member_row_drop", false,
                      ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowOverlap, ImVec2(0, row_height));
    if (ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(lobby_seat_payload_type);
            payload && payload->DataSize == static_cast<int>(sizeof(int))) {
            // The payload is a room-wide seat number. It is copied out with memcpy because Data is
            // an untyped pointer, and the size check before it makes sure a whole int is there to
            // copy.
            int dragged;
            std::memcpy(&dragged, payload->Data, sizeof dragged);
            lobby_member_drop(model, service, group, place, groups, group_count, dragged, local_is_host);
        }
        ImGui::EndDragDropTarget();
    }
    // Goes back to the row's start so that the handle lies over the left end of the selectable
    // instead of below it.
    ImGui::SetCursorPos(row_start);
    ImGui::InvisibleButton("##member_drag_handle", ImVec2(28, row_height));
    const bool draggable = lobby_row_draggable(service, group, place, local_is_host);
    {
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 centre(min.x + 14, min.y + row_height / 2);
        const ImU32 grip = ImGui::GetColorU32(draggable ? theme_dim(theme) : theme_border(theme));
        for (float offset : {-4.0f, 0.0f, 4.0f})
            ImGui::GetWindowDrawList()->AddLine(ImVec2(centre.x - 7, centre.y + offset),
                                                ImVec2(centre.x + 7, centre.y + offset), grip, 1.5f);
    }
    // Hover and drag source both refer to the last item, which is still the handle, since drawing
    // the grip lines adds no item. A drag therefore starts only there. ImGui copies the payload,
    // so pointing it at a local variable is fine; the group is the preview that follows the mouse.
    if (draggable) {
        if (ImGui::IsItemHovered())
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceAllowNullID)) {
            ImGui::SetDragDropPayload(lobby_seat_payload_type, &seat, sizeof seat);
            ImGui::BeginGroup();
            ImGui::TextColored(theme_ok(theme), "%s%d", group.prefix, place + 1);
            ImGui::SameLine(0, 28);
            ImGui::TextColored(theme_ok(theme), "%s", member.name);
            ImGui::SameLine(0, 28);
            ImGui::TextColored(theme_ok(theme), "%s",
                               member.is_host ? "Host" : group.spectators ? "Watching" : "Connected");
            ImGui::EndGroup();
            ImGui::EndDragDropSource();
        }
    }

    // Centres one line of text in the row: a 16 px line starts (42 - 16) / 2 = 13 px down.
    const float text_offset = (row_height - text_line_height) / 2;
    ImGui::TableSetColumnIndex(1);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + text_offset);
    ImGui::Text("%s%d", group.prefix, place + 1);

    ImGui::TableSetColumnIndex(2);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + text_offset);
    if (!occupied) {
        ImGui::TextColored(theme_dim(theme), "%s", group.spectators ? "Open seat" : "Open slot");
    } else {
        draw_country_flag(theme, member.country);
        char name[96];
        filter_display_text(member.name, name, sizeof name);
        ImGui::TextUnformatted(name);
        if (!member.is_local)
            draw_player_menu(model, theme, member.account_id, member.name, nullptr);
        // The switch belongs to P2, who sits in seat 1 counted from 0. An offer state of -1 on
        // this machine hides it, whoever holds that seat.
        if (!group.spectators && seat == 1 && service->set_memcard_offer && local_memcard_offer_state(model) != -1)
            memcard_switch(model, theme, service, member, local_is_host);
    }

    ImGui::TableSetColumnIndex(3);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + text_offset);
    const MemberStatus status = lobby_member_status(group, place);
    ImGui::TextColored(status_colour(theme, status.colour), "%s", status.text);
    if (occupied && ImGui::IsItemHovered())
        status_tooltip(model, group, member);

    ImGui::TableSetColumnIndex(4);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + text_offset);
    // A negative latency means none is known. That case, the local player's own row and an empty
    // seat show a dash.
    if (occupied && !member.is_local && member.latency_ms >= 0)
        ImGui::Text("%d ms", member.latency_ms);
    else
        ImGui::TextColored(theme_dim(theme), "\xE2\x80\x94");

    ImGui::TableSetColumnIndex(5);
    kick_cell(theme, service, group, place, local_is_host, row_start.y);
    ImGui::PopID();
}
