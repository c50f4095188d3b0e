// The lobby room (launcher page 7): the seat tables, the room chat, the
// "Lobby Settings" window, seat-swap requests and the "Game ROM needed"
// prompt; each seat row; and the footer under the room.
#pragma once

#include "launcher/netplay/lobby_seats.h"
#include "ui_kit/launcher_theme.h"

void draw_lobby_room_page(LauncherModel* model, const LauncherTheme& theme);
void draw_lobby_member_row(LauncherModel* model, const LauncherTheme& theme, const NetplayServiceTable* service,
                           const LobbySeatGroup& group, int place, const LobbySeatGroup* groups,
                           float text_line_height, int group_count, bool local_is_host);
void draw_lobby_footer(LauncherModel* model, const LauncherTheme& theme, float x, float y, float width);

// The status column of a member row: its text and colour role.
enum class MemberStatusColour { dim, ok, warning };
struct MemberStatus {
    const char* text;
    MemberStatusColour colour;
};
MemberStatus lobby_member_status(const LobbySeatGroup& group, int place);
