// The netplay and memory-card pages drawn in a window-less ImGui context,
// without a service (this program) and with the fake services: nothing
// crashes, and the texts the pages promise are there.
#include "fake_card_service.h"
#include "imgui_frame.h"
#include "netplay_fixture.h"

#include "launcher/netplay/emoji_glyph_registry.h"
#include "launcher/netplay/netplay_mode_page.h"
#include "launcher/netplay/netplay_widgets.h"

#include <cstring>

namespace {

class NetplayPagesDraw : public NetplayFixture {
protected:
    ImGuiHarness ui;
};

TEST_F(NetplayPagesDraw, ModePageWithoutAService) {
    // The page must still name both modes, but say nothing about a sign-in state, since there is
    // no service to ask.
    without_service();
    std::string log = ui.frames(2, [&] { draw_netplay_mode_page(model, ui.theme()); });
    expect_texts(log, {"NETPLAY", "LAN / Direct IP", "Online Netplay", "Online play is not available in this build."},
                 {"Signed in", "Not signed in"});
}

TEST_F(NetplayPagesDraw, ModePageWithASignedInService) {
    // A sign_in of 2 means signed in; 0, used in the lobby list test, means not signed in.
    fake.sign_in = 2;
    fake.account_name = "Ann";
    std::string log = ui.frames(2, [&] { draw_netplay_mode_page(model, ui.theme()); });
    expect_texts(log, {"Find players on the lobby server.", "Signed in as", "Ann"});
    // Drawing the page is also what polls the service, so a page that stops polling would show a
    // stale sign-in state.
    EXPECT_TRUE(fake_called(fake, "poll"));
}

}  // namespace

#include "launcher/netplay/card_manager_view.h"
#include "launcher/netplay/lobby_list_page.h"
#include "launcher/netplay/lobby_match_start.h"
#include "launcher/netplay/lobby_room_page.h"
#include "launcher/netplay/netplay_social.h"

#include <imgui.h>

#include <array>

