// The shared netplay actions over the fake service: names, addresses, the
// lobby list, joins, error codes, settled matches and the block list.
#include "netplay_fixture.h"

#include "launcher/netplay/netplay_dialog_actions.h"
#include "launcher/netplay/netplay_network_settings.h"
#include "runtime/launcher_mod_provider.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

// The entry starts zeroed and snprintf cuts text that is too long, so both strings are terminated
// whatever the length.
NetplayHostAddress address(const char* text, const char* label = "") {
    NetplayHostAddress entry{};
    std::snprintf(entry.address, sizeof entry.address, "%s", text);
    std::snprintf(entry.label, sizeof entry.label, "%s", label);
    return entry;
}

using NetplayActions = NetplayFixture;

// Calls the shared actions with no service present and compares the model byte for byte, so a
// write to a field nobody thought to check is also noticed.
TEST_F(NetplayActions, WithoutAServiceNothingChanges) {
    without_service();
    std::snprintf(model->settings.player_name, sizeof model->settings.player_name, "Ann");
    model->selected_lobby = 0;
    // Copied after the name and the selection are set, so those preparations do not count as
    // changes.
    std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(model),
                                      reinterpret_cast<unsigned char*>(model) + sizeof *model);
    NetplayPageState state_before = *state;
    netplay_refresh_host_addresses(model);
    netplay_refresh_lobby_list(model);
    netplay_join_automatch_queue(model, "");
    netplay_show_lobby_error(model, nullptr);
    netplay_take_pending_launch(model);
    netplay_publish_blocked_list(model);
    open_host_lobby_dialog(model);
    netplay_join_selected_lobby(model);
    EXPECT_EQ(std::memcmp(before.data(), model, sizeof *model), 0);
    EXPECT_EQ(std::memcmp(&state_before, state, sizeof *state), 0);
    // The name lookup still works without a service: it falls back to the name in the settings,
    // and an empty setting gives an empty string, not null.
    EXPECT_STREQ(netplay_display_name(model), "Ann");
    model->settings.player_name[0] = 0;
    EXPECT_STREQ(netplay_display_name(model), "");
}

// The account name is used only with sign-in state 2 and a name that is not empty. Otherwise, and
// also when the service lacks sign_in_state, the local name is used.
TEST_F(NetplayActions, DisplayName) {
    std::snprintf(model->settings.player_name, sizeof model->settings.player_name, "local");
    struct Case {
        int sign_in;
        const char* account;
        bool null_slot;
        const char* expected;
    } cases[] = {
        {2, "Discord Ann", false, "Discord Ann"},
        {2, "", false, "local"},
        {1, "Discord Ann", false, "local"},
        {2, "Discord Ann", true, "local"},
    };
    for (const Case& c : cases) {
        // Reinstalled before the answers are set, so that each case begins with a complete
        // function table and its own values.
        fake_netplay_install(fake);
        fake.sign_in = c.sign_in;
        fake.account_name = c.account;
        if (c.null_slot)
            fake.table.sign_in_state = nullptr;
        EXPECT_STREQ(netplay_display_name(model), c.expected) << c.sign_in << c.account;
    }
}

TEST_F(NetplayActions, HostAddresses) {
    // Duplicates and empty addresses are skipped; a ninth is never asked for.
    for (int i = 0; i < 10; ++i)
        fake.host_addresses.push_back(address(i == 1 ? "10.0.0.0" : i == 2 ? "" : ("10.0.0." + std::to_string(i)).c_str(), "lan"));
    // The selection is still empty here, so the first address reported becomes both the advertised
    // and the selected one.
    netplay_refresh_host_addresses(model);
    EXPECT_EQ(state->host_address_count, 6);  // 8 asked: 0, (0 again), (empty), 3 .. 7
    // The limit applies to the questions asked, not to the entries kept. The two skipped answers
    // are not made up for, so the addresses ending in 8 and 9 are never seen.
    EXPECT_EQ(fake_call_count(fake, "get_host_address"), 8);
    EXPECT_STREQ(state->advertised_address, "10.0.0.0");
    EXPECT_STREQ(state->selected_address, "10.0.0.0");

    // A saved selection the service still reports is kept; one it no longer
    // reports is replaced by the first address.
    std::snprintf(state->selected_address, sizeof state->selected_address, "10.0.0.5");
    netplay_refresh_host_addresses(model);
    EXPECT_STREQ(state->advertised_address, "10.0.0.5");
    // This address is not in the service's list, so it plays a saved choice from a network the
    // machine has left.
    std::snprintf(state->selected_address, sizeof state->selected_address, "192.0.2.1");
    netplay_refresh_host_addresses(model);
    EXPECT_STREQ(state->selected_address, "10.0.0.0");

    // No address from the service: the detected one, labelled.
    fake.host_addresses.clear();
    // The detected address is tried only after the service's list came back empty, and then counts
    // as a list of one.
    fake.detected_address = "192.168.1.20";
    netplay_refresh_host_addresses(model);
    ASSERT_EQ(state->host_address_count, 1);
    EXPECT_STREQ(state->host_addresses[0].label, "Local network");
    EXPECT_STREQ(state->advertised_address, "192.168.1.20");

    // Nothing at all: "Unavailable", and the selection keeps its old value.
    fake.detected_address.clear();
    netplay_refresh_host_addresses(model);
    EXPECT_EQ(state->host_address_count, 0);
    EXPECT_STREQ(state->advertised_address, "Unavailable");
    EXPECT_STREQ(state->selected_address, "192.168.1.20");
}

