// The lobby room's rules over the fake service: the snapshot rebuilt from the
// service, the member rows' drop rule, the footer's PLAY reasons and match
// start, and the host dialog's "Create Lobby".
#include "netplay_fixture.h"

#include "launcher/netplay/host_lobby_create.h"
#include "launcher/netplay/lobby_match_start.h"
#include "launcher/netplay/lobby_seats.h"

#include <unistd.h>

namespace {

using LobbySnapshotRules = NetplayFixture;

// Builds an ordinary member and only sets the spectator flag. The seat is a room-wide number, so
// it has to lie in the range that begins at first_spectator for the snapshot to give the member a
// spectator place.
NetplayMember spectator(int seat, const char* name, bool host = false) {
    NetplayMember member = fake_member(seat, name, -1, false, host);
    member.is_spectator = 1;
    return member;
}

// Feeds the snapshot more records than the room can hold and checks which survive. With
// first_spectator 10 and four places, spectator seats run from 10 to 13, while player seats run
// from 0 to 3.
TEST_F(LobbySnapshotRules, SeatsAndSpectators) {
    fake.room_capacity_answer = 4;
    fake.spectators_enabled_answer = 1;
    fake.spectator_slots = 9;  // at most 4 places
    fake.first_spectator = 10;
    // Seat 1 appears twice and seat 9 is outside the four player seats. Among the spectators, Sam
    // maps to place 10 - 10 = 0, Early to 9 - 10 = -1 and Late to 15 - 10 = 5, so only Sam has a
    // place.
    fake.members = {fake_member(0, "Host", -1, false, true), fake_member(1, "Ann"), fake_member(1, "Bob"),
                    fake_member(9, "Nine"), spectator(10, "Sam"), spectator(9, "Early"), spectator(15, "Late"),
                    fake_member(3, "")};
    LobbySnapshot snapshot;
    read_lobby_snapshot(model, &fake.table, &snapshot);
    EXPECT_EQ(snapshot.seat_count, 4);
    // The read also writes the seat count back into the model, so it is not free of side effects
    // for the caller.
    EXPECT_EQ(model->room_size, 4);
    EXPECT_EQ(snapshot.spectator_slot_count, 4);
    EXPECT_STREQ(snapshot.seats[1].name, "Bob");  // the later record for a seat wins
    // Only the host and Bob count: the two records for seat 1 fill one seat between them.
    EXPECT_EQ(snapshot.seated_count, 2);          // seat 9 dropped, empty name is not occupied
    EXPECT_FALSE(snapshot.seat_occupied[3]);
    EXPECT_TRUE(snapshot.spectator_occupied[0]);
    EXPECT_FALSE(snapshot.spectator_occupied[1] || snapshot.spectator_occupied[2] || snapshot.spectator_occupied[3]);
    EXPECT_EQ(snapshot.not_ready_count, 0);
    EXPECT_TRUE(snapshot.tandem == 0);
}

// Capacities below 2 are passed over, first the service's and then the model's, before the player
// limit is used. The result is kept between 2 and 8: a limit of 1 gives 2 seats, and a capacity of
// 12 from either source gives 8.
TEST_F(LobbySnapshotRules, SeatCountFallsBackToTheModelThenThePlayerLimit) {
    struct Case {
        int service_capacity;
        int model_capacity;
        int limit;
        int seats;
    } cases[] = {{1, 3, 6, 3}, {1, 0, 6, 6}, {0, 0, 1, 2}, {12, 0, 2, 8}, {0, 12, 2, 8}};
    for (const Case& c : cases) {
        fake.room_capacity_answer = c.service_capacity;
        // Has to be set on every pass, because the read stores its result in room_size and the
        // previous case's seat count would otherwise act as this case's fallback.
        model->room_size = c.model_capacity;
        fake.player_limit_online = c.limit;
        LobbySnapshot snapshot;
        read_lobby_snapshot(model, &fake.table, &snapshot);
        EXPECT_EQ(snapshot.seat_count, c.seats) << c.service_capacity << " " << c.model_capacity;
    }
}

// Separates two kinds of waiting: a member who is unready or lacks mods is listed as not ready,
// while one who lacks only files goes into the needs-files list.
TEST_F(LobbySnapshotRules, ReadinessAndFiles) {
    fake.room_capacity_answer = 4;
    NetplayMember host = fake_member(0, "Host", -1, false, true);
    host.ready = 0;  // the host is never listed as not ready
    NetplayMember unready = fake_member(1, "Ann");
    unready.ready = 0;
    // Bob shows that missing mods alone are enough to be listed as not ready, since his ready flag
    // is left as fake_member sets it.
    NetplayMember mods = fake_member(2, "Bob");
    mods.mods_known = 1;
    mods.missing_mods = 2;
    NetplayMember files = fake_member(3, "Cy");
    files.mods_known = 1;
    files.missing_files = 1;
    // The plan is split at semicolons and the part after the slash is shown. The empty entry is
    // skipped, the repeated pkg/feat is shown once and "broken", which has no slash, is left out,
    // giving "feat, f2".
    std::snprintf(files.files_plan, sizeof files.files_plan, "pkg/feat;;pkg/feat;other/f2;broken");
    fake.members = {host, unready, mods, files};
    LobbySnapshot snapshot;
    read_lobby_snapshot(model, &fake.table, &snapshot);
    EXPECT_EQ(snapshot.not_ready_count, 2);
    EXPECT_STREQ(snapshot.not_ready_names, "Ann, Bob");
    EXPECT_EQ(snapshot.needs_files_count, 1);
    EXPECT_STREQ(snapshot.needs_files_text, "Cy (feat, f2)");  // without a provider: the feature ids, once each
    EXPECT_TRUE(snapshot.tandem == 0);

    // A 4-seat room may be Tandem; a 3-seat room never is.
    fake.lobby_kind_answer = 1;
    read_lobby_snapshot(model, &fake.table, &snapshot);
    EXPECT_TRUE(snapshot.tandem);
    fake.room_capacity_answer = 3;
    // The same snapshot object still holds tandem from the read before, so this also checks that a
    // read replaces old values and does not merely set them.
    read_lobby_snapshot(model, &fake.table, &snapshot);
    EXPECT_FALSE(snapshot.tandem);

    // The member list stays as it was, so local_cannot_play has to come from the answer about the
    // local copy and not from a member record.
    can_play(false);
    read_lobby_snapshot(model, &fake.table, &snapshot);
    EXPECT_TRUE(snapshot.local_cannot_play);
}

// The drop rule: rows of a 4-seat room with two spectator places.
class MemberDrop : public NetplayFixture {
protected:
    // Filled by room() and read by drop(), so a test has to call room() first and again after
    // changing the members.
    LobbySnapshot snapshot{};
    // Index 0 holds the player rows and index 1 the spectator rows; the group argument of drop()
    // is this index.
    LobbySeatGroup groups[2];
    // The base set-up runs first so that nothing it prepares can replace these answers. Two
    // spectator places from seat 8 mean place 0 is seat 8 and place 1 is seat 9.
    void SetUp() override {
        NetplayFixture::SetUp();
        fake.room_capacity_answer = 4;
        fake.spectators_enabled_answer = 1;
        fake.spectator_slots = 2;
        fake.first_spectator = 8;
    }
    // The service's answers must be in place before the snapshot is read, and the groups are
    // derived from that snapshot. Whether the local player hosts is given separately from the host
    // flag in the member records, so the two have to be kept in agreement by the caller.
    void room(std::vector<NetplayMember> members, bool local_host) {
        fake.members = std::move(members);
        fake.is_host_answer = local_host;
        read_lobby_snapshot(model, &fake.table, &snapshot);
        groups[0] = lobby_player_group(snapshot);
        groups[1] = lobby_spectator_group(snapshot);
    }
    // Mixes two kinds of number: dragged_seat is the service's seat, while group and place name
    // the target row. Calls and status are emptied first, so whatever a test finds afterwards came
    // from this one drop.
    void drop(int dragged_seat, int group, int place) {
        fake.calls.clear();
        netplay_set_status(model, "%s", "");
        lobby_member_drop(model, &fake.table, groups[group], place, groups, 2, dragged_seat, snapshot.local_is_host);
    }
};

// Covers who may move whom and which request results. A host moves others, and himself into the
// spectator rows, with move_member; moves within the player rows by the local player become seat
// or swap requests, even when he is the host.
TEST_F(MemberDrop, Cases) {
    const NetplayMember host_local = fake_member(0, "Me", -1, true, true);
    const NetplayMember guest = fake_member(1, "Ann");
    const NetplayMember guest_local = fake_member(1, "Me", -1, true);
    const NetplayMember host_other = fake_member(0, "Host", -1, false, true);
    // Seat 8 is the first spectator place. The helper creates a member who is not local, so the
    // local flag is set by hand.
    NetplayMember watching_local = spectator(8, "Me");
    watching_local.is_local = 1;

    // Places turn into seats through the target group: the host dropped on spectator place 0 gives
    // move_member(0,8). Dragged seat 6 is neither a player seat (0 to 3) nor a spectator seat (8
    // and 9), so nothing is sent for it.
    struct Case {
        const char* what;
        std::vector<NetplayMember> members;
        bool local_host;
        int host_can_spectate;
        int dragged, group, place;
        const char* call;  // expected service call, or "" for none
        // drop() blanks the status beforehand, so an empty text here means that the drop said
        // nothing.
        const char* status;
    } cases[] = {
        {"drop on itself", {host_local, guest}, true, 0, 0, 0, 0, "", ""},
        {"host moves a guest", {host_local, guest}, true, 0, 1, 0, 2, "move_member(1,2)", ""},
        {"guest cannot move others", {host_other, guest_local, fake_member(2, "Bob")}, false, 0, 2, 0, 3, "", ""},
        {"host moves himself within players: a seat request", {host_local, guest}, true, 1, 0, 0, 3,
         "request_seat(3)", ""},
        {"host moves himself onto an occupied seat: a swap", {host_local, guest}, true, 1, 0, 0, 1,
         "request_swap(1)", ""},
        {"host to spectators without host spectating", {host_local, guest}, true, 0, 0, 1, 0, "",
         "This room cannot run the match with the host in the spectator table."},
        {"host to spectators when the room allows it", {host_local, guest}, true, 1, 0, 1, 0, "move_member(0,8)", ""},
        {"guest asks for an empty seat", {host_other, guest_local}, false, 0, 1, 0, 2, "request_seat(2)", ""},
        {"spectator guest onto the host's seat, refused", {host_other, watching_local}, false, 0, 8, 0, 0, "",
         "This room cannot run the match with the host in the spectator table."},
        {"spectator guest onto the host's seat, allowed", {host_other, watching_local}, false, 1, 8, 0, 0,
         "request_swap(0)", ""},
        {"an unknown dragged seat", {host_local, guest}, true, 1, 6, 0, 1, "", ""},
    };
    for (const Case& c : cases) {
        // Decides the cases that would leave the host among the spectators. This includes a
        // spectator guest dropped on the host's seat, because the swap would put the host in the
        // guest's place.
        fake.host_can_spectate_answer = c.host_can_spectate;
        room(c.members, c.local_host);
        drop(c.dragged, c.group, c.place);
        // The "request_" count covers both request_seat and request_swap, so a case that expects
        // no call fails on either of them.
        const bool moved = fake_call_count(fake, "move_member") + fake_call_count(fake, "request_") > 0;
        if (c.call[0]) {
            EXPECT_TRUE(fake_called(fake, c.call)) << c.what;
        } else {
            // Checked only when no call is expected; a silent refusal and a refusal with a status
            // text both have to leave the service untouched.
            EXPECT_FALSE(moved) << c.what;
        }
        EXPECT_EQ(status(), c.status) << c.what;
    }
}

// Walks one room through refusals and then through absent service functions. Slots set to null
// stay null for the rest of the test, so the order of the steps matters.
TEST_F(MemberDrop, RefusalsAndMissingSlots) {
    room({fake_member(0, "Host", -1, false, true), fake_member(1, "Me", -1, true), fake_member(2, "Bob")}, false);
    // A non-zero result stands for a refusal, and the message names the occupant of the target
    // seat.
    fake.request_swap_result = 1;
    drop(1, 0, 2);
    EXPECT_EQ(status(), "Could not ask Bob to swap seats.");
    // Without a swap function an occupied seat cannot be asked for at all, so the text changes
    // from a refused request to a taken seat. Labels count from one: place 2 is P3.
    fake.table.request_swap = nullptr;
    drop(1, 0, 2);
    EXPECT_EQ(status(), "P3 is taken.");
    fake.request_seat_result = 1;
    drop(1, 0, 3);
    EXPECT_EQ(status(), "Could not move to P4 (seat refused by the host).");
    // A missing request_seat is reported in the same words as a refused one, so the user sees no
    // difference between them.
    fake.table.request_seat = nullptr;
    drop(1, 0, 3);
    EXPECT_EQ(status(), "Could not move to P4 (seat refused by the host).");

    // The room is rebuilt with the local player as host, so the drop now goes through move_member,
    // which the nulled request slots do not affect. Spectator place 1 is labelled S2.
    room({fake_member(0, "Me", -1, true, true), fake_member(1, "Ann")}, true);
    fake.move_result = 1;
    drop(1, 1, 1);
    EXPECT_EQ(status(), "Could not move Ann to S2.");
}

// The last argument says whether the local player is the host. It is passed straight to the
// function, so the host case needs no second room.
TEST_F(MemberDrop, WhoMayDrag) {
    room({fake_member(0, "Host", -1, false, true), fake_member(1, "Me", -1, true)}, false);
    EXPECT_FALSE(lobby_row_draggable(&fake.table, groups[0], 0, false));  // somebody else, not host
    EXPECT_TRUE(lobby_row_draggable(&fake.table, groups[0], 1, false));   // own row with request_seat
    EXPECT_FALSE(lobby_row_draggable(&fake.table, groups[0], 2, false));  // empty row
    // A guest's own row can be dragged only because he can ask for a seat or a swap; with both
    // functions gone there is nothing a drop could do.
    fake.table.request_seat = nullptr;
    fake.table.request_swap = nullptr;
    EXPECT_FALSE(lobby_row_draggable(&fake.table, groups[0], 1, false));
    EXPECT_TRUE(lobby_row_draggable(&fake.table, groups[0], 0, true));    // the host drags anybody
}

using LobbyFooter = NetplayFixture;

// Several reasons are set at the same time and then removed one by one, so each check shows that
// the earlier reason hides the later one. Changing the order in the function changes what the
// players are told first.
TEST_F(LobbyFooter, PlayReasonsInOrder) {
    // Zeroed so that a condition blocks only once the test sets it.
    LobbySnapshot s{};
    s.seated_count = 1;
    s.local_cannot_play = 1;
    EXPECT_STREQ(lobby_play_blocked_reason(s), "Waiting for another player to join");
    s.seated_count = 2;
    EXPECT_STREQ(lobby_play_blocked_reason(s), "Select your copy of the game first");
    s.local_cannot_play = 0;
    // Local files and another member's readiness both block here; what the local player can solve
    // himself is named before the wait for others.
    s.local_missing_files_count = 1;
    s.not_ready_count = 1;
    EXPECT_STREQ(lobby_play_blocked_reason(s), "Select the files this lobby's mods need first");
    s.local_missing_files_count = 0;
    EXPECT_STREQ(lobby_play_blocked_reason(s),
                 "Waiting for every player to be ready (their copy of the game, or this lobby's mods)");
    s.not_ready_count = 0;
    s.needs_files_count = 1;
    EXPECT_STREQ(lobby_play_blocked_reason(s), "Waiting for every player to select the files this lobby's mods need");
    s.needs_files_count = 0;
    // Null, not an empty string, is the answer when nothing blocks the start.
    EXPECT_EQ(lobby_play_blocked_reason(s), nullptr);
}

// Checks the values settled at the moment of starting. Where rollback sends a prediction it is
// four above the delay: 8 gives 12, 4 gives 8, and the manual 12 gives 16. Without rollback no
// prediction is sent, and a latency of 700 settles at a delay of 20.
TEST_F(LobbyFooter, StartSettlesDelayAndPrediction) {
    struct Case {
        // Latencies of 0 and -1 settle at a delay of 4, so neither those values nor the host's own
        // 500 raise the result. Each list needs at least one entry because the failure message
        // prints the first.
        std::vector<int> latencies;  // the other members; the host's own row has 500
        bool rollback, manual_delay, manual_prediction;
        int manual_delay_value;
        int delay;
        int prediction;  // -1: none sent
    } cases[] = {
        {{30, 130}, true, false, false, 0, 8, 12},
        {{30, 130}, false, false, false, 0, 7, -1},
        {{0, -1}, true, false, false, 0, 4, 8},
        {{0, -1}, false, false, false, 0, 4, -1},
        {{700}, false, false, false, 0, 20, -1},
        {{30}, true, true, false, 12, 12, 16},  // prediction follows the manual delay
    };
    for (const Case& c : cases) {
        fake.members = {fake_member(0, "Me", 500, true, true)};
        // The host has seat 0, so the other members are numbered from seat 1.
        for (size_t i = 0; i < c.latencies.size(); ++i)
            fake.members.push_back(fake_member(static_cast<int>(i + 1), "Other", c.latencies[i]));
        state->rollback_enabled = c.rollback;
        state->manual_input_delay = c.manual_delay;
        state->manual_input_prediction = c.manual_prediction;
        // In the manual case this is the player's value and has to come through unchanged; in the
        // others it starts at 0 and must be replaced by the computed delay.
        state->input_delay = c.manual_delay_value;
        state->input_prediction = 0;
        // Without this, a call recorded for an earlier case could satisfy a check for this one,
        // since two cases share the delay 4.
        fake.calls.clear();
        lobby_start_match(model, &fake.table);
        EXPECT_EQ(state->input_delay, c.delay) << c.latencies[0] << " rollback " << c.rollback;
        // The delay is sent exactly when it was computed; a manual delay is expected to cause no
        // such call here.
        EXPECT_EQ(fake_called(fake, "set_input_delay(" + std::to_string(c.delay) + ")"), !c.manual_delay);
        if (c.prediction < 0) {
            EXPECT_EQ(fake_call_count(fake, "set_input_prediction"), 0);
        } else {
            EXPECT_TRUE(fake_called(fake, "set_input_prediction(" + std::to_string(c.prediction) + ")"));
        }
        // std::to_string turns the bool into "1" or "0", which is how the fake records the
        // argument.
        EXPECT_TRUE(fake_called(fake, "set_rollback_enabled(" + std::to_string(c.rollback) + ")"));
        EXPECT_TRUE(fake_called(fake, "set_start_option(1)"));
        // The escaped bytes are the UTF-8 form of the ellipsis character, so the comparison does
        // not depend on how the source file is encoded.
        EXPECT_EQ(status(), "Starting match\xE2\x80\xA6");
    }
}

// A refusal and a missing start_match both end in the same message, while an accepted start with a
// match already pending goes straight on to play.
TEST_F(LobbyFooter, StartResults) {
    fake.start_result = 1;
    lobby_start_match(model, &fake.table);
    EXPECT_EQ(status(), "Could not start lobby (need at least two players, or server rejected start).");
    fake.table.start_match = nullptr;
    // Blanked so that the second check cannot pass on the text left by the first.
    netplay_set_status(model, "%s", "");
    lobby_start_match(model, &fake.table);
    EXPECT_EQ(status(), "Could not start lobby (need at least two players, or server rejected start).");

    // Accepted with the match already settled: taken at once.
    fake_netplay_install(fake);
    // start_match was set to null above, so the fake is installed again before a start that has to
    // be accepted. These answers come after the installation so that it cannot replace them.
    fake.start_result = 0;
    fake.start_option_answer = 1;
    fake.pending.active = 1;
    lobby_start_match(model, &fake.table);
    // The start option is switched off again once the match is taken.
    EXPECT_TRUE(fake_called(fake, "set_start_option(0)"));
    EXPECT_EQ(model->run_action, 1);
}

// Each value that belongs to a joined room is set beforehand, so a field that leaving forgets to
// clear shows up. Left behind, it would carry over into the next room or the list.
TEST_F(LobbyFooter, LeaveReturnsToTheList) {
    state->joined_lan_lobby = 1;
    state->lobby_settings_open = 1;
    state->lobby_list_requested = 1;
    // These flags are reached without the model, so resetting the model or its page state would
    // not clear them.
    lobby_room_flags().rom_prompt_later = true;
    model->room_size = 4;
    model->page = launcher_page_lobby;
    lobby_leave(model);
    EXPECT_TRUE(fake_called(fake, "leave_lobby"));
    EXPECT_EQ(model->page, launcher_page_netplay);
    EXPECT_FALSE(state->joined_lan_lobby || state->lobby_settings_open || state->lobby_list_requested);
    EXPECT_FALSE(lobby_room_flags().rom_prompt_later);
    EXPECT_EQ(model->room_size, 0);
}

// Runs in a temporary working directory because a successful creation writes its settings under
// the relative path "saves/netplay". The working directory belongs to the whole process, so
// TearDown has to restore it.
class HostLobby : public NetplayFixture {
protected:
    std::string previous;
    // Members are initialised in the order they are declared, so base has to stay above base_text,
    // which is made from it.
    int base = test_port_base();
    std::string base_text = std::to_string(base);
    void SetUp() override {
        NetplayFixture::SetUp();
        char cwd[4096];
        previous = getcwd(cwd, sizeof cwd) ? cwd : ".";
        // The process id keeps parallel runs apart. Tests in the same process share the folder,
        // which mkdir -p accepts when it already exists.
        std::string folder = ::testing::TempDir() + "netplay_host_" + std::to_string(::getpid());
        std::string command = "mkdir -p '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ASSERT_EQ(chdir(folder.c_str()), 0);
        std::snprintf(state->advertised_address, sizeof state->advertised_address, "10.0.0.2");
        std::snprintf(model->host_port_text, sizeof model->host_port_text, "%d", base);
        std::snprintf(model->host_lobby_name, sizeof model->host_lobby_name, "Ann's Lobby");
        state->host_max_players = 2;
        // The error text is reached without the model, so a message from an earlier test would
        // still be there.
        host_lobby_dialog_error()[0] = 0;
    }
    void TearDown() override {
        ASSERT_EQ(chdir(previous.c_str()), 0);
        NetplayFixture::TearDown();
    }
};

// Follows creation through its checks up to the service call. A LAN lobby insists on the chosen
// port and fails when it is busy, while an online lobby moves on to the next free one.
TEST_F(HostLobby, CreateChecks) {
    const std::string lan_busy =
        "Port " + base_text + " is already in use. Choose a different port for this LAN lobby.";
    const std::string none_free = "No free UDP port near " + base_text + ". Try again.";
    const std::string at_base = "10.0.0.2:" + base_text;
    const std::string at_next = "10.0.0.2:" + std::to_string(base + 1);
    struct Case {
        const char* what;
        bool lan;
        // A count of 1 holds only the base port, so the online search ends at base + 1. A count of
        // 32 holds base to base + 31 and leaves the search nothing to find.
        int busy;  // ports held from the base
        // A create result of -4 is reported as a busy port although the check beforehand passed;
        // another failure, such as 3, gets the general message.
        int validate, create_result;
        bool offered;
        bool created;
        std::string error;
        // Empty means that the case has to stop before create_lobby is called.
        std::string address;  // sent to create_lobby
    } cases[] = {
        {"LAN, free port", true, 0, 0, 0, true, true, "", at_base},
        {"LAN, busy port", true, 1, 0, 0, true, false, lan_busy, ""},
        {"online, next port", false, 1, 0, 0, true, true, "", at_next},
        {"online, none free", false, 32, 0, 0, true, false, none_free, ""},
        {"port taken at create", true, 0, 0, -4, true, false, lan_busy, at_base},
        {"create refused", false, 0, 0, 3, true, false, "Could not create lobby.", at_base},
        {"not offered", true, 0, 0, 0, false, false, "Disc TOC not valid for netplay.", ""},
        {"name refused", true, 0, 1, 0, true, false, "", ""},
    };
    for (Case& c : cases) {
        // Each case starts from a newly installed fake, which the exact call counts below rely on.
        // The answers for the case therefore have to be set after this line.
        fake_netplay_install(fake);
        fake.validate_result = c.validate;
        fake.create_result = c.create_result;
        can_netplay(c.offered);
        std::vector<int> held;
        for (int k = 0; k < c.busy; ++k)
            held.push_back(base + k);
        // Lives for one pass of the loop, so the ports are free again for the next case, which may
        // need the base port.
        UdpPortHold hold(held);
        state->host_dialog_lan = c.lan;
        state->host_dialog_open = 1;
        state->lobby_name_error[0] = 0;
        host_lobby_dialog_error()[0] = 0;
        // Written again for each case because a successful online creation stores the port it
        // really used, which may be base + 1.
        std::snprintf(model->host_port_text, sizeof model->host_port_text, "%d", base);
        EXPECT_EQ(host_lobby_create(model), c.created) << c.what;
        EXPECT_EQ(host_lobby_dialog_error(), c.error) << c.what;
        EXPECT_EQ(fake_call_count(fake, "create_lobby"), c.address.empty() ? 0 : 1) << c.what;
        // The recorded call ends with the LAN flag and the player count, the 2 that SetUp put in
        // host_max_players.
        if (!c.address.empty()) {
            EXPECT_TRUE(fake_called(fake, "create_lobby(Ann's Lobby," + c.address + ",,*," + (c.lan ? "1" : "0") +
                                              ",2)"))
                << c.what;
        }
        // A refused name is reported in its own field, which is why the dialog error for that case
        // is expected to stay empty.
        if (c.validate) {
            EXPECT_STREQ(state->lobby_name_error, "That lobby name can't be used. Please rename the lobby.");
        }
        // The dialog closes only on success; after a failure it stays open with the user's
        // entries.
        EXPECT_EQ(state->host_dialog_open == 0, c.created) << c.what;
    }
}

// Holding the base port forces the online path to take the next one, so the checks can tell the
// port actually used from the one typed in.
TEST_F(HostLobby, SuccessRemembersTheRoom) {
    UdpPortHold hold({base});
    state->host_dialog_lan = 0;
    fake.connected = 1;
    ASSERT_TRUE(host_lobby_create(model));
    EXPECT_EQ(std::string(model->host_port_text), std::to_string(base + 1));
    // The address is stored for an online lobby too, with the new port, so a filled
    // lan_lobby_address does not by itself mean a LAN room.
    EXPECT_EQ(std::string(state->lan_lobby_address), "10.0.0.2:" + std::to_string(base + 1));
    EXPECT_STREQ(state->selected_address, "10.0.0.2");
    EXPECT_EQ(model->room_size, 2);
    EXPECT_FALSE(state->joined_lan_lobby);  // online and connected
    // access returns 0 when the file can be read. The relative path resolves inside the folder
    // that SetUp entered.
    EXPECT_EQ(access("saves/netplay/network settings", R_OK), 0);

    // Enabled only with a usable port text and address.
    struct Enable {
        // Both ends of the range are tried: 65535 is accepted, 0 and 65536 are not. The leading
        // space in " 80" is refused although atoi would skip it, so the text itself is checked and
        // not only its number.
        const char* port;
        // "Unavailable" is the text the address refresh writes when there is no address, so it has
        // to count as none.
        const char* address;
        bool enabled;
    } enables[] = {{"65535", "10.0.0.2", true}, {"0", "10.0.0.2", false},  {"65536", "10.0.0.2", false},
                   {"-1", "10.0.0.2", false},   {" 80", "10.0.0.2", false}, {"7777", "Unavailable", false}};
    for (const Enable& e : enables) {
        std::snprintf(model->host_port_text, sizeof model->host_port_text, "%s", e.port);
        std::snprintf(state->advertised_address, sizeof state->advertised_address, "%s", e.address);
        EXPECT_EQ(host_lobby_can_create(model), e.enabled) << e.port << " " << e.address;
    }
}

}  // namespace
