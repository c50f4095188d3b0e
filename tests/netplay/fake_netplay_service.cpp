/*
 * Answers each netplay call from a FakeNetplay record that the test fills, so launcher code can
 * run against a scripted service. fake_netplay_install binds the callbacks to one record through
 * the table's user pointer. Each callback turns that pointer back into the record and appends its
 * call to the log before it answers. Most setters only log, and a few write a field that a later
 * query returns, so a test sets the other state changes by hand. fake_called and fake_call_count
 * then search the log, and the builders at the end make list entries with predictable ids.
 */
#include "fake_netplay_service.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The cast is unchecked: user has to be the FakeNetplay address that fake_netplay_install stored
// in the table, not a pointer to the table or to some other object.
FakeNetplay& fake_of(void* user) { return *static_cast<FakeNetplay*>(user); }

// These overloads fix how an argument looks in the log, and so what a test has to pass to
// fake_called. Text appears unquoted and unescaped, so a comma inside a name looks like an
// argument separator. A null text becomes (null), which keeps it apart from an empty one.
std::string arg(const char* text) { return text ? text : "(null)"; }
// Flags go through here too, as the callbacks take them as int: an enabled option is logged as 1,
// not as true.
std::string arg(int value) { return std::to_string(value); }
// Takes the pointers that are not text, such as records and int outputs. An address changes from
// run to run, so a fixed star keeps the entry comparable. A null pointer of these types also gives
// a star, so the log can't show whether one was passed.
template <typename T> std::string arg(const T*) { return "*"; }

// Entry index of a list into out: non-zero when it exists.
template <typename T>
int copy_at(const std::vector<T>& list, int index, T* out) {
    // The size is cast to int so that the comparison is signed; the negative test comes first,
    // which makes the size_t cast below harmless. With three entries, indexes 0 to 2 succeed,
    // while -1 and 3 return 0 and leave out as the caller had it.
    if (index < 0 || index >= static_cast<int>(list.size()))
        return 0;
    *out = list[static_cast<size_t>(index)];
    // The entry has been copied out by value, so later changes to the test's list don't reach the
    // caller's record.
    return 1;
}

const char* fake_lobby_server_url(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("lobby_server_url");
    // The pointer refers to the string inside the record. It holds until the test changes that
    // string or the record goes away, so a caller that needs it longer has to copy it.
    return f.lobby_server.c_str();
}

void fake_set_lobby_server_url(void* user, const char* url) {
    FakeNetplay& f = fake_of(user);
    // Only the log sees the new URL: lobby_server stays as it was, and fake_lobby_server_url keeps
    // returning what the test put there.
    f.calls.push_back(std::string("set_lobby_server_url(") + arg(url) + ")");
}

void fake_connect(void* user) {
    FakeNetplay& f = fake_of(user);
    // Neither connected nor connecting changes here. A test plays the progress of a connection by
    // setting those two fields between polls.
    f.calls.push_back("connect");
}

int fake_is_connected(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("is_connected");
    return f.connected;
}

void fake_poll(void* user) {
    FakeNetplay& f = fake_of(user);
    // Polling delivers nothing by itself. To imitate an update that arrives during a poll, the
    // test edits the record and then lets the code under test query it again.
    f.calls.push_back("poll");
}

void fake_set_player_name(void* user, const char* name) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("set_player_name(") + arg(name) + ")");
}

void fake_request_lobby_list(void* user) {
    FakeNetplay& f = fake_of(user);
    // The list isn't refreshed or cleared: whatever the test holds in lobbies is visible before
    // and after the request.
    f.calls.push_back("request_lobby_list");
}

int fake_lobby_count(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("lobby_count");
    // Counted from the same vector that fake_get_lobby reads, so every index below this count
    // succeeds as long as the test leaves the list alone in between. The other count and get pairs
    // work the same way.
    return static_cast<int>(f.lobbies.size());
}

int fake_get_lobby(void* user, int index, NetplayLobbyInfo* out) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("get_lobby(") + arg(index) + "," + arg(out) + ")");
    // The call is logged even when the index is out of range, so call counts include failed
    // lookups. A lookup of entry 2 is logged as get_lobby(2,*).
    return copy_at(f.lobbies, index, out);
}

