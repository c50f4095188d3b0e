// The launcher's netplay footer and its dialogs over the fake service: the
// automatch button's faces, the checks and results of "Join Lobby" and
// "Join Direct", and the dialogs drawn in the launcher's dialog order.
#include "imgui_frame.h"
#include "netplay_fixture.h"

#include "launcher/netplay/emoji_glyph_registry.h"
#include "launcher/netplay/netplay_dialog_actions.h"
#include "launcher/shell/launcher_dialogs.h"
#include "launcher/shell/netplay_footer.h"

#include <imgui.h>

#include <cstring>

namespace {

using NetplayDialogs = NetplayFixture;

// Each row is a service state with the exact button face it must give. In the status, the first
// value says whether automatch is offered, the second is the queue state, the third how many wait
// and the fourth the seconds queued, so {1, 1, 1, 75} reads " Queued 1:15".
TEST_F(NetplayDialogs, AutomatchButtonFaces) {
    struct Case {
        bool service;
        NetplayAutomatchStatus status;
        const char* label;  // after the lightning glyph
        bool enabled;
        const char* tooltip;
    };
    // Queue states 2 and 3 share one face: a match offer is waiting for an answer, so the button
    // is disabled. While queued it stays enabled because a press leaves the queue, and the tooltip
    // depends on whether the waiting count goes beyond the player's own entry.
    const Case cases[] = {
        {false, {1, 0, 0, 0}, " Automatch", false, "This build has no automatch support yet"},
        {true, {0, 0, 0, 0}, " Automatch", false, "This lobby server does not offer automatch"},
        {true, {1, 2, 2, 10}, " Automatch", false, "Answer the match offer to continue"},
        {true, {1, 3, 2, 10}, " Automatch", false, "Answer the match offer to continue"},
        {true, {1, 1, 1, 75}, " Queued 1:15", true, "Nobody else is waiting yet - click to leave"},
        {true, {1, 1, 3, 5}, " Queued 0:05", true, "Others are waiting in this queue - click to leave"},
        {true, {1, 0, 3, 0}, " Automatch", true, "Queue for a match against anyone else waiting"},
    };
    for (const Case& c : cases) {
        // Run again by hand for each row, since gtest calls it once per test: without_service() in
        // the first row clears the service pointer, and the later rows need it back.
        SetUp();
        if (!c.service) without_service();
        fake.automatch = c.status;
        const NetplayAutomatchView view = netplay_automatch_view(model);
        char expected[80];
        // The label is compared after the same display filter, as the glyph's bytes may be
        // rewritten on the way to the button.
        filter_display_text((std::string("\xE2\x9A\xA1") + c.label).c_str(), expected, sizeof expected);
        EXPECT_STREQ(view.label, expected) << c.tooltip;
        EXPECT_EQ(view.enabled, c.enabled) << c.tooltip;
        EXPECT_STREQ(view.tooltip, c.tooltip);
    }
}

TEST_F(NetplayDialogs, AutomatchPress) {
    // Pressing while queued leaves. The fake drops its queue state back to 0, and the next two
    // presses start from there.
    fake.automatch = {1, 1, 2, 30};
    netplay_press_automatch(model);
    EXPECT_TRUE(fake_called(fake, "leave_automatch"));
    EXPECT_EQ(fake.automatch.queue_state, 0);

    // With a match offer pending, a press opens the automatch dialog to show it and must not queue
    // a second time.
    fake.match_state_answer = 2;
    netplay_press_automatch(model);
    EXPECT_TRUE(state->automatch_open);
    EXPECT_EQ(fake_call_count(fake, "join_automatch"), 0);

    // Now neither queued nor offered a match, the press tries to join, and the nonzero result
    // becomes the status text. The call log was not cleared, so a count of 1 also shows that the
    // earlier presses joined nothing.
    state->automatch_open = 0;
    fake.match_state_answer = 0;
    fake.join_automatch_result = 1;
    fake.matchmaking = "";
    netplay_press_automatch(model);
    EXPECT_EQ(fake_call_count(fake, "join_automatch"), 1);
    EXPECT_EQ(status(), "Could not join the automatch queue.");
}

TEST_F(NetplayDialogs, JoinDirectReadiness) {
    struct Case {
        const char* host;
        const char* port;
        bool ready;
    };
    // The port must be digits from end to end and lie in 1 to 65535. Both limits are tried with
    // their outer neighbours, and the twenty-digit row checks that a value too big for an integer
    // is refused and not wrapped into range.
    const Case cases[] = {
        {"10.0.0.2", "7777", true}, {"10.0.0.2", "1", true},     {"10.0.0.2", "65535", true},
        {"", "7777", false},        {"10.0.0.2", "", false},     {"10.0.0.2", "0", false},
        {"10.0.0.2", "65536", false}, {"10.0.0.2", "-5", false}, {"10.0.0.2", "77a", false},
        {"10.0.0.2", " 77", false}, {"10.0.0.2", "99999999999999999999", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(netplay_join_direct_ready(c.host, c.port), c.ready) << c.host << " " << c.port;
}

TEST_F(NetplayDialogs, JoinDirectResults) {
    struct Case {
        const char* host;
        int result;
        const char* error;
    };
    const Case cases[] = {
        {"10.0.0.2", 0, ""},
        {"10.0.0.2", -2, "Incorrect password."},
        {"10.0.0.2", -3,
         "No response from that IP:port. Check the host is in the LAN waiting room, UDP is forwarded, and the "
         "firewall allows the game port."},
        {"10.0.0.2", -1, "Could not join (lobby full, already started, or game/version mismatch)."},
        {"a-very-long-host-name.example.org", 0, "That host address is too long."},
    };
    for (const Case& c : cases) {
        // The dialog is opened before the fields are filled, as a player would do it, so whatever
        // opening resets cannot wipe the row's input.
        open_join_direct_dialog(model);
        std::snprintf(model->join_host, sizeof model->join_host, "%s", c.host);
        std::snprintf(model->join_port, sizeof model->join_port, "7790");
        std::snprintf(state->join_direct_password, sizeof state->join_direct_password, "pw");
        fake.join_result = c.result;
        fake.joined_key.clear();
        fake.calls.clear();
        // The return value and the error text must agree: true goes with an empty error, false
        // with a message.
        EXPECT_EQ(netplay_join_direct(model), c.error[0] == 0) << c.host;
        EXPECT_STREQ(state->join_error, c.error);
        // The service is set to accept this row (result 0), so the error can only come from the
        // length check made before the call.
        if (std::strcmp(c.error, "That host address is too long.") == 0) {
            EXPECT_EQ(fake_call_count(fake, "join_lobby"), 0) << "a cut key would name another host";
            continue;
        }
        EXPECT_EQ(fake.joined_key, std::string("lan:") + c.host + ":7790");
        EXPECT_EQ(fake_call_count(fake, "join_lobby(*,pw,0.0.0.0:"), 1);
    }
    // Only the first row joins, so these values date from it: the four refusals after it must
    // neither clear the flag nor store the overlong host name.
    EXPECT_TRUE(state->joined_lan_lobby);
    EXPECT_STREQ(state->lan_lobby_address, "10.0.0.2:7790");
}

TEST_F(NetplayDialogs, JoinLobbyWithPassword) {
    struct Case {
        int selected;
        int result;
        const char* error;
    };
    // The fake holds a single lobby, so selecting index 1 stands for a list that shrank while the
    // prompt was open. That row must fail without any join call, although its result is 0.
    const Case cases[] = {
        {0, 0, ""},
        {0, -2, "Incorrect password."},
        {0, -3, "No LAN/Direct IP lobby at that address. If the host is online, join from the server list."},
        {0, -7, "Could not join lobby."},
        {1, 0, "Selected lobby is no longer available."},
    };
    fake.lobbies = {fake_lobby("online-key", "Locked", 1, 4, 1)};
    for (const Case& c : cases) {
        // The prompt is opened through the normal join of the locked lobby, and only then is the
        // selection moved to the row's index. The password join therefore has to look the lobby up
        // again and cannot rely on the earlier check.
        model->selected_lobby = 0;
        netplay_join_selected_lobby(model);
        ASSERT_TRUE(state->password_prompt_open);
        model->selected_lobby = c.selected;
        std::snprintf(state->typed_password, sizeof state->typed_password, "secret");
        fake.join_result = c.result;
        fake.calls.clear();
        EXPECT_EQ(netplay_join_with_password(model), c.error[0] == 0) << c.error;
        EXPECT_STREQ(state->join_error, c.error);
        EXPECT_EQ(fake_call_count(fake, "join_lobby(*,secret,"), c.selected == 0 ? 1 : 0);
    }
    // The capacity of the joined lobby, the 4 given to fake_lobby above, carries over to the room.
    EXPECT_EQ(model->room_size, 4);
}

TEST_F(NetplayDialogs, JoinWithoutAFreePort) {
    std::vector<int> ports;
    // Holds 7778 to 7809, all 32 ports, so the search finds nothing to bind. A port that another
    // process already has cannot be held here, but it is just as busy. The hold must outlive the
    // join.
    for (int port = 7778; port < 7778 + 32; ++port) ports.push_back(port);
    UdpPortHold hold(ports);
    std::snprintf(model->join_host, sizeof model->join_host, "10.0.0.2");
    std::snprintf(model->join_port, sizeof model->join_port, "7777");
    EXPECT_FALSE(netplay_join_direct(model));
    EXPECT_STREQ(state->join_error, "No free UDP port near 7778. Try again.");
    EXPECT_EQ(fake_call_count(fake, "join_lobby"), 0);
}

TEST_F(NetplayDialogs, FooterRefreshRescansOnTheLanTab) {
    state->mode = netplay_mode_lan;
    // The selection is an index into the list being thrown away, so a refresh has to reset it to
    // -1.
    model->selected_lobby = 2;
    netplay_footer_refresh(model);
    EXPECT_TRUE(fake_called(fake, "set_list_scope(1)"));
    EXPECT_TRUE(fake_called(fake, "request_lobby_list"));
    EXPECT_EQ(model->selected_lobby, -1);
    // Cleared so that the connect checked below belongs to the online refresh and not to the LAN
    // one.
    fake.calls.clear();
    state->mode = netplay_mode_online;
    netplay_footer_refresh(model);
    EXPECT_TRUE(fake_called(fake, "connect"));
}

class NetplayFooterDraw : public NetplayFixture {
protected:
    ImGuiHarness ui;
    // Draws the footer at the window's cursor in the given width and returns the text ImGui put
    // out.
    std::string footer(float width) {
        return ui.frames(2, [&] {
            const ImVec2 at = ImGui::GetCursorScreenPos();
            draw_netplay_footer(model, ui.theme(), at.x, at.y, width);
        });
    }
};

TEST_F(NetplayFooterDraw, WideAndNarrow) {
    state->mode = netplay_mode_online;
    // Three players wait, which the online footer shows as "3 waiting"; the LAN footer must leave
    // that out even though the status is unchanged.
    fake.automatch = {1, 1, 3, 61};
    expect_texts(footer(netplay_footer_wide), {"Host Lobby", "Network Settings", "Refresh", "3 waiting"},
                 {"Actions", "Join Direct"});
    state->mode = netplay_mode_lan;
    expect_texts(footer(netplay_footer_wide), {"Join Direct"}, {"3 waiting"});
    // The wide layout includes its limit: at exactly netplay_footer_wide the buttons stand side by
    // side, and half a pixel less folds them into "Actions".
    expect_texts(footer(netplay_footer_wide - 0.5f), {"Actions"}, {"Host Lobby", "Refresh"});
    without_service();
    expect_texts(footer(netplay_footer_wide), {"Host Lobby", "Network Settings"});
}

class NetplayDialogsDraw : public NetplayFixture {
protected:
    ImGuiHarness ui;
    // Goes through the launcher's own dialog entry point, so a dialog that is missing from its
    // order fails here. Several frames are run because ImGui popups need more than one to open and
    // settle.
    std::string dialogs() {
        return ui.frames(3, [&] { draw_launcher_dialogs(model, ui.theme()); });
    }
};

TEST_F(NetplayDialogsDraw, EachDialogOpensOnItsFlag) {
    // The flag is a pointer to member, so one loop can raise and clear a different field of the
    // page state in each row.
    struct Case {
        uint8_t NetplayPageState::*flag;
        const char* shown;
    };
    const Case cases[] = {
        {&NetplayPageState::network_settings_open, "Lobby server URL"},
        {&NetplayPageState::password_prompt_open, "Password"},
        {&NetplayPageState::join_direct_open, "Password (optional)"},
        {&NetplayPageState::moderation_list_open, "Close"},
    };
    for (const Case& c : cases) {
        // Defaults first, so that the row's flag is the only one up and its text cannot come from
        // another dialog.
        netplay_page_state_defaults(*state);
        state->*c.flag = 1;
        EXPECT_TRUE(has_text(dialogs(), c.shown)) << c.shown;
        state->*c.flag = 0;  // cleared elsewhere: closes at the next frame
        EXPECT_FALSE(has_text(dialogs(), c.shown)) << c.shown;
    }
    // Without a service no netplay dialog is drawn, whatever its flag says.
    without_service();
    state->network_settings_open = 1;
    EXPECT_FALSE(has_text(dialogs(), "Lobby server URL"));
}

TEST_F(NetplayDialogsDraw, ModerationList) {
    state->moderation_list_open = 1;
    expect_texts(dialogs(), {"Nobody is ignored or blocked.", "Right-click a player's name to add one."});
    moderate("acct-ann", 1);
    // Level 1 is listed as "Ignored" and 2 as "Blocked". The entries go into a store outside the
    // model, so they are added through moderate(), which lets TearDown set them back to 0.
    moderate("acct-bob", 2);
    expect_texts(dialogs(),
                 {"Names are only labels -- the list follows the account, so renaming does not escape it.",
                  "acct-ann", "Ignored", "acct-bob", "Blocked", "Remove"},
                 {"Nobody is ignored or blocked."});
}

TEST_F(NetplayDialogsDraw, NetworkSettingsOpensWithTheServiceAddress) {
    fake.lobby_server = "wss://lobby.example/";
    // Opening copies the service's current address into the edit buffer, so the player edits the
    // address in use.
    open_network_settings_dialog(model);
    EXPECT_TRUE(state->network_settings_open);
    EXPECT_STREQ(state->lobby_url_edit, "wss://lobby.example/");
    state->lobby_url_edit[0] = 0;
    EXPECT_FALSE(netplay_network_settings_save(model)) << "Save is disabled while the field is empty";
    EXPECT_FALSE(fake_called(fake, "set_lobby_server_url()"));
}

}  // namespace
