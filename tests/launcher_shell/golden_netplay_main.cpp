// The launcher with a netplay service and a memory-card service of the
// tests' own, for the golden pictures of the netplay pages and the memory-card
// manager: a signed-in player, three lobbies, players online, server chat, a
// room of three with its chat, and a card with saves. No network traffic and
// no card file: every answer comes from the fakes.
//   golden_netplay_launcher CONFIG [PLATFORM]
// PLATFORM "psx" gives a console with memory cards and opens the memory-card
// manager over both slots' cards before the first frame (no dashboard section
// of the launcher offers its button); the netplay pages are the NES ones.
#include <cstdio>
#include <string>

#include "fake_card_service.h"
#include "fake_netplay_service.h"
#include "golden_launch.h"

namespace {

NetplayOnlinePlayer online(const char* name, const char* country, bool local, bool in_lobby, bool hosting) {
    NetplayOnlinePlayer player{};
    std::snprintf(player.name, sizeof player.name, "%s", name);
    std::snprintf(player.account_id, sizeof player.account_id, "acct-%s", name);
    std::snprintf(player.country, sizeof player.country, "%s", country);
    player.is_local = local;
    player.in_lobby = in_lobby;
    player.hosting = hosting;
    return player;
}

void fill(FakeNetplay& fake) {
    fake_netplay_install(fake);
    fake.connected = 1;
    fake.sign_in = 2;
    fake.account_name = "Ann";
    fake.account_handle = "ann";
    fake.lobby_server = "wss://lobby.example/";
    fake.lobbies = {fake_lobby("k1", "Friday league", 1, 2), fake_lobby("k2", "Overtime only", 2, 4, 1),
                    fake_lobby("lan:192.168.1.20:7777", "Basement rink", 1, 2)};
    fake.lobbies[0].latency_ms = 42;
    fake.lobbies[1].latency_ms = 118;
    fake.lobbies[1].latency_estimated = 1;
    std::snprintf(fake.lobbies[0].country, sizeof fake.lobbies[0].country, "se");
    fake.online = {online("Ann", "ca", true, false, false), online("Bob", "se", false, true, true),
                   online("Cy", "fi", false, false, false)};
    fake.server_chat = {fake_chat_line("Bob", "anyone up for a match?", 1), fake_chat_line("Cy", "after dinner", 2)};
    fake.automatch = {1, 0, 0, 0};
    fake.room_capacity_answer = 4;
    fake.is_host_answer = 1;
    NetplayMember cy = fake_member(2, "Cy", 130);
    cy.ready = 0;
    NetplayMember bob = fake_member(1, "Bob", 30);
    bob.has_card = 1;
    fake.members = {fake_member(0, "Ann", -1, true, true), bob, cy};
    fake.room_chat = {fake_chat_line("Bob", "ready when you are", 1), fake_chat_line("Ann", "one sec", 2, true)};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CONFIG [PLATFORM]\n", argv[0]);
        return 2;
    }
    static FakeNetplay fake;
    fill(fake);
    static FakeCardService cards;
    fake_card_install(cards);
    fake_card_fill(cards, 0, {"RINK", "LEAGUE", "SHOOTOUT"});
    fake_card_fill(cards, 1, {});
    LaunchDescriptor descriptor = golden_nes_descriptor(argv[1]);
    descriptor.netplay_enabled = 1;
    descriptor.netplay_service = &fake.table;
    descriptor.card_service = &cards.table;
    if (argc > 2 && std::string(argv[2]) == "psx") {
        descriptor.platform_id = "psx";
        descriptor.system_name = "PLAYSTATION";
        descriptor.content_noun = "Disc";
        const char* const card_paths[2] = {"cards/rink.mcd", "cards/spare.mcd"};
        card_manager_ui::open_manager(&cards.table, card_paths);
    }
    LauncherSettings settings{};
    settings.window_scale = 3;
    std::snprintf(settings.player_name, sizeof settings.player_name, "Ann");
    return golden_run(settings, descriptor, "");
}