// connect is called only when the service is neither connected nor connecting and offers the
// function. The list is requested in each of the four cases, and the status changes only while
// there is no connection.
TEST_F(NetplayActions, RefreshLobbyList) {
    struct Case {
        int connected, connecting;
        bool has_connect;
        bool connects;
        const char* status;
    } cases[] = {
        {1, 0, true, false, "old"},
        {0, 0, true, true, "Connecting to lobby server\xE2\x80\xA6"},
        {0, 1, true, false, "Connecting to lobby server\xE2\x80\xA6"},
        {0, 0, false, false, "Connecting to lobby server\xE2\x80\xA6"},
    };
    std::snprintf(model->settings.player_name, sizeof model->settings.player_name, "Ann");
    for (const Case& c : cases) {
        fake_netplay_install(fake);
        // The same calls are expected in each case, so old records would hide a request that was
        // not made.
        fake.calls.clear();
        fake.connected = c.connected;
        fake.connecting = c.connecting;
        if (!c.has_connect)
            fake.table.connect = nullptr;
        // A known text, so that the connected case can show that the status was left alone.
        netplay_set_status(model, "old");
        state->lobby_list_requested = 0;
        netplay_refresh_lobby_list(model);
        EXPECT_EQ(fake_called(fake, "connect"), c.connects) << c.connected << c.connecting;
        EXPECT_TRUE(fake_called(fake, "request_lobby_list"));
        EXPECT_TRUE(fake_called(fake, "set_player_name(Ann)"));
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(state->lobby_list_requested, 1);
    }
}

// Success clears the status even though the service has a message; a failure shows that message,
// or a general text when it is empty.
TEST_F(NetplayActions, JoinAutomatchQueue) {
    struct Case {
        int result;
        const char* message;
        const char* status;
    } cases[] = {
        {0, "ignored", ""},
        {1, "On cooldown for 30 s", "On cooldown for 30 s"},
        {1, "", "Could not join the automatch queue."},
    };
    for (const Case& c : cases) {
        netplay_set_status(model, "old");
        fake.join_automatch_result = c.result;
        fake.matchmaking = c.message;
        netplay_join_automatch_queue(model, "ranked");
        EXPECT_EQ(status(), c.status);
    }
    // Confirms that the queue name reaches the service unchanged. The record is not cleared in the
    // loop, so a call from any of the cases satisfies it.
    EXPECT_TRUE(fake_called(fake, "join_automatch(ranked)"));
}

