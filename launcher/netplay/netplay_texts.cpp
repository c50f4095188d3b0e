/*
 * Turns an error code from the lobby service into the sentence to show and the place to show it. A
 * lookup walks a constant table from the top and returns a pointer into it, so the result stays
 * valid for the whole run and must not be freed. The effect in the row tells the caller where the
 * text belongs. The report reason helper guards a separate table, the one in the header.
 */
#include "launcher/netplay/netplay_texts.h"

#include <cstring>

namespace {

using enum LobbyErrorEffect;

// The cooldown text is a printf format with one %s, while the other rows hold plain sentences, so
// the effect has to be checked before a text is formatted.
const LobbyErrorRow lobby_error_rows[] = {
    {"name_rejected", name_rejected, "That name can't be used. Please pick another one."},
    {"lobby_name_rejected", lobby_name_rejected, "That lobby name can't be used. Please rename the lobby."},
    {"password_invalid", status, "That password can't be used. Use a shorter one without control characters."},
    {"need_players", status, "Need two players before starting."},
    {"missing_endpoints", status, "Peer connection info missing \xE2\x80\x94 have guests rejoin, then retry Play."},
    {"host_slot_fixed", status, "Host stays in seat 1. Rearrange guests among the other seats."},
    {"not_host", status, "Only the host can start the match."},
    {"not_all_ready", status,
     "Lobby server is outdated (ready gate). Retry Play, or redeploy plinth-net-server main."},
    {"connect_timeout_ice", status,
     "Online connection timed out. Allow the game through your firewall, then rejoin and retry."},
    {"connect_timeout_lan", status,
     "LAN connection timed out. Check the address, firewall, and that both players are still in the lobby."},
    {"peer_disconnected", status, "The other player stopped responding. Rejoin to retry."},
    {"transport_unavailable", status, "Online transport could not start. This build must include ICE/NAT traversal."},
    {"netplay_start_failed", status, "Netplay could not start. Check the log and retry."},
    {"disc_mismatch", status,
     "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
    {"version_mismatch", status, "Game version does not match the lobby."},
    {"game_mismatch", status, "This lobby is for a different game."},
    {"peer_needs_mods", status,
     "Cannot start yet: a player is missing mods this lobby uses. Open Mods to see who, or turn the mod off."},
    {"peer_not_ready", status, "Cannot start yet: a player has not selected their copy of the game."},
    {"local_not_ready", status, "Cannot start yet: select your copy of the game first."},
    {"peer_needs_files", status,
     "Cannot start yet: a player has not selected the files this lobby's mods need (a ROM of another game)."},
    {"need_mods", status,
     "This lobby needs mods you do not have. Open Mods to see which, install them, then join again."},
    {"mod_offer_too_large", status,
     "Too many mods installed to announce to the lobby. Remove some and try again."},
    {"cooldown", cooldown, "Matchmaking: %s"},
};

}  // namespace

const LobbyErrorRow* lobby_error_row(const char* code) {
    // strcmp must not be given a null pointer, so a missing code ends here with the same answer as
    // an unknown one.
    if (!code)
        return nullptr;
    for (const LobbyErrorRow& row : lobby_error_rows)
        if (std::strcmp(row.code, code) == 0)
            return &row;
    return nullptr;
}

// With seven reasons, 6 stays 6, while 7 and -1 both become 0.
int report_reason_index(int index) { return index >= 0 && index < report_reason_count ? index : 0; }
