/*
 * Builds the room picture in one pass over the service: room size first, then the spectator range,
 * then the members sorted into the two tables, and last the counts and texts derived from them.
 * That order matters, because placing a spectator needs the first spectator seat and the counting
 * needs the final seat count. The helpers compare the lobby's mods with the local mod provider to
 * name files still to be selected. Service entries that are absent read as zero or are skipped.
 */
#include "launcher/netplay/lobby_snapshot.h"

#include "launcher/model/players.h"
#include "launcher/model/readiness.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Appends to a fixed text, cut at its end.
void append(char* text, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The text must already be terminated, as writing starts at its current end. A zeroed snapshot
// meets that.
void append(char* text, size_t capacity, const char* format, ...) {
    size_t used = std::strlen(text);
    // With no room beyond the terminator there is nothing to add. In a 160-byte text holding 158
    // characters, one more character still fits.
    if (used + 1 >= capacity)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + used, capacity - used, format, args);
    va_end(args);
}

// Drops empty items, so "a,,b" gives two items, and null or empty text gives none.
std::vector<std::string> split(const char* text, char separator) {
    std::vector<std::string> items;
    std::string current;
    for (const char* c = text ? text : ""; ; ++c) {
        // The terminator is handled like a separator, so the last item is stored before the loop
        // ends.
        if (*c == separator || *c == 0) {
            if (!current.empty())
                items.push_back(current);
            current.clear();
            if (*c == 0)
                break;
        } else {
            current += *c;
        }
    }
    return items;
}

bool provider_has_resources(const PlinthLauncherCModProvider* provider) {
    return provider && provider->resource_count && provider->resource_get;
}

// The required resources of one feature, in the provider's order.
std::vector<PlinthLauncherCModResource> required_resources(const PlinthLauncherCModProvider* provider,
                                                           const char* package_id, const char* feature_id) {
    // The provider must have passed provider_has_resources first, as both of its calls are used
    // here unchecked.
    std::vector<PlinthLauncherCModResource> resources;
    int count = provider->resource_count(provider->user_data, package_id, feature_id, 0);
    for (int index = 0; index < count; ++index) {
        PlinthLauncherCModResource resource{};
        if (provider->resource_get(provider->user_data, package_id, feature_id, index, &resource) &&
            resource.required)
            resources.push_back(resource);
    }
    return resources;
}

}  // namespace

// Walks each lobby mod in use, then its features, then their required resources, and keeps those
// not yet satisfied. Without the needed provider or service calls the list is empty, which does
// not prove that no file is needed.
std::vector<LobbyModNeed> list_lobby_mod_needs(const LauncherModel* model, const NetplayServiceTable* service) {
    std::vector<LobbyModNeed> needs;
    const PlinthLauncherCModProvider* provider = model ? model->mod_provider : nullptr;
    if (!provider_has_resources(provider) || !service || !service->lobby_mod_count || !service->get_lobby_mod)
        return needs;
    int count = service->lobby_mod_count(service->user);
    for (int index = 0; index < count; ++index) {
        NetplayLobbyMod mod{};
        if (!service->get_lobby_mod(service->user, index, &mod) || !mod.in_use)
            continue;
        // The records are filled in by the service, so each text is terminated before it is read
        // as a string.
        mod.package_id[sizeof mod.package_id - 1] = 0;
        mod.name[sizeof mod.name - 1] = 0;
        mod.feature_ids[sizeof mod.feature_ids - 1] = 0;
        for (const std::string& feature : split(mod.feature_ids, ',')) {
            for (const PlinthLauncherCModResource& resource :
                 required_resources(provider, mod.package_id, feature.c_str())) {
                if (resource.satisfied)
                    continue;
                // Two mods that need the same file give one entry, matched by label; the first mod
                // found is the one named.
                bool listed = std::any_of(needs.begin(), needs.end(), [&](const LobbyModNeed& need) {
                    return std::strncmp(need.resource.label, resource.label, sizeof resource.label) == 0;
                });
                if (!listed)
                    needs.push_back({mod.package_id, feature, mod.name, resource});
            }
        }
    }
    return needs;
}

std::string describe_needed_files(const LauncherModel* model, const char* files_plan) {
    const PlinthLauncherCModProvider* provider = model ? model->mod_provider : nullptr;
    std::vector<std::string> texts;
    auto add = [&](const std::string& text) {
        if (std::find(texts.begin(), texts.end(), text) == texts.end())
            texts.push_back(text);
    };
    // For "pack/a;pack/b" the features a and b are looked up in turn. An item without a slash
    // names no feature and is skipped.
    for (const std::string& item : split(files_plan, ';')) {
        size_t slash = item.find('/');
        if (slash == std::string::npos)
            continue;
        std::string package_id = item.substr(0, slash);
        std::string feature_id = item.substr(slash + 1);
        std::vector<PlinthLauncherCModResource> resources;
        if (provider_has_resources(provider))
            resources = required_resources(provider, package_id.c_str(), feature_id.c_str());
        // Covers a missing provider as well as a feature with no required resource, so the plan
        // still yields some text.
        if (resources.empty())
            add(feature_id);
        // The label may fill its whole array without a terminator, so its length is bounded.
        for (const PlinthLauncherCModResource& resource : resources)
            add(std::string(resource.label, strnlen(resource.label, sizeof resource.label)));
    }
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : ", ") + text;
    return joined;
}