int fake_detect_local_address(void* user, char* buffer, int size) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("detect_local_address(") + arg(buffer) + "," + arg(size) + ")");
    // An empty detected_address, the default, plays a failed detection: the caller gets 0 and its
    // buffer isn't written.
    if (f.detected_address.empty())
        return 0;
    // snprintf cuts the text to size - 1 characters and ends it with a null, and the call still
    // counts as a success. With size 4, an address text of abcdef arrives as abc.
    std::snprintf(buffer, size, "%s", f.detected_address.c_str());
    return 1;
}

int fake_get_public_address(void* user, char* buffer, int size) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("get_public_address(") + arg(buffer) + "," + arg(size) + ")");
    // This lookup has no field behind it: it fails on every call and leaves the buffer as it was.
    return 0;
}

int fake_create_lobby(void* user, const char* name, const char* host_address, const char* password, const LauncherSettings* settings, int lan, int max_players) {
    FakeNetplay& f = fake_of(user);
    // The settings appear only as a star, so a test can check that they were passed in this
    // position but not what they held. A LAN room named Room on host h, without a password and for
    // two players, is logged as create_lobby(Room,h,(null),*,1,2).
    f.calls.push_back(std::string("create_lobby(") + arg(name) + "," + arg(host_address) + "," + arg(password) + "," + arg(settings) + "," + arg(lan) + "," + arg(max_players) + ")");
    // Success doesn't put the player in a room: in_lobby_answer, is_host_answer and members keep
    // the values the test gave them.
    return f.create_result;
}

int fake_join_lobby(void* user, const NetplayLobbyInfo* lobby, const char* password, const char* bind_address) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("join_lobby(") + arg(lobby) + "," + arg(password) + "," + arg(bind_address) + ")");
    // The log shows the lobby only as a star, so its key is kept here for the test to see which
    // entry was picked. It is stored as a string of its own and outlives the caller's record. The
    // key is replaced on each call, also when join_result reports a failure.
    f.joined_key = lobby ? lobby->key : "";
    return f.join_result;
}

void fake_leave_lobby(void* user) {
    FakeNetplay& f = fake_of(user);
    // in_lobby_answer isn't cleared, so the code under test still sees itself in the lobby until
    // the test changes that field.
    f.calls.push_back("leave_lobby");
}

int fake_in_lobby(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("in_lobby");
    // This answer starts at 1, unlike most of the others: a fresh record already counts as being
    // in a lobby, and a test of the lobby browser has to set it to 0.
    return f.in_lobby_answer;
}

int fake_is_host(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("is_host");
    return f.is_host_answer;
}

int fake_member_count(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("member_count");
    return static_cast<int>(f.members.size());
}

int fake_get_member(void* user, int index, NetplayMember* out) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("get_member(") + arg(index) + "," + arg(out) + ")");
    return copy_at(f.members, index, out);
}

int fake_move_member(void* user, int from_seat, int to_seat) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("move_member(") + arg(from_seat) + "," + arg(to_seat) + ")");
    // The members keep their seats even when the result reports success. A test that expects the
    // new order has to rearrange the list itself.
    return f.move_result;
}

void fake_set_start_option(void* user, int option) {
    FakeNetplay& f = fake_of(user);
    // The option isn't stored. fake_start_option_query answers from start_option_answer, which is
    // one value for whatever option is asked about.
    f.calls.push_back(std::string("set_start_option(") + arg(option) + ")");
}

int fake_start_match(void* user, const LauncherSettings* settings) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("start_match(") + arg(settings) + ")");
    // A successful start doesn't make a launch pending. The test fills pending and sets its active
    // field to let the launch queries see a match.
    return f.start_result;
}

int fake_has_pending_launch(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("has_pending_launch");
    // The comparison turns any non-zero active value into 1, so callers get a plain yes or no.
    return f.pending.active != 0;
}

void fake_consume_launch(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("consume_launch");
    // Only the active flag is dropped; the other match fields stay in the record. From here on
    // fake_has_pending_launch answers 0, which keeps one launch from being handled twice.
    f.pending.active = 0;
}

// Copies the match whether or not it is active, so the caller has to go by the return value and
// not by the contents of out. Reading doesn't consume the launch: repeated calls give the same
// answer until fake_consume_launch runs. Unlike the list lookups, it writes to out on every call.
int fake_get_pending_launch(void* user, NetplayMatch* out) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("get_pending_launch(") + arg(out) + ")");
    *out = f.pending;
    return f.pending.active != 0;
}

