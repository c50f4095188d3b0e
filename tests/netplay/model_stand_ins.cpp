// Stand-ins for the launcher model's operations that the netplay pages call,
// for as long as the model library declares them without defining them. They
// are weak, so the model's own definitions replace them once they exist; the
// answers the tests need come from model_stand_in_answers.
#include "model_stand_ins.h"

#include "launcher/model/launcher_helpers.h"
#include "launcher/model/moderation.h"
#include "launcher/model/players.h"
#include "launcher/model/readiness.h"
#include "launcher/model/udp_ports.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

// Shared by the whole test program: tests write here and the functions below read it at each call,
// so a change takes effect at once.
ModelStandInAnswers model_stand_in_answers;

namespace {
// Holds only ids with a level other than 0. The map keeps them sorted, which gives the joined list
// of blocked ids a fixed order.
std::map<std::string, int> moderation_levels;
}

#define STAND_IN __attribute__((weak))

STAND_IN int launcher_model_can_play(const LauncherModel*) { return model_stand_in_answers.can_play; }
STAND_IN int launcher_model_can_netplay(const LauncherModel*) { return model_stand_in_answers.can_netplay; }
STAND_IN int launcher_model_player_limit(const LauncherModel*, int online) {
    return online ? model_stand_in_answers.player_limit_online : model_stand_in_answers.player_limit_lan;
}
STAND_IN int launcher_model_multitap_analog_available(const LauncherModel*) { return 0; }
// A null model, a null noun and an empty noun all give "ROM", so callers can print the result
// directly.
STAND_IN const char* launcher_model_content_noun(const LauncherModel* model) {
    return model && model->content_noun && model->content_noun[0] ? model->content_noun : "ROM";
}
STAND_IN const char* launcher_model_get_content_path(const LauncherModel* model) { return model->verdict.path; }
// A page above 9 is ignored and the current page stays.
STAND_IN void launcher_model_set_page(LauncherModel* model, int page) {
    if (page > 9)
        return;
    model->page = page;
}
STAND_IN const char* launcher_text(const char* text) { return text ? text : ""; }
// A limit of 0 or less means no limit. With a limit of 2, a count of 4 becomes 2; with a limit of
// 4, a count of 2 stays 2.
STAND_IN int launcher_model_clamp_card_slots(const LauncherModel* model, int count) {
    return model->memcard_slot_limit > 0 && model->memcard_slot_limit <= count ? model->memcard_slot_limit : count;
}

// Returns null for a null or unknown code, which leaves the wording to the caller.
STAND_IN const char* netplay_start_error_text(const char* code, int host_relay) {
    if (!code)
        return nullptr;
    if (std::strcmp(code, "relay_unavailable") == 0)
        return host_relay ? "relay: public endpoint" : "relay: no public endpoint";
    if (std::strcmp(code, "ice_not_connected") == 0)
        return "ice not connected";
    return nullptr;
}

STAND_IN int netplay_local_host_address(char* buffer, size_t size) {
    if (!model_stand_in_answers.free_port || size < 16)
        return -1;
    std::snprintf(buffer, size, "0.0.0.0:%d", model_stand_in_answers.free_port);
    return 0;
}
STAND_IN int netplay_udp_port_free(int port) {
    return port >= 1 && port <= 65535 && !model_stand_in_answers.busy_ports.count(port);
}
// Tries start to start + span - 1 but never goes past 65535: from 65530 with a span of 32 only six
// ports are tried. An invalid start becomes 7777 and a span of 0 or less becomes 32.
STAND_IN int netplay_find_free_udp_port(int start, int span) {
    if (start < 1 || start > 65535)
        start = 7777;
    if (span <= 0)
        span = 32;
    for (int port = start; port < start + span && port < 65536; ++port)
        if (netplay_udp_port_free(port))
            return port;
    return -1;
}
// Reads the number after the last colon; without a colon, or with a number out of range, the
// answer is 7777.
STAND_IN int netplay_port_of_address(const char* text) {
    const char* colon = text ? std::strrchr(text, ':') : nullptr;
    int port = colon ? std::atoi(colon + 1) : 0;
    return port >= 1 && port <= 65535 ? port : 7777;
}
STAND_IN int netplay_set_address_port(char* text, size_t size, int port) {
    std::string host = text;
    host = host.substr(0, host.rfind(':'));
    if (host.empty())
        host = "0.0.0.0";
    int written = std::snprintf(text, size, "%s:%d", host.c_str(), port);
    return written < 0 || static_cast<size_t>(written) >= size ? -1 : 0;
}

// Level 0 removes the entry, so a lookup that finds nothing and a cleared id give the same answer.
STAND_IN void moderation_set(const char* id, const char*, int level) {
    if (level == 0)
        moderation_levels.erase(id);
    else
        moderation_levels[id] = level;
}
STAND_IN int moderation_level(const char* id) {
    auto found = moderation_levels.find(id ? id : "");
    return found == moderation_levels.end() ? 0 : found->second;
}
STAND_IN int moderation_is_listed(const char* id) { return moderation_level(id) != 0; }
STAND_IN int moderation_is_blocked(const char* id) { return moderation_level(id) == 2; }
// Returns the full length even if the buffer is missing or too small, so a result of at least size
// means the text was cut. "acct-1;acct-3" gives 13.
STAND_IN size_t moderation_blocked_ids(char* buffer, size_t size) {
    std::string joined;
    for (const auto& [id, level] : moderation_levels)
        if (level == 2)
            joined += (joined.empty() ? "" : ";") + id;
    if (buffer && size)
        std::snprintf(buffer, size, "%s", joined.c_str());
    return joined.size();
}

// Both the answers and the levels outlive a test, so without this call one test's settings would
// reach the next.
void model_stand_ins_reset() {
    model_stand_in_answers = ModelStandInAnswers{};
    moderation_levels.clear();
}