namespace {

// Every page and dialog of the netplay subsystem with no service at all.
TEST_F(NetplayPagesDraw, EveryPageWithoutAServiceDrawsItsUnavailableState) {
    without_service();
    // Both dialog flags are raised on purpose: the automatch dialog must stay away for want of a
    // service, not because nobody opened it.
    state->host_dialog_open = 1;
    state->automatch_open = 1;
    // Set so the last check can tell whether drawing moved the launcher elsewhere. The list and
    // room pages can switch pages on their own, and must not do so here.
    model->page = launcher_page_netplay;
    std::string log = ui.frames(2, [&] {
        draw_lobby_list_page(model, ui.theme());
        draw_host_lobby_modal(model, ui.theme());
        draw_automatch_modal(model, ui.theme());
        draw_lobby_room_page(model, ui.theme());
        draw_lobby_footer(model, ui.theme(), 0, 700, 1200);
        draw_report_message_modal(model, ui.theme());
        draw_player_name_modal(model, ui.theme());
        draw_save_section(model, ui.theme());
    });
    // The list, the room, the footer and the automatch draw nothing; the
    // save section shows its box without the manager button.
    EXPECT_FALSE(has_text(log, "LOBBIES"));
    EXPECT_FALSE(has_text(log, "PLAYERS"));
    EXPECT_FALSE(has_text(log, "Leave Lobby"));
    EXPECT_FALSE(has_text(log, "Automatch"));
    EXPECT_FALSE(has_text(log, "Open Memory Card Manager"));
    EXPECT_TRUE(has_text(log, "SAVES"));
    EXPECT_EQ(model->page, launcher_page_netplay);
}

TEST_F(NetplayPagesDraw, LobbyListWithLobbiesPlayersAndChat) {
    // Online mode is what brings the player panel and the server chat, and makes the page ask for
    // list scope 2.
    state->mode = netplay_mode_online;
    fake.sign_in = 2;
    fake.connected = 1;
    std::snprintf(model->settings.player_name, sizeof model->settings.player_name, "Ann");
    // The numbers are players and capacity, so these show as "1/2" and "2/4"; the trailing 1 locks
    // the second lobby. Its empty name must fall back to "Unnamed lobby", and kind 1 adds
    // "[Tandem]" before "[locked]".
    fake.lobbies = {fake_lobby("k1", "Friday league", 1, 2), fake_lobby("k2", "", 2, 4, 1)};
    fake.lobbies[1].kind = 1;
    fake.lobbies[0].latency_ms = 40;
    NetplayOnlinePlayer me{}, other{};
    std::snprintf(me.name, sizeof me.name, "Ann");
    // The local player is marked by this flag, which gives the "(you)".
    me.is_local = 1;
    std::snprintf(other.name, sizeof other.name, "Bob");
    // The code is stored in lower case and shown as "[SE]", the text form used when no flag glyph
    // can be drawn.
    std::snprintf(other.country, sizeof other.country, "se");
    other.in_lobby = 1;
    other.hosting = 1;
    fake.online = {me, other};
    fake.server_chat = {fake_chat_line("Bob", "anyone up for a match?", 1)};
    std::string log = ui.frames(2, [&] { draw_lobby_list_page(model, ui.theme()); });
    expect_texts(log, {"LOBBIES", "Friday league", "1/2", "40 ms", "Unnamed lobby  [Tandem] [locked]", "2/4",
                             "PLAYERS ONLINE", "(you)", "Bob", "[SE]", "Hosting", "SERVER CHAT",
                             "anyone up for a match?"});
    EXPECT_TRUE(fake_called(fake, "set_list_scope(2)"));

    // Online without a sign-in: the page switches to the sign-in page.
    fake.sign_in = 0;
    ui.frames(1, [&] { draw_lobby_list_page(model, ui.theme()); });
    EXPECT_EQ(model->page, launcher_page_sign_in);
}

TEST_F(NetplayPagesDraw, LanListHasNoSidePanelOrChat) {
    state->mode = netplay_mode_lan;
    fake.connected = 1;
    NetplayOnlinePlayer other{};
    std::snprintf(other.name, sizeof other.name, "Bob");
    // A player and a chat line are supplied although LAN mode shows neither, so their absence
    // proves that the page hides them and not that there was nothing to draw.
    fake.online = {other};
    fake.server_chat = {fake_chat_line("Bob", "hello", 1)};
    std::string log = ui.frames(2, [&] { draw_lobby_list_page(model, ui.theme()); });
    EXPECT_TRUE(has_text(log, "No lobbies yet - host one."));
    EXPECT_FALSE(has_text(log, "PLAYERS ONLINE"));
    EXPECT_FALSE(has_text(log, "SERVER CHAT"));
    EXPECT_TRUE(state->name_modal_open);  // no name yet: asked once
}

TEST_F(NetplayPagesDraw, HostLobbyDialog) {
    std::snprintf(model->settings.player_name, sizeof model->settings.player_name, "Ann");
    fake.host_addresses = {fake_member(0, "x").seat == 0 ? NetplayHostAddress{"10.0.0.2", "Wi-Fi"}
                                                         : NetplayHostAddress{}};
    state->mode = netplay_mode_lan;
    // Opened after the mode is set, since the room limit and the address fields it offers belong
    // to LAN play.
    open_host_lobby_dialog(model);
    std::string log = ui.frames(2, [&] { draw_host_lobby_modal(model, ui.theme()); });
    expect_texts(log, {"Lobby name", "Max Players", "(LAN / Direct IP rooms are 2-player)",
                             "Host online for up to 4 players.", "Advertised IP Address", "Port",
                             "Password (optional)", "Create Lobby"});
    // The limit is read while drawing, so the open dialog changes its note in the next frame
    // without being opened again.
    fake.player_limit_online = 2;
    log = ui.frames(1, [&] { draw_host_lobby_modal(model, ui.theme()); });
    EXPECT_TRUE(has_text(log, "(this game is 2-player)"));
}

TEST_F(NetplayPagesDraw, LobbyRoomWithMembersChatAndFooter) {
    // Three members in four seats give "3 / 4 seated", and the seat left over is drawn as P4 with
    // "Open slot".
    fake.room_capacity_answer = 4;
    fake.is_host_answer = 1;
    // The one member who is not ready, so that "Not ready" can appear beside the ready players.
    NetplayMember unready = fake_member(2, "Cy", 130);
    unready.ready = 0;
    fake.members = {fake_member(0, "Ann", 500, true, true), fake_member(1, "Bob", 30), unready};
    fake.room_chat = {fake_chat_line("Bob", "ready when you are", 1), fake_chat_line("Ann", "one sec", 2, true)};
    std::string log = ui.frames(2, [&] {
        draw_lobby_room_page(model, ui.theme());
        draw_lobby_footer(model, ui.theme(), 0, 700, 1200);
    });
    expect_texts(log, {"PLAYERS", "  3 / 4 seated", "P1", "P2", "P3", "P4", "Ann", "Bob", "Host", "Connected",
                             "Not ready", "Open slot", "Waiting", "30 ms", "CHAT", "ready when you are", "one sec",
                             "Drag a row to move a player to another seat.", "Leave Lobby", "Settings", "PLAY"});
    // The room tells the service whether this player has a playable game; SetUp made such a
    // selection, hence the 1.
    EXPECT_TRUE(fake_called(fake, "set_can_play(1)"));

    // A guest who cannot play sees the select button and the prompt.
    fake.is_host_answer = 0;
    can_play(false);
    log = ui.frames(2, [&] {
        draw_lobby_room_page(model, ui.theme());
        draw_lobby_footer(model, ui.theme(), 0, 700, 1200);
    });
    EXPECT_TRUE(has_text(log, "Room Info"));
    EXPECT_TRUE(has_text(log, "Select ROM"));
    EXPECT_TRUE(has_text(log, "Every player runs the match from their own copy of this game."));
    EXPECT_FALSE(has_text(log, "PLAY##"));

    // Out of the room: the page only says it is leaving.
    fake.in_lobby_answer = 0;
    log = ui.frames(1, [&] { draw_lobby_room_page(model, ui.theme()); });
    EXPECT_TRUE(has_text(log, "Leaving lobby"));
}

TEST_F(NetplayPagesDraw, LobbySettingsWindowClampsTheHostsEdits) {
    fake.is_host_answer = 1;
    // Delay has a lower limit of 2 and prediction an upper limit of 16. Both answers lie outside,
    // so the state can hold the expected values only if the window loaded and clamped them.
    fake.input_delay_answer = 1;  // raised to 2
    fake.input_prediction_answer = 40;  // lowered to 16
    state->lobby_settings_open = 1;
    // This flag lives outside the model and may still be set by an earlier test. While it is set
    // the host's values count as loaded, so it is lowered here to make the window read them from
    // the service.
    lobby_room_flags().host_settings_loaded = false;
    std::string log = ui.frames(2, [&] { draw_lobby_room_page(model, ui.theme()); });
    EXPECT_TRUE(has_text(log, "ROOM"));
    EXPECT_TRUE(has_text(log, "MATCH SETTINGS"));
    EXPECT_TRUE(has_text(log, "Lobby Server"));
    EXPECT_EQ(state->input_delay, 2);
    EXPECT_EQ(state->input_prediction, 16);
    EXPECT_TRUE(lobby_room_flags().host_settings_loaded);
}

TEST_F(NetplayPagesDraw, AutomatchAndMatchFound) {
    NetplayQueueInfo queue{};
    std::snprintf(queue.id, sizeof queue.id, "ranked");
    std::snprintf(queue.description, sizeof queue.description, "Three periods");
    // A single queue is offered; its id and its description both have to appear in the picker.
    fake.queues = {queue};
    state->automatch_open = 1;
    std::string log = ui.frames(2, [&] { draw_automatch_modal(model, ui.theme()); });
    EXPECT_TRUE(has_text(log, "Pick a queue."));
    EXPECT_TRUE(has_text(log, "ranked"));
    EXPECT_TRUE(has_text(log, "Three periods"));

    // The picker is closed, so what is drawn next comes from the match offer alone: match state 2
    // brings up the dialog without any flag set by the player.
    state->automatch_open = 0;
    fake.match_state_answer = 2;
    std::snprintf(fake.offer.opponent_name, sizeof fake.offer.opponent_name, "Dee");
    fake.offer.seconds_left = 5;
    // A negative latency means that none was measured and is shown as "unknown", not as a number.
    fake.offer.latency_ms = -1;
    log = ui.frames(2, [&] { draw_automatch_modal(model, ui.theme()); });
    expect_texts(log, {"Dee", "Estimated latency: unknown", "Auto-declines in 5s", "Accept", "Decline"});
    // When the offer is gone, the next draw must lower match_found_opened, or a later offer would
    // be taken for one already shown.
    fake.match_state_answer = 0;
    ui.frames(1, [&] { draw_automatch_modal(model, ui.theme()); });
    EXPECT_FALSE(state->match_found_opened);
}

TEST_F(NetplayPagesDraw, ReportModalClampsTheReason) {
    state->report_open = 1;
    // An index below the list of reasons goes back to the first one.
    state->report_reason = -3;
    std::snprintf(state->report_message_id, sizeof state->report_message_id, "m1");
    std::snprintf(state->report_name, sizeof state->report_name, "Bob");
    std::string log = ui.frames(2, [&] { draw_report_message_modal(model, ui.theme()); });
    EXPECT_TRUE(has_text(log, "Harassment"));
    EXPECT_EQ(state->report_reason, 0);
    // Too high an index also goes to 0 and not to the last reason, so a bad value never selects a
    // reason far down the list.
    state->report_reason = 9;
    log = ui.frames(1, [&] { draw_report_message_modal(model, ui.theme()); });
    EXPECT_EQ(state->report_reason, 0);
}

TEST(ChatInput, SendRule) {
    struct Case {
        const char* edit;
        const char* sent;
        const char* left;
    } cases[] = {{"   ", "", ""}, {"  hi there  ", "hi there", "  hi there"}, {"gg", "gg", "gg"}};
    for (const Case& c : cases) {
        char edit[256];
        std::snprintf(edit, sizeof edit, "%s", c.edit);
        EXPECT_EQ(chat_take_message(edit), c.sent);
        EXPECT_STREQ(edit, c.left);
    }
}

// Adds the fake card service to the page fixture. The card manager keeps its state outside the
// model, so it is reset both before and after each test; otherwise an open manager or a dirty
// draft would carry over to the next one.
class CardManagerDraw : public NetplayPagesDraw {
protected:
    FakeCardService cards;
    void SetUp() override {
        // The base set-up goes first because it installs the netplay fake and gives the model its
        // defaults.
        NetplayPagesDraw::SetUp();
        card_manager_ui::reset();
        fake_card_install(cards);
    }
    void TearDown() override { card_manager_ui::reset(); }
};

TEST_F(CardManagerDraw, SaveSectionOpensTheManagerAndPanesShowTheCards) {
    model->card_service = &cards.table;
    std::snprintf(model->settings.memcard_path[0], sizeof model->settings.memcard_path[0], "/cards/one.mcd");
    std::snprintf(model->settings.memcard_path[1], sizeof model->settings.memcard_path[1], "/cards/bad.mcd");
    fake_card_fill(cards, 0, {"ICEBRAND LEAGUE", "PRACTICE"});
    // One bit for each block in use: 0x0003 marks two, one for each save filled in above. The
    // import below takes a third, which leaves the "12 / 15 blocks free" that the pane must show.
    cards.drafts[0].used = 0x0003;
    std::string log = ui.frames(1, [&] { draw_save_section(model, ui.theme()); });
    EXPECT_TRUE(has_text(log, "Open Memory Card Manager"));
    // The array of paths is a temporary that lives until the end of this statement, so the pointer
    // passed here is good only during the call.
    card_manager_ui::open_manager(&cards.table,
                                  std::array<const char*, 2>{model->settings.memcard_path[0],
                                                             model->settings.memcard_path[1]}
                                      .data());
    ASSERT_TRUE(card_manager_ui::state().manager_open);
    // The second slot is drawn alone first, because its file cannot be read and the pane has to
    // name the path in its message.
    log = ui.frames(1, [&] { card_manager_ui::draw_card_pane(1, ImVec2(600, 500)); });
    EXPECT_TRUE(has_text(log, "Unavailable: cannot read /cards/bad.mcd"));
    // The import changes the draft of card 0 only, which is what puts "Unsaved changes" in its
    // title and makes the close question at the end of this test appear.
    card_service_request(card_op_import, 0, 0, 0, "/saves/league.mcs", false, card_current_revision);
    log = ui.frames(2, [&] {
        card_manager_ui::draw_card_pane(0, ImVec2(600, 500));
        ImGui::SameLine();
        card_manager_ui::draw_card_pane(1, ImVec2(600, 500));
        card_manager_ui::dialogs();
    });
    expect_texts(log, {"Memory Card 1  * Unsaved changes", "one.mcd", "Valid card | 12 / 15 blocks free",
                             "Blocks", "ICEBRAND LEAGUE", "IMPORTED", "Open Card", "Save Card", "Export",
                             "Copy to Card 2", "Memory Card 2", "No card selected", "Copy to Card 1"});

    // The delete dialog, asked from a selection.
    card_manager_ui::card(0).selected = 1;
    card_manager_ui::request_delete(0);
    log = ui.frames(2, [&] { card_manager_ui::dialogs(); });
    EXPECT_TRUE(has_text(log, "Delete from Memory Card 1 draft?"));
    EXPECT_TRUE(has_text(log, "PRACTICE"));
    EXPECT_TRUE(has_text(log, "The disk file stays unchanged until Save Card."));

    // A pending close with a dirty card asks about it.
    card_manager_ui::state().delete_confirmation.requested = false;
    // The pending close is written by hand in place of a click on the close button. Resuming it
    // finds card 0 still dirty from the import and has to ask before going on.
    card_manager_ui::state().pending = {card_manager_ui::pending_close, 0, "", nullptr, false};
    card_manager_ui::resume_pending_action();
    log = ui.frames(2, [&] { card_manager_ui::dialogs(); });
    EXPECT_TRUE(has_text(log, "Memory Card 1 has unsaved changes."));
    EXPECT_TRUE(has_text(log, "Save As and Continue"));
}

TEST_F(CardManagerDraw, EmptySlotPane) {
    // No path was opened for this slot, so the pane offers only what makes sense without a card
    // and must not claim unsaved changes.
    std::string log = ui.frames(1, [&] { card_manager_ui::draw_card_pane(0, ImVec2(600, 400)); });
    expect_texts(log, {"Memory Card 1", "No card selected", "Open Card", "Refresh"}, {"Unsaved changes"});
}

TEST_F(CardManagerDraw, FooterLines) {
    // Called inside a frame, where ImGui has a current font and window. The same footer takes one
    // line at a width of 2000 and breaks into five at 10, where nothing fits beside anything else.
    ui.frames(1, [&] {
        EXPECT_EQ(card_manager_ui::footer_line_count(0, 2000), 1);
        EXPECT_EQ(card_manager_ui::footer_line_count(0, 10), 5);
    });
}

}  // namespace