int fake_get_host_address(void* user, int index, NetplayHostAddress* out) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("get_host_address(") + arg(index) + "," + arg(out) + ")");
    return copy_at(f.host_addresses, index, out);
}

void fake_kick(void* user, int seat) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("kick(") + arg(seat) + ")");
}

const char* fake_last_error_code(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("last_error_code");
    // Errors are text codes that the test sets beforehand; no callback here puts one in, so a
    // failing result such as join_result needs its code set separately. The pointer shouldn't be
    // kept across fake_clear_error, which changes the string.
    return f.error_code.c_str();
}

void fake_clear_error(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("clear_error");
    f.error_code.clear();
}

int fake_input_delay(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("input_delay");
    return f.input_delay_answer;
}

void fake_set_input_delay(void* user, int frames) {
    FakeNetplay& f = fake_of(user);
    // input_delay_answer stays as it is, so reading the delay back gives the test's value, by
    // default 4, whatever was set. The rollback and input prediction setters behave likewise.
    f.calls.push_back(std::string("set_input_delay(") + arg(frames) + ")");
}

int fake_room_capacity(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("room_capacity");
    return f.room_capacity_answer;
}

int fake_rollback_enabled(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("rollback_enabled");
    return f.rollback_answer;
}

void fake_set_rollback_enabled(void* user, int enabled) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("set_rollback_enabled(") + arg(enabled) + ")");
}

int fake_input_prediction(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("input_prediction");
    return f.input_prediction_answer;
}

void fake_set_input_prediction(void* user, int frames) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("set_input_prediction(") + arg(frames) + ")");
}

int fake_is_connecting(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("is_connecting");
    return f.connecting;
}

int fake_tandem_available(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("tandem_available");
    return f.tandem;
}

int fake_lobby_kind(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("lobby_kind");
    return f.lobby_kind_answer;
}

void fake_set_lobby_kind(void* user, int kind) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("set_lobby_kind(") + arg(kind) + ")");
    // Written back, so the next fake_lobby_kind returns the kind just set. Code that sets a value
    // and draws it from the query in the next frame needs this.
    f.lobby_kind_answer = kind;
}

int fake_lobby_mod_count(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("lobby_mod_count");
    return static_cast<int>(f.lobby_mods.size());
}

int fake_get_lobby_mod(void* user, int index, NetplayLobbyMod* out) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("get_lobby_mod(") + arg(index) + "," + arg(out) + ")");
    return copy_at(f.lobby_mods, index, out);
}

int fake_start_option_query(void* user, int option) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("start_option_query(") + arg(option) + ")");
    // The option number shows up in the log but doesn't affect the answer; options that must
    // differ can't be told apart through this one field.
    return f.start_option_answer;
}

int fake_request_seat(void* user, int seat) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("request_seat(") + arg(seat) + ")");
    return f.request_seat_result;
}

int fake_request_swap(void* user, int seat) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("request_swap(") + arg(seat) + ")");
    return f.request_swap_result;
}

int fake_get_swap_request(void* user, char* name, int name_size, int* seat) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("get_swap_request(") + arg(name) + "," + arg(name_size) + "," + arg(seat) + ")");
    // A request exists as soon as either field is set: a seat of 0 or more without a name counts,
    // and so does a name with the seat still at -1. Only the default pair, -1 and no name, means
    // that nobody asked, and then neither output is written.
    if (f.swap_request_seat < 0 && f.swap_request_name.empty())
        return 0;
    // The name is cut to name_size - 1 characters, while the seat is passed on unchanged, even
    // when it is -1.
    std::snprintf(name, name_size, "%s", f.swap_request_name.c_str());
    *seat = f.swap_request_seat;
    return 1;
}

void fake_answer_swap(void* user, int swap) {
    FakeNetplay& f = fake_of(user);
    // The request stays open after the answer, so fake_get_swap_request reports it again until the
    // test resets both of its fields.
    f.calls.push_back(std::string("answer_swap(") + arg(swap) + ")");
}

int fake_swap_state(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("swap_state");
    return f.swap_state_answer;
}

