// The chat overlay's commands. The overlay itself (chat lines, banner, polls
// and viewer effects) is switched off in this program: the commands that
// would add to it say so, while the panel settings, clearing and status
// work on the panel, which stays empty.
#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "qa/chat_panel.h"
#include "qa/tcp_commands.h"

namespace {

// The one answer of every command that would add to the overlay.
constexpr const char* feature_off = "Enable Twitch chat and effects in Mods first";
// Starts from the defaults in the struct and changes only through chat_config; chat_clear leaves
// it alone.
ChatPanelSettings settings;
ChatPanel panel;

// Shared by six commands. The request line is ignored, so malformed arguments get the same answer
// as good ones.
void refuse(int32_t id, const char*) { tcp_reply_error(id, feature_off); }

// A duration of 0 means not shown. A line started at 1000 for 500 ms is up through 1499 and gone
// at 1500.
bool still_up(const ChatLine& line, uint64_t now) { return line.duration_ms && line.start_ms + line.duration_ms > now; }

// Each value starts as the current setting, so an absent argument keeps it. The numbers are
// checked before anything is stored, which means a malformed one leaves all settings as they were.
// The reply lists the settings now in force, after clamping.
void chat_config(int32_t id, const char* line) {
    int64_t lines = settings.lines, ms = settings.line_ms, scale = settings.scale, offset = settings.offset;
    bool bad = false;
    tcp_int_arg(line, "lines", lines, bad);
    tcp_int_arg(line, "ms", ms, bad);
    tcp_int_arg(line, "scale", scale, bad);
    tcp_int_arg(line, "offset", offset, bad);
    if (bad) {
        tcp_reply_error(id, "chat_config: lines, ms, scale and offset are numbers");
        return;
    }
    json_get_bool(line, "show", &settings.show);
    char word[16];
    // A side other than "right" selects left, and below a valign other than "top" selects bottom;
    // unknown words are not refused.
    if (json_get_string(line, "side", word, sizeof word)) settings.right = std::strcmp(word, "right") == 0;
    if (json_get_string(line, "valign", word, sizeof word)) settings.top = std::strcmp(word, "top") == 0;
    settings.lines = int32_t(std::clamp<int64_t>(lines, 1, 16));
    settings.line_ms = uint32_t(std::clamp<int64_t>(ms, 500, 600000));
    settings.scale = int32_t(std::clamp<int64_t>(scale, 0, 8));
    settings.offset = int32_t(std::clamp<int64_t>(offset, 0, 80));
    char fragment[200];
    std::snprintf(fragment, sizeof fragment,
                  "\"show\":%s,\"side\":\"%s\",\"valign\":\"%s\",\"offset\":%d,\"lines\":%d,\"ms\":%u,\"scale\":%d",
                  settings.show ? "true" : "false", settings.right ? "right" : "left", settings.top ? "top" : "bottom",
                  settings.offset, settings.lines, settings.line_ms, settings.scale);
    tcp_reply_ok(id, fragment);
}

void chat_clear(int32_t id, const char*) {
    // Resets the lines, banner, effect counters and canvas pointer to zero in one step.
    panel = ChatPanel{};
    tcp_reply_ok(id, nullptr);
}

// Reports what is up at this moment: expired lines may still sit in the ring, so each is tested
// against the clock. The effect figures are sums over the counter arrays.
void chat_state(int32_t id, const char*) {
    const uint64_t now = SDL_GetTicks64();
    int messages = 0;
    for (int i = 0; i < panel.line_count; ++i) messages += still_up(panel.lines[i], now);
    int pad_effects = 0, ram_effects = 0;
    for (int32_t count : panel.pad_effects) pad_effects += count;
    for (int32_t count : panel.ram_effects) ram_effects += count;
    char fragment[200];
    // "enabled" is a fixed false, whatever the panel holds.
    std::snprintf(fragment, sizeof fragment,
                  "\"enabled\":false,\"messages\":%d,\"banner\":%s,\"pad_effects\":%d,\"ram_effects\":%d,\"show\":%s",
                  messages, still_up(panel.banner, now) ? "true" : "false", pad_effects, ram_effects,
                  settings.show ? "true" : "false");
    tcp_reply_ok(id, fragment);
}

}  // namespace

void chat_register_commands() {
    tcp_register_command("chat", "a chat line over the game: user, text, color (RRGGBB), ms", refuse);
    tcp_register_command("chat_banner", "a big line across the picture: text, color, ms", refuse);
    tcp_register_command("chat_poll",
                         "a poll over the game: title, options a|b|c, votes 1|0|2, ms, countdown, winner, y (%)",
                         refuse);
    tcp_register_command("chat_pad", "player 1 input effect: buttons, mode press|tap|block|invert, frames, label",
                         refuse);
    tcp_register_command("chat_ram", "RAM effect: addr, set|add|or|and, min, max, frames, every, if_addr, if_eq, label",
                         refuse);
    tcp_register_command("chat_call", "run a routine of the program now and keep its RAM effects: addr, a, x, y",
                         refuse);
    tcp_register_command("chat_config",
                         "the chat panel: show, side left|right, valign top|bottom, offset (% of height), lines, ms, "
                         "scale",
                         chat_config);
    tcp_register_command("chat_clear", "drop chat lines, the banner and every chat effect", chat_clear);
    tcp_register_command("chat_state", "chat lines up, banner, active effects", chat_state);
}

// Besides passing the pad byte through, each call zeroes both effect counter arrays, so chat_state
// reports no effects after it.
uint8_t chat_filter_pad(uint8_t pad) {
    std::memset(panel.pad_effects, 0, sizeof panel.pad_effects);
    std::memset(panel.ram_effects, 0, sizeof panel.ram_effects);
    return pad;
}