// Maps the service's codes to the texts a player sees. A cooldown prefers the service's own
// message, relay_unavailable is split by whether there is a public endpoint, and an unknown code
// is shown as it is so that it is not lost.
TEST_F(NetplayActions, LobbyErrorCodes) {
    struct Case {
        const char* code;
        const char* matchmaking;
        int public_endpoint;
        const char* status;
    } cases[] = {
        {"need_players", "", 0, "Need two players before starting."},
        {"not_host", "", 0, "Only the host can start the match."},
        {"cooldown", "Declined twice", 0, "Matchmaking: Declined twice"},
        {"cooldown", "", 0, "Matchmaking: Cooldown For Declining"},
        {"relay_unavailable", "", 1,
         "Couldn't start through the host. A guest has no connection to you yet. Wait for each seat to show "
         "connected and remove any spectators."},
        {"relay_unavailable", "", 0,
         "Couldn't start through the host. A guest can't reach your port, or no public endpoint was found. Check "
         "port forwarding/UPnP and remove any spectators."},
        {"something_new", "", 0, "Lobby error: something_new"},
    };
    for (const Case& c : cases) {
        netplay_set_status(model, "old");
        // The action clears the code once it is shown, so it has to be set anew for each case.
        fake.error_code = c.code;
        fake.matchmaking = c.matchmaking;
        fake.public_endpoint = c.public_endpoint;
        netplay_show_lobby_error(model, &fake.table);
        EXPECT_EQ(status(), c.status) << c.code;
        EXPECT_TRUE(fake.error_code.empty()) << "cleared: " << c.code;
    }
    // Shown once: with the code cleared, nothing changes.
    netplay_set_status(model, "kept");
    // Counted beforehand because the loop already recorded clears; only the difference shows that
    // a call without a code leaves the service alone.
    int clears = fake_call_count(fake, "clear_error");
    netplay_show_lobby_error(model, &fake.table);
    EXPECT_EQ(status(), "kept");
    EXPECT_EQ(fake_call_count(fake, "clear_error"), clears);
}

// A refused name is handled by opening the dialog where it can be corrected, with the reason
// beside the field.
TEST_F(NetplayActions, RejectedNamesReopenTheirDialogs) {
    std::snprintf(model->settings.player_name, sizeof model->settings.player_name, "bad name");
    fake.error_code = "name_rejected";
    netplay_show_lobby_error(model, &fake.table);
    // The refused name is also removed from the settings, so it is not kept as the player's name.
    EXPECT_STREQ(model->settings.player_name, "");
    EXPECT_TRUE(state->name_modal_open && state->name_prompted);
    EXPECT_STREQ(state->name_error, "That name can't be used. Please pick another one.");

    fake.error_code = "lobby_name_rejected";
    netplay_show_lobby_error(model, &fake.table);
    EXPECT_TRUE(state->host_dialog_open);
    EXPECT_STREQ(state->lobby_name_error, "That lobby name can't be used. Please rename the lobby.");
}

// A provider made of a C function table with the test's answers behind it. The test has to point
// user_data at this object, and the object has to outlive its use, since the model keeps only a
// pointer to the table.
struct FakeProvider {
    PlinthLauncherCModProvider table{};
    int apply_result = 1;
    std::string error;
};

// The table's functions are plain C callbacks, so the object comes back through the user pointer.
// A result of 1 means applied and 0 means failed.
int fake_apply(void* user, const char*) { return static_cast<FakeProvider*>(user)->apply_result; }
// The pointer refers to the string inside the object and is good only until that text is changed.
const char* fake_last_error(void* user) { return static_cast<FakeProvider*>(user)->error.c_str(); }

// Takes one match through refusal, failed mods and success. What differs is whether the launch is
// consumed: a refusal uses it up, while a mod failure keeps it so that a later call can try again.
TEST_F(NetplayActions, PendingLaunch) {
    fake.pending.active = 1;
    fake.pending.session = 42;

    // A selection that cannot be played: consumed and refused.
    can_play(false);
    netplay_take_pending_launch(model);
    EXPECT_EQ(status(), "Cannot start: select your ROM first.");
    EXPECT_TRUE(fake_called(fake, "consume_launch"));
    EXPECT_EQ(model->run_action, 0);

    // Lobby mods that fail to apply: left pending for the next frame.
    can_play(true);
    // The refusal above consumed the launch, so it has to be made active again. The session number
    // was set once at the top and is still expected at the end.
    fake.pending.active = 1;
    // Removes the consume_launch recorded by the refusal; otherwise the check that failed mods
    // leave the launch pending could not succeed.
    fake.calls.clear();
    FakeProvider provider;
    provider.table.user_data = &provider;
    provider.table.apply_lobby_mods = fake_apply;
    provider.table.last_error = fake_last_error;
    provider.apply_result = 0;
    model->mod_provider = &provider.table;
    // The provider's error text is still empty here, so the general sentence is shown; once there
    // is a text, it is quoted in its place.
    netplay_take_pending_launch(model);
    EXPECT_EQ(status(), "Cannot start: this lobby's mods could not be applied on this machine.");
    provider.error = "mod X missing";
    netplay_take_pending_launch(model);
    EXPECT_EQ(status(), "Cannot start: mod X missing");
    EXPECT_FALSE(fake_called(fake, "consume_launch"));

    // Applied: the match is copied whole and the launcher closes to play.
    provider.apply_result = 1;
    // No new match is set up for this call: it succeeds with the launch that the two failed
    // attempts left pending.
    netplay_take_pending_launch(model);
    EXPECT_EQ(model->settings.netplay_match.active, 1u);
    EXPECT_EQ(model->settings.netplay_match.session, 42u);
    EXPECT_TRUE(fake_called(fake, "consume_launch"));
    EXPECT_EQ(model->run_action, 1);
}