void fake_clear_swap_state(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("clear_swap_state");
    // Zero is also the starting value, so this brings swap_state back to what a new record
    // reports. The incoming request is kept in separate fields and isn't touched.
    f.swap_state_answer = 0;
}

int fake_spectators_allowed(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("spectators_allowed");
    return f.spectators_allowed_answer;
}

void fake_set_spectators_allowed(void* user, int allowed) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("set_spectators_allowed(") + arg(allowed) + ")");
    // Changes what fake_spectators_allowed returns, but not fake_spectators_enabled, which has its
    // own field. A test can therefore hold the two apart, for example allowed at 1 and enabled at
    // 0.
    f.spectators_allowed_answer = allowed;
}

int fake_spectators_enabled(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("spectators_enabled");
    return f.spectators_enabled_answer;
}

int fake_spectator_slot_count(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("spectator_slot_count");
    return f.spectator_slots;
}

int fake_first_spectator_seat(void* user, int reserved) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("first_spectator_seat(") + arg(reserved) + ")");
    // The argument is logged but has no influence on the seat returned.
    return f.first_spectator;
}

void fake_set_memcard_offer(void* user, int local_state, int offer) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("set_memcard_offer(") + arg(local_state) + "," + arg(offer) + ")");
}

int fake_guest_cards_allowed(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("guest_cards_allowed");
    return f.guest_cards;
}

void fake_set_guest_cards_allowed(void* user, int allowed) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("set_guest_cards_allowed(") + arg(allowed) + ")");
    // The one card setting that is stored. It starts at 1, so guest cards are allowed until
    // something turns them off, while fake_set_memcard_offer leaves only its log entry.
    f.guest_cards = allowed;
}

int fake_send_room_chat(void* user, const char* text) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("send_room_chat(") + arg(text) + ")");
    // A sent line isn't added to room_chat, so it doesn't come back as an echo; the test appends
    // one with fake_chat_line if the page should show it. The result field is shared with
    // fake_send_server_chat, so both chats succeed or fail together.
    return f.chat_send_result;
}

int fake_room_chat_line_count(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("room_chat_line_count");
    return static_cast<int>(f.room_chat.size());
}

int fake_get_room_chat_line(void* user, int index, NetplayChatLine* out) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("get_room_chat_line(") + arg(index) + "," + arg(out) + ")");
    return copy_at(f.room_chat, index, out);
}

int fake_host_can_spectate(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("host_can_spectate");
    return f.host_can_spectate_answer;
}

int fake_online_player_count(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("online_player_count");
    return static_cast<int>(f.online.size());
}

int fake_get_online_player(void* user, int index, NetplayOnlinePlayer* out) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("get_online_player(") + arg(index) + "," + arg(out) + ")");
    return copy_at(f.online, index, out);
}

int fake_send_server_chat(void* user, const char* text) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("send_server_chat(") + arg(text) + ")");
    return f.chat_send_result;
}

int fake_server_chat_line_count(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("server_chat_line_count");
    return static_cast<int>(f.server_chat.size());
}

int fake_get_server_chat_line(void* user, int index, NetplayChatLine* out) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("get_server_chat_line(") + arg(index) + "," + arg(out) + ")");
    return copy_at(f.server_chat, index, out);
}

int fake_validate_name(void* user, const char* name) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("validate_name(") + arg(name) + ")");
    return f.validate_result;
}

int fake_sign_in_available(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("sign_in_available");
    return f.sign_in_offered;
}

int fake_start_sign_in(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("start_sign_in");
    // Starting a sign-in doesn't move the state that fake_sign_in_state returns. The test steps
    // sign_in through its values to play the stages.
    return f.start_sign_in_result;
}

int fake_sign_in_state(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("sign_in_state");
    return f.sign_in;
}

const char* fake_account_display_name(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("account_display_name");
    return f.account_name.c_str();
}

const char* fake_account_handle(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("account_handle");
    return f.account_handle.c_str();
}

const char* fake_sign_in_error(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("sign_in_error");
    return f.sign_in_error_text.c_str();
}

void fake_sign_out(void* user) {
    FakeNetplay& f = fake_of(user);
    // The sign-in state, account name and handle remain, so the account still looks signed in
    // until the test resets them.
    f.calls.push_back("sign_out");
}

