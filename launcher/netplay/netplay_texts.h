// The sentences the netplay pages show for the service's error codes, and
// the reasons a chat message can be reported for.
#pragma once

#include <cstddef>

enum class LobbyErrorEffect {
    status,               // the text goes to the netplay status line
    name_rejected,        // the player-name modal reopens with the text as its error
    lobby_name_rejected,  // the host-lobby dialog reopens with the text as its name error
    cooldown,             // "Matchmaking: %s" with the service's matchmaking message
};

struct LobbyErrorRow {
    const char* code;
    LobbyErrorEffect effect;
    const char* text;
};

// The row for a code (byte-exact), or null: the start refusals of the match
// relay and every unknown code have no row.
const LobbyErrorRow* lobby_error_row(const char* code);

inline constexpr const char* lobby_error_cooldown_fallback = "Cooldown For Declining";
inline constexpr const char* lobby_error_unknown_format = "Lobby error: %s";

struct ReportReason {
    const char* code;   // sent to the service
    const char* label;  // shown in the menu
};

inline constexpr ReportReason report_reasons[] = {
    {"harassment", "Harassment"},
    {"hate_speech", "Hate speech"},
    {"threats", "Threats"},
    {"sexual_content", "Sexual content"},
    {"spam", "Spam"},
    {"cheating_claim", "Cheating claim"},
    {"other", "Something else"},
};
inline constexpr int report_reason_count = static_cast<int>(sizeof report_reasons / sizeof report_reasons[0]);

// The index the report modal keeps: anything outside the table (above the
// last reason, or negative) is the first reason, so no label is read from
// outside the table.
int report_reason_index(int index);