// The list is sent when a connection is new or when its content has changed, not on each call, so
// the action can be called repeatedly at no cost to the service.
TEST_F(NetplayActions, BlockListIsPublishedOncePerConnection) {
    moderate("acct-1", 2);
    // Level 1 puts an account on the moderation list without blocking it, so it must not appear in
    // what is sent.
    moderate("acct-2", 1);
    fake.connected = 1;
    netplay_publish_blocked_list(model);
    EXPECT_EQ(fake.blocked, "acct-1");
    netplay_publish_blocked_list(model);
    EXPECT_EQ(fake_call_count(fake, "set_blocked_accounts"), 1);
    fake.connected = 0;
    // This call sends nothing, but it is needed: it is where the action notices that the
    // connection is gone, so that the list goes out again after reconnecting.
    netplay_publish_blocked_list(model);
    fake.connected = 1;
    netplay_publish_blocked_list(model);
    EXPECT_EQ(fake_call_count(fake, "set_blocked_accounts"), 2);
    // The connection is unchanged here; the new blocked account alone causes the list to be sent
    // again, with the ids joined by semicolons.
    moderate("acct-3", 2);
    netplay_publish_blocked_list(model);
    EXPECT_EQ(fake.blocked, "acct-1;acct-3");
}

// Goes from the selection checks through the password prompt and the port search to the join
// itself. Index 3 is past the end of a list with one lobby, and a locked lobby opens the prompt
// without joining.
TEST_F(NetplayActions, JoinSelectedLobby) {
    struct Case {
        int selected;
        NetplayLobbyInfo lobby;
        // Zero makes the loop below hold every port the search would try; another value leaves the
        // ports alone.
        int free_port;
        // -3 gets the text about a LAN or direct address, and -1 the general one.
        int result;
        const char* status;
        bool prompt;
        bool joined_lan;
        // The key's "lan:" prefix marks a LAN lobby and is removed before the address is stored;
        // other keys leave this empty.
        const char* lan_address;
        // The room takes the lobby's capacity, 4 in the LAN case. A capacity of 1 is too small for
        // a room, so the last case falls back to the online player limit, also 4.
        int room;
    } cases[] = {
        {-1, fake_lobby("k", "A", 1, 2), 7778, 0, "Select a lobby from the server list.", false, false, "", 0},
        {3, fake_lobby("k", "A", 1, 2), 7778, 0, "Selected lobby is no longer available.", false, false, "", 0},
        {0, fake_lobby("k", "A", 1, 2, 1), 7778, 0, "", true, false, "", 0},
        {0, fake_lobby("k", "A", 1, 2), 0, 0, "No free UDP port near 7778. Try again.", false, false, "", 0},
        {0, fake_lobby("lan:10.0.0.9:7777", "A", 1, 2), 7778, -3,
         "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.", false, false,
         "", 0},
        {0, fake_lobby("k", "A", 1, 2), 7778, -1, "Could not join lobby.", false, false, "", 0},
        {0, fake_lobby("lan:10.0.0.9:7777", "A", 1, 4), 7778, 0, "", false, true, "10.0.0.9:7777", 4},
        {0, fake_lobby("online-key", "A", 1, 1), 7778, 0, "", false, false, "", 4},  // online player limit
    };
    for (const Case& c : cases) {
        // A join or a prompt leaves its marks in the page state, so each case starts from the
        // defaults.
        netplay_page_state_defaults(*state);
        fake.lobbies = {c.lobby};
        fake.join_result = c.result;
        std::vector<int> launcher_ports;
        // The free_port test is part of the loop condition, so the list stays empty unless the
        // case asks for no free port. It then holds 7778 to 7809.
        for (int port = 7778; !c.free_port && port < 7778 + 32; ++port)
            launcher_ports.push_back(port);
        UdpPortHold hold(launcher_ports);
        model->selected_lobby = c.selected;
        model->room_size = 0;
        fake.calls.clear();
        netplay_join_selected_lobby(model);
        EXPECT_EQ(status(), c.status) << c.lobby.key;
        EXPECT_EQ(state->password_prompt_open != 0, c.prompt);
        EXPECT_EQ(state->joined_lan_lobby != 0, c.joined_lan);
        EXPECT_STREQ(state->lan_lobby_address, c.lan_address);
        EXPECT_EQ(model->room_size, c.room) << c.lobby.key;
        // Only the cases that reach a successful join are checked for the call; the others stop
        // earlier or are refused.
        if (c.result == 0 && c.free_port && !c.prompt && c.selected == 0) {
            // The expected text stops after "77", so the local port may be 7778 or a close
            // successor if that one is in use.
            EXPECT_EQ(fake_call_count(fake, "join_lobby(*,,0.0.0.0:77"), 1) << c.lobby.key;
        }
    }
}