int fake_set_account_display_name(void* user, const char* name) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("set_account_display_name(") + arg(name) + ")");
    // account_name isn't updated, whatever the result says, so fake_account_display_name goes on
    // returning the old name.
    return f.set_account_name_result;
}

int fake_report_message(void* user, const char* const* message_ids, int count, const char* reason, const char* note) {
    FakeNetplay& f = fake_of(user);
    // The ids appear as one star because they come as an array of pointers, not as text. With two
    // messages, reason spam and no note, the entry reads report_message(*,2,spam,(null)).
    f.calls.push_back(std::string("report_message(") + arg(message_ids) + "," + arg(count) + "," + arg(reason) + "," + arg(note) + ")");
    return f.report_result;
}

void fake_set_blocked_accounts(void* user, const char* ids) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("set_blocked_accounts(") + arg(ids) + ")");
    f.blocked = ids;
}

void fake_set_list_scope(void* user, int scope) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("set_list_scope(") + arg(scope) + ")");
}

int fake_queue_count(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("queue_count");
    return static_cast<int>(f.queues.size());
}

int fake_get_queue(void* user, int index, NetplayQueueInfo* out) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("get_queue(") + arg(index) + "," + arg(out) + ")");
    return copy_at(f.queues, index, out);
}

int fake_join_automatch(void* user, const char* queue_id) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("join_automatch(") + arg(queue_id) + ")");
    // A successful join leaves automatch.queue_state alone, although fake_leave_automatch clears
    // it. The test sets the queued state itself.
    return f.join_automatch_result;
}

int fake_match_state(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("match_state");
    return f.match_state_answer;
}

int fake_get_match_offer(void* user, NetplayMatchOffer* out) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("get_match_offer(") + arg(out) + ")");
    *out = f.offer;
    // An offer counts as present when its opponent has a name; a default offer has none and gives
    // 0. The record is copied out in both cases, so a test that fills the other fields but forgets
    // the name offers no match.
    return f.offer.opponent_name[0] != 0;
}

void fake_answer_match(void* user, int accept) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("answer_match(") + arg(accept) + ")");
}

const char* fake_matchmaking_message(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("matchmaking_message");
    return f.matchmaking.c_str();
}

int fake_set_max_players(void* user, int players) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("set_max_players(") + arg(players) + ")");
    return f.set_max_players_answer;
}

void fake_enable_option_b(void* user, int enable) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("enable_option_b(") + arg(enable) + ")");
}

void fake_match_relay(void* user, char* buffer, int size) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("match_relay(") + arg(buffer) + "," + arg(size) + ")");
    std::snprintf(buffer, size, "%s", "");
}

void fake_set_can_play(void* user, int can_play) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("set_can_play(") + arg(can_play) + ")");
}

int fake_has_public_endpoint(void* user, int reserved) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("has_public_endpoint(") + arg(reserved) + ")");
    return f.public_endpoint;
}

void fake_enable_option_a(void* user, int enable) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("enable_option_a(") + arg(enable) + ")");
}

int fake_player_limit(void* user, int online) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back(std::string("player_limit(") + arg(online) + ")");
    // The limit depends on the flag: with the defaults, 0 gives the LAN limit of 2 and any
    // non-zero value gives the online limit of 4.
    return online ? f.player_limit_online : f.player_limit_lan;
}

int fake_automatch_status(void* user, NetplayAutomatchStatus* out) {
    FakeNetplay& f = fake_of(user);
    // Logged without the output argument, unlike the other callbacks that fill a record. A test
    // has to look for automatch_status, as automatch_status(*) never matches.
    f.calls.push_back("automatch_status");
    *out = f.automatch;
    // Succeeds even when nothing is queued; the caller learns that from the queue_state it
    // received.
    return 1;
}

void fake_leave_automatch(void* user) {
    FakeNetplay& f = fake_of(user);
    f.calls.push_back("leave_automatch");
    // Later status calls report a queue_state of 0, while the remaining status fields keep their
    // values.
    f.automatch.queue_state = 0;
}

}  // namespace