int local_memcard_offer_state(const LauncherModel* model) {
    if (!model || !model->profile || !model->profile->id || std::strcmp(model->profile->id, "psx") != 0)
        return -1;
    if (!model->settings.memcard_enabled[0])
        return 0;
    // A card with no path, or one not checked yet, is still offered; only a finished check that
    // found it unformatted turns the answer to 0.
    if (!model->settings.memcard_path[0][0] || !model->memcard_checked[0])
        return 1;
    return model->memcard_formatted[0] ? 1 : 0;
}

void read_lobby_snapshot(LauncherModel* model, const NetplayServiceTable* service, LobbySnapshot* out) {
    *out = LobbySnapshot{};
    if (!model || !service)
        return;
    // An absent service entry reads as 0, which the code below takes as no, none or unknown.
    auto ask = [&](int (*slot)(void*)) { return slot ? slot(service->user) : 0; };
    out->local_is_host = ask(service->is_host) != 0;
    const int member_count = ask(service->member_count);

    const int capacity = ask(service->room_capacity);
    // A capacity above 1 also updates the model's room size, which serves as the fallback when the
    // service gives none.
    if (capacity > 1) {
        model->room_size = capacity;
        out->seat_count = std::min(capacity, lobby_max_seats);
    } else {
        NetplayPageState& state = model->netplay_page;
        int value = model->room_size;
        if (value <= 0)
            value = launcher_model_player_limit(model, state.joined_lan_lobby ? 0 : 1);
        // The count stays within 2 and 8: a value of 12 becomes 8, and 1 becomes 2.
        out->seat_count = value > 1 ? std::min(value, lobby_max_seats) : 2;
    }

    if (ask(service->spectators_enabled)) {
        out->spectator_slot_count = std::clamp(ask(service->spectator_slot_count), 0, lobby_max_spectators);
        out->first_spectator_seat = service->first_spectator_seat ? service->first_spectator_seat(service->user, 0) : 0;
        // Seat 0 belongs to the players, so without a positive first seat the spectator table gets
        // no rows.
        if (out->first_spectator_seat <= 0)
            out->spectator_slot_count = 0;
    }

    for (int index = 0; index < member_count; ++index) {
        if (!service->get_member)
            break;
        NetplayMember member{};
        if (!service->get_member(service->user, index, &member))
            continue;
        member.name[sizeof member.name - 1] = 0;
        member.account_id[sizeof member.account_id - 1] = 0;
        member.files_plan[sizeof member.files_plan - 1] = 0;
        if (member.is_spectator) {
            // Spectator seats continue the room's numbering: with the first at 8, seat 10 lands in
            // place 2. Seats outside the table are dropped.
            int place = member.seat - out->first_spectator_seat;
            if (place >= 0 && place < out->spectator_slot_count) {
                out->spectators[place] = member;
                out->spectator_occupied[place] = member.name[0] != 0;
            }
        } else if (member.seat >= 0 && member.seat < lobby_max_seats) {
            out->seats[member.seat] = member;
            // A member without a name does not count as sitting there. If two records give the
            // same seat, the later one stays.
            out->seat_occupied[member.seat] = member.name[0] != 0;
        }
    }

    // Members are stored up to the array limit but counted only below the seat count: in a room of
    // 4, a member in seat 5 adds to no total.
    for (int seat = 0; seat < out->seat_count; ++seat) {
        if (!out->seat_occupied[seat])
            continue;
        ++out->seated_count;
        const NetplayMember& member = out->seats[seat];
        // The host counts as seated but is never listed as not ready or as lacking files.
        if (member.is_host)
            continue;
        // Missing mods count against a member only once the service knows that member's mods; they
        // then outweigh a ready mark.
        const bool misses_mods = member.mods_known && member.missing_mods > 0;
        if (!member.ready || misses_mods) {
            append(out->not_ready_names, sizeof out->not_ready_names, "%s%s", out->not_ready_count ? ", " : "",
                   member.name);
            ++out->not_ready_count;
        }
        // Files are named only when no mod is missing. The local user is left out here, as the
        // next block lists that user's own needs.
        if (member.mods_known && !member.is_local && member.missing_mods == 0 && member.missing_files > 0) {
            append(out->needs_files_text, sizeof out->needs_files_text, "%s%s (%s)",
                   out->needs_files_count ? ", " : "", member.name,
                   describe_needed_files(model, member.files_plan).c_str());
            ++out->needs_files_count;
        }
    }

    for (const LobbyModNeed& need : list_lobby_mod_needs(model, service)) {
        append(out->local_missing_files, sizeof out->local_missing_files, "%s%.*s",
               out->local_missing_files_count ? ", " : "", static_cast<int>(sizeof need.resource.label),
               need.resource.label);
        ++out->local_missing_files_count;
    }
    out->local_cannot_play = !launcher_model_can_play(model);
    // Tandem takes four seats, so in smaller rooms it stays 0 whatever the service says.
    if (out->seat_count > 3)
        out->tandem = ask(service->lobby_kind) == 1 || ask(service->tandem_available) != 0;
}