// Checks the conditions in their order: a usable game first, then a player name, and only then the
// dialog itself.
TEST_F(NetplayActions, OpenHostLobbyDialog) {
    can_netplay(false);
    open_host_lobby_dialog(model);
    EXPECT_EQ(status(), "Mount the supported .cue dump before hosting.");
    EXPECT_FALSE(state->host_dialog_open);

    // No name yet: the user names himself first.
    can_netplay(true);
    open_host_lobby_dialog(model);
    EXPECT_TRUE(state->name_modal_open);
    EXPECT_FALSE(state->host_dialog_open);

    std::snprintf(model->settings.player_name, sizeof model->settings.player_name, "Ann");
    // In LAN mode the dialog has to work without a lobby server, so opening it must not connect.
    state->mode = netplay_mode_lan;
    fake.host_addresses = {address("10.0.0.2")};
    fake.calls.clear();
    open_host_lobby_dialog(model);
    EXPECT_TRUE(state->host_dialog_open && state->host_dialog_lan);
    EXPECT_FALSE(fake_called(fake, "connect"));  // LAN: no lobby server
    // The lobby name was empty, so a default is made from the player's name. A name already
    // entered, like "Mine" below, is kept.
    EXPECT_STREQ(model->host_lobby_name, "Ann's Lobby");
    EXPECT_STREQ(state->advertised_address, "10.0.0.2");

    state->mode = netplay_mode_online;
    std::snprintf(model->host_lobby_name, sizeof model->host_lobby_name, "Mine");
    // The dialog is opened again from online mode, so the LAN flag from the first opening has to
    // be replaced.
    open_host_lobby_dialog(model);
    EXPECT_FALSE(state->host_dialog_lan);
    EXPECT_TRUE(fake_called(fake, "connect"));
    EXPECT_STREQ(model->host_lobby_name, "Mine");
}