// Has to run before the code under test uses the table, and before a test nulls slots, since it
// fills them all again. The answers in the record aren't reset, so they may be set before or after
// this call.
void fake_netplay_install(FakeNetplay& fake) {
    // Starting from an empty table leaves a slot without an assignment below null. A new slot in
    // NetplayServiceTable therefore needs both a callback and a line here.
    fake.table = NetplayServiceTable{};
    fake.calls.clear();
    // The table points back into the record that holds it. The record must stay where it is while
    // the table is in use: a copy of it would still log to and answer from the original.
    fake.table.user = &fake;
    fake.table.player_limit = fake_player_limit;
    fake.table.lobby_server_url = fake_lobby_server_url;
    fake.table.set_lobby_server_url = fake_set_lobby_server_url;
    fake.table.connect = fake_connect;
    fake.table.is_connected = fake_is_connected;
    fake.table.poll = fake_poll;
    fake.table.set_player_name = fake_set_player_name;
    fake.table.request_lobby_list = fake_request_lobby_list;
    fake.table.lobby_count = fake_lobby_count;
    fake.table.get_lobby = fake_get_lobby;
    fake.table.detect_local_address = fake_detect_local_address;
    fake.table.get_public_address = fake_get_public_address;
    fake.table.create_lobby = fake_create_lobby;
    fake.table.join_lobby = fake_join_lobby;
    fake.table.leave_lobby = fake_leave_lobby;
    fake.table.in_lobby = fake_in_lobby;
    fake.table.is_host = fake_is_host;
    fake.table.member_count = fake_member_count;
    fake.table.get_member = fake_get_member;
    fake.table.move_member = fake_move_member;
    fake.table.set_start_option = fake_set_start_option;
    fake.table.start_match = fake_start_match;
    fake.table.has_pending_launch = fake_has_pending_launch;
    fake.table.consume_launch = fake_consume_launch;
    fake.table.get_pending_launch = fake_get_pending_launch;
    fake.table.get_host_address = fake_get_host_address;
    fake.table.kick = fake_kick;
    fake.table.last_error_code = fake_last_error_code;
    fake.table.clear_error = fake_clear_error;
    fake.table.input_delay = fake_input_delay;
    fake.table.set_input_delay = fake_set_input_delay;
    fake.table.room_capacity = fake_room_capacity;
    fake.table.rollback_enabled = fake_rollback_enabled;
    fake.table.set_rollback_enabled = fake_set_rollback_enabled;
    fake.table.input_prediction = fake_input_prediction;
    fake.table.set_input_prediction = fake_set_input_prediction;
    fake.table.is_connecting = fake_is_connecting;
    fake.table.tandem_available = fake_tandem_available;
    fake.table.lobby_kind = fake_lobby_kind;
    fake.table.set_lobby_kind = fake_set_lobby_kind;
    fake.table.lobby_mod_count = fake_lobby_mod_count;
    fake.table.get_lobby_mod = fake_get_lobby_mod;
    fake.table.start_option_query = fake_start_option_query;
    fake.table.request_seat = fake_request_seat;
    fake.table.request_swap = fake_request_swap;
    fake.table.get_swap_request = fake_get_swap_request;
    fake.table.answer_swap = fake_answer_swap;
    fake.table.swap_state = fake_swap_state;
    fake.table.clear_swap_state = fake_clear_swap_state;
    fake.table.spectators_allowed = fake_spectators_allowed;
    fake.table.set_spectators_allowed = fake_set_spectators_allowed;
    fake.table.spectators_enabled = fake_spectators_enabled;
    fake.table.spectator_slot_count = fake_spectator_slot_count;
    fake.table.first_spectator_seat = fake_first_spectator_seat;
    fake.table.set_memcard_offer = fake_set_memcard_offer;
    fake.table.guest_cards_allowed = fake_guest_cards_allowed;
    fake.table.set_guest_cards_allowed = fake_set_guest_cards_allowed;
    fake.table.send_room_chat = fake_send_room_chat;
    fake.table.room_chat_line_count = fake_room_chat_line_count;
    fake.table.get_room_chat_line = fake_get_room_chat_line;
    fake.table.host_can_spectate = fake_host_can_spectate;
    fake.table.online_player_count = fake_online_player_count;
    fake.table.get_online_player = fake_get_online_player;
    fake.table.send_server_chat = fake_send_server_chat;
    fake.table.server_chat_line_count = fake_server_chat_line_count;
    fake.table.get_server_chat_line = fake_get_server_chat_line;
    fake.table.validate_name = fake_validate_name;
    fake.table.sign_in_available = fake_sign_in_available;
    fake.table.start_sign_in = fake_start_sign_in;
    fake.table.sign_in_state = fake_sign_in_state;
    fake.table.account_display_name = fake_account_display_name;
    fake.table.account_handle = fake_account_handle;
    fake.table.sign_in_error = fake_sign_in_error;
    fake.table.sign_out = fake_sign_out;
    fake.table.set_account_display_name = fake_set_account_display_name;
    fake.table.report_message = fake_report_message;
    fake.table.set_blocked_accounts = fake_set_blocked_accounts;
    fake.table.set_list_scope = fake_set_list_scope;
    fake.table.queue_count = fake_queue_count;
    fake.table.get_queue = fake_get_queue;
    fake.table.join_automatch = fake_join_automatch;
    fake.table.match_state = fake_match_state;
    fake.table.get_match_offer = fake_get_match_offer;
    fake.table.answer_match = fake_answer_match;
    fake.table.matchmaking_message = fake_matchmaking_message;
    fake.table.set_max_players = fake_set_max_players;
    fake.table.enable_option_b = fake_enable_option_b;
    fake.table.match_relay = fake_match_relay;
    fake.table.set_can_play = fake_set_can_play;
    fake.table.has_public_endpoint = fake_has_public_endpoint;
    fake.table.enable_option_a = fake_enable_option_a;
    fake.table.automatch_status = fake_automatch_status;
    fake.table.leave_automatch = fake_leave_automatch;
}