#include "fake_emoji_renderer.h"

namespace {

TEST(PlayerMenu, ModerationLevels) {
    struct Case {
        // Ignoring toggles between 0 and 1, while blocking raises either of them to 2. Lifting a
        // block goes to 0, so an ignore that was set before the block does not come back.
        int level, after_ignore, after_block;
    } cases[] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 0}};  // ignoring is not offered while blocked
    for (const Case& c : cases) {
        EXPECT_EQ(moderation_level_after_ignore(c.level), c.after_ignore) << c.level;
        EXPECT_EQ(moderation_level_after_block(c.level), c.after_block) << c.level;
    }
}

TEST_F(NetplayPagesDraw, ChatInputTurnsTypedEmojiIntoGlyphsAndKeepsTheCursor) {
    FakeEmojiRenderer emoji;
    fake_emoji_install(&emoji, 18);
    ui.frames(1, [&] {
        char buffer[256] = "hi \xF0\x9F\x98\x80 there";
        // The callback data is filled in by hand, as no text field runs here. The callback edits
        // Buf in place and must keep the length and cursor in step with it.
        ImGuiInputTextCallbackData data{};
        data.Ctx = ImGui::GetCurrentContext();
        data.EventFlag = ImGuiInputTextFlags_CallbackEdit;
        data.Buf = buffer;
        data.BufSize = sizeof buffer;
        data.BufTextLen = static_cast<int>(std::strlen(buffer));
        // A byte offset, not a character count: three bytes for "hi " and four for the emoji. The
        // glyph that replaces it is also four bytes long, so the cursor must still be 7
        // afterwards.
        data.CursorPos = 7;  // after the emoji
        chat_input_edit_callback(&data);
        EXPECT_STREQ(buffer, "hi \xF3\xB0\x80\x80 there");
        EXPECT_EQ(data.CursorPos, 7);
        // ImGui takes over a buffer changed by a callback only when this flag is set.
        EXPECT_TRUE(data.BufDirty);
        char restored[1024];
        // The way back must give the typed bytes again, so that other players receive the real
        // emoji and not a code known only to this launcher.
        restore_display_text(buffer, restored);
        EXPECT_STREQ(restored, "hi \xF0\x9F\x98\x80 there");
    });
    // The renderer is a local object, so it is uninstalled before it goes out of scope and leaves
    // a dangling pointer behind.
    fake_emoji_install(nullptr, 0);
}