// The network settings file, in a working directory of the test's own.
class NetworkSettingsFiles : public NetplayFixture {
protected:
    std::string previous;
    std::string folder;
    void SetUp() override {
        NetplayFixture::SetUp();
        char cwd[4096];
        previous = getcwd(cwd, sizeof cwd) ? cwd : ".";
        // The test's name is part of the folder, so each test has its own, and removing it first
        // clears leftovers of an earlier run with the same process id.
        folder = ::testing::TempDir() + "netplay_cwd_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::string command = "rm -rf '" + folder + "' && mkdir -p '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_EQ(chdir(folder.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(previous.c_str()), 0); }
    // A file that cannot be opened reads as an empty string, so a missing file shows up as a
    // failed comparison.
    static std::string read(const char* path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// Writes the file with one model and reads it with another, so nothing can pass merely because it
// was still in memory.
TEST_F(NetworkSettingsFiles, SaveAndReadBack) {
    std::snprintf(model->lobby_server_url, sizeof model->lobby_server_url, "wss://lobby/");
    std::snprintf(state->advertised_address, sizeof state->advertised_address, "10.0.0.1");
    // Differs from the advertised address on purpose: the file has to hold the selected one as
    // preferred_ip.
    std::snprintf(state->selected_address, sizeof state->selected_address, "10.0.0.7");
    std::snprintf(model->host_port_text, sizeof model->host_port_text, "7790");
    ASSERT_TRUE(save_netplay_network_settings(model));
    EXPECT_EQ(read(netplay_network_settings_path),
              "lobby_url=wss://lobby/\npreferred_ip=10.0.0.7\npreferred_port=7790\n");

    // A fresh run reads it once, sends the URL and turns both options on.
    LauncherModel* fresh = new LauncherModel();
    // This model does not come from the fixture, so the service has to be attached by hand before
    // the settings can be sent to it.
    fresh->netplay_available = 1;
    fresh->netplay_service = &fake.table;
    // The saved address is second in the list, so getting it back shows that the preference was
    // used and not simply the first entry.
    fake.host_addresses = {address("10.0.0.1"), address("10.0.0.7")};
    netplay_read_network_settings_once(fresh);
    NetplayPageState& fresh_state = fresh->netplay_page;
    EXPECT_STREQ(fresh->lobby_server_url, "wss://lobby/");
    EXPECT_STREQ(fresh->host_port_text, "7790");
    EXPECT_STREQ(fresh_state.selected_address, "10.0.0.7");
    EXPECT_STREQ(fresh_state.advertised_address, "10.0.0.7");
    EXPECT_TRUE(fake_called(fake, "set_lobby_server_url(wss://lobby/)"));
    EXPECT_TRUE(fake_called(fake, "enable_option_a(1)"));
    EXPECT_TRUE(fake_called(fake, "enable_option_b(1)"));
    // A second read would bring back the saved URL, so this edit survives only if the call does
    // nothing.
    std::snprintf(fresh->lobby_server_url, sizeof fresh->lobby_server_url, "changed");
    netplay_read_network_settings_once(fresh);  // at most once a process
    EXPECT_STREQ(fresh->lobby_server_url, "changed");
    delete fresh;
}

TEST_F(NetworkSettingsFiles, AFailedSaveIsReported) {
    // The temporary stream is closed at the end of the statement, so a plain file named "saves"
    // exists before the save tries to use that name as a folder.
    std::ofstream("saves") << "a file where the folder belongs";
    EXPECT_FALSE(save_netplay_network_settings(model));
    // rfind with position 0 tests only the start of the text, which leaves the reason after it
    // free to differ between systems.
    EXPECT_EQ(status().rfind("Could not save the network settings to \"saves/netplay/network settings\"", 0), 0u)
        << status();
}

// The "Network Settings" dialog's Save: the address goes to the service and
// the file, and the list is asked for again; a failed write keeps the dialog
// open with the reason.
TEST_F(NetworkSettingsFiles, DialogSave) {
    std::snprintf(model->host_port_text, sizeof model->host_port_text, "7777");
    open_network_settings_dialog(model);
    // Written after the dialog is opened, so it plays what the user types and is the value that
    // Save has to take.
    std::snprintf(state->lobby_url_edit, sizeof state->lobby_url_edit, "wss://new/");
    EXPECT_TRUE(netplay_network_settings_save(model));
    EXPECT_TRUE(fake_called(fake, "set_lobby_server_url(wss://new/)"));
    EXPECT_TRUE(fake_called(fake, "request_lobby_list"));
    EXPECT_STREQ(model->lobby_server_url, "wss://new/");
    // No address was ever selected, so preferred_ip is written with an empty value, not left out.
    EXPECT_EQ(read(netplay_network_settings_path), "lobby_url=wss://new/\npreferred_ip=\npreferred_port=7777\n");
    EXPECT_STREQ(state->network_settings_error, "");

    // The first save created the folder, so it has to be removed before a file can take its name.
    ASSERT_EQ(std::system("rm -rf saves"), 0);
    std::ofstream("saves") << "a file where the folder belongs";
    EXPECT_FALSE(netplay_network_settings_save(model));
    EXPECT_EQ(std::string(state->network_settings_error).rfind("Could not save the network settings", 0), 0u)
        << state->network_settings_error;
}

// Without a settings file there is no URL to send, but the addresses still have to be filled in,
// or the host dialog would have none to offer.
TEST_F(NetworkSettingsFiles, MissingFileStillRefreshesAddresses) {
    fake.host_addresses = {address("10.0.0.3")};
    netplay_read_network_settings_once(model);
    EXPECT_STREQ(state->advertised_address, "10.0.0.3");
    EXPECT_FALSE(fake_called(fake, "set_lobby_server_url(wss://lobby/)"));
}

}  // namespace