// Compares whole entries, arguments included: kick doesn't match kick(2), but kick(2) does. Calls
// without logged arguments have no parentheses, as in leave_lobby.
bool fake_called(const FakeNetplay& fake, const std::string& call) {
    for (const std::string& c : fake.calls)
        if (c == call)
            return true;
    return false;
}

// Counts entries that begin with the prefix, whatever their arguments. Include the opening
// parenthesis where names overlap: get_lobby also counts get_lobby_mod(0,*), while get_lobby(
// doesn't. An empty prefix counts the whole log.
int fake_call_count(const FakeNetplay& fake, const std::string& prefix) {
    int count = 0;
    // Searching backwards from position 0 can only match at the start, so a prefix found in the
    // middle of an entry doesn't count.
    for (const std::string& c : fake.calls)
        count += c.rfind(prefix, 0) == 0;
    return count;
}

// Builds a member that is ready from the start; a test of the waiting state clears ready
// afterwards. The account id comes from the name, so Ann gets acct-Ann, and two members of the
// same name share an account. Names too long for the fields are cut.
NetplayMember fake_member(int seat, const char* name, int latency, bool local, bool host) {
    NetplayMember member{};
    member.seat = seat;
    std::snprintf(member.name, sizeof member.name, "%s", name);
    std::snprintf(member.account_id, sizeof member.account_id, "acct-%s", name);
    member.ready = 1;
    member.latency_ms = latency;
    member.is_local = local;
    member.is_host = host;
    return member;
}

NetplayLobbyInfo fake_lobby(const char* key, const char* name, int players, int max_players, int password) {
    NetplayLobbyInfo info{};
    std::snprintf(info.key, sizeof info.key, "%s", key);
    std::snprintf(info.name, sizeof info.name, "%s", name);
    info.players = players;
    info.max_players = max_players;
    info.password_protected = password;
    // Latency isn't a parameter: each built lobby starts at -1, the same value that fake_member
    // has as its default, and a test that needs a measured value sets it on the result.
    info.latency_ms = -1;
    return info;
}

// Uses the same account rule as fake_member, so a line from Ann belongs to the member Ann. Serial
// 7 gives message id m7; lines that must be told apart need different serials, as nothing here
// numbers them.
NetplayChatLine fake_chat_line(const char* sender, const char* text, uint32_t serial, bool local) {
    NetplayChatLine line{};
    std::snprintf(line.sender, sizeof line.sender, "%s", sender);
    std::snprintf(line.text, sizeof line.text, "%s", text);
    std::snprintf(line.account_id, sizeof line.account_id, "acct-%s", sender);
    std::snprintf(line.message_id, sizeof line.message_id, "m%u", serial);
    line.serial = serial;
    line.from_local = local;
    return line;
}