TEST_F(NetplayPagesDraw, CountryFlags) {
    FakeEmojiRenderer emoji;
    // Without a colour font, a valid code falls back to bracketed capitals, and one that is not
    // two letters draws nothing. With a colour font, "directwrite" needs the flag in its atlas to
    // draw a glyph, while "freetype+harfbuzz" manages without.
    struct Case {
        bool colour_font;
        const char* backend;
        std::vector<std::string> atlas;
        const char* code;
        const char* shown;  // "" for nothing
    } cases[] = {
        {false, "none", {}, "us", "[US]"},
        {false, "none", {}, "u1", ""},
        {true, "directwrite", {}, "se", "[SE]"},
        {true, "directwrite", {"SE"}, "se", "SE-glyph"},
        {true, "freetype+harfbuzz", {}, "se", "SE-glyph"},
    };
    for (const Case& c : cases) {
        // Installed by pointer, so the font, backend and atlas set on the object afterwards are
        // what the drawing code sees for this row.
        fake_emoji_install(&emoji, 18);
        emoji.colour_font = c.colour_font;
        emoji.backend = c.backend;
        emoji.atlas_flags = c.atlas;
        std::string log = ui.frames(1, [&] {
            draw_country_flag(ui.theme(), c.code);
            // The marker ties the check to the spot right after the flag: "[SE]|end" matches only
            // if nothing was drawn between them.
            ImGui::TextUnformatted("|end");
        });
        if (std::string(c.shown) == "SE-glyph") {
            // Drawn as text through a registered glyph (the test font has none to show).
            EXPECT_EQ(emoji_glyph_registry().glyphs.size(), 1u) << c.backend;
        } else {
            EXPECT_TRUE(has_text(log, std::string(c.shown) + "|end")) << c.code << " " << c.backend << ": " << log;
        }
    }
    fake_emoji_install(nullptr, 0);
}

}  // namespace

namespace {

// P2 sits in seat 1 on the room page's memory-card line, as on the member rows.
TEST_F(NetplayPagesDraw, MemoryCardLineNamesTheMemberOfSeatOne) {
    model->profile = console_profile_by_id("psx");
    // The memory-card line needs a console that has cards and the player's own first slot enabled.
    model->settings.memcard_enabled[0] = 1;
    fake.room_capacity_answer = 3;
    NetplayMember p2 = fake_member(1, "Bob");
    // Both guests get the same card flags, so only the seat number can decide who is named.
    // Picking the last member, or any other one with a card, would bring up "P2 (Cy)".
    p2.can_bring_card = p2.has_card = p2.card_offered = 1;
    NetplayMember p3 = fake_member(2, "Cy");
    p3.can_bring_card = p3.has_card = p3.card_offered = 1;
    fake.members = {fake_member(0, "Ann", -1, true, true), p2, p3};
    std::string log = ui.frames(2, [&] { draw_lobby_room_page(model, ui.theme()); });
    expect_texts(log, {"P2 (Bob) brings their memory card"}, {"P2 (Cy)"});
    EXPECT_TRUE(fake_called(fake, "set_memcard_offer(1,-1)"));

    // The members' own offers stay set, so it is this switch alone that must take the line away.
    fake.guest_cards = 0;  // the host turned guest cards off
    log = ui.frames(1, [&] { draw_lobby_room_page(model, ui.theme()); });
    expect_texts(log, {}, {"brings their memory card"});
}

}  // namespace
