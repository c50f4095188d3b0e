/*
 * Copies mod features out of the provider into sorted, search-filtered lists and sends switch
 * requests back to it. Nothing is kept between calls: the two list builders check that the
 * provider can be read, copy its records one by one, drop those that mod_feature_enabled turns
 * down, and sort the rest. The switching functions take the whole model, because they report
 * refusals on its status line and repeat the BIOS check after a switch that went through.
 */
#include "launcher/pages/mod_feature_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "launcher/model/content_verification.h"
#include "launcher/model/mod_provider_glue.h"
#include "launcher/model/readiness.h"
#include "launcher/pages/mod_resources.h"
#include "launcher/pages/mod_status.h"

namespace {

// Null becomes an empty string. Only A to Z change, whatever the locale, so the bytes of UTF-8
// letters outside ASCII pass through and match only themselves.
std::string ascii_lower(const char* text) {
    std::string lower = text ? text : "";
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
}

// Null for any other value, which the search then skips as a missing part.
const char* maturity_word(int32_t maturity) {
    if (maturity == 1) return "EXPERIMENTAL";
    if (maturity == 2) return "DEVELOPER";
    return nullptr;
}

// Must hold before read_feature or a count is asked for, since those calls use the pointers
// unchecked.
bool has_feature_reading(const PlinthLauncherCModProvider* provider) {
    return provider && provider->feature_count && provider->feature_get;
}

// Reads feature i into a zeroed entry; false when the provider refuses.
bool read_feature(const PlinthLauncherCModProvider* provider, int index, ModFeatureEntry& entry) {
    // Clearing first matters because callers reuse one entry for the whole loop; no text of the
    // previous feature can linger in it.
    std::memset(&entry, 0, sizeof entry);
    entry.index = index;
    return provider->feature_get(provider->user_data, index, &entry.record) != 0;
}

int switch_feature(const PlinthLauncherCModProvider* provider, const ModFeatureRecord& feature, int enable) {
    return provider->set_feature_enabled(provider->user_data, feature.package_id, feature.feature_id, enable);
}

}  // namespace

// The first differing key decides. Upper case sorts before lower case, so a group "Video" comes
// before "audio".
bool mod_feature_less(const ModFeatureEntry& a, const ModFeatureEntry& b) {
    const char* const keys_a[] = {a.record.group, a.record.label, a.record.package_id, a.record.feature_id};
    const char* const keys_b[] = {b.record.group, b.record.label, b.record.package_id, b.record.feature_id};
    for (size_t i = 0; i < std::size(keys_a); ++i) {
        const int order = std::strcmp(keys_a[i], keys_b[i]);
        if (order != 0) return order < 0;
    }
    return false;
}

bool mod_text_matches_search(const char* search, std::initializer_list<const char*> parts) {
    if (!search || !*search) return true;
    std::string haystack;
    bool first = true;
    // Null parts add neither text nor a blank. A search may span two neighbouring parts: "Low
    // Latency" and "Audio" join to "low latency audio", which "latency audio" matches.
    for (const char* part : parts) {
        if (!part) continue;
        if (!first) haystack += ' ';
        haystack += part;
        first = false;
    }
    return ascii_lower(haystack.c_str()).find(ascii_lower(search)) != std::string::npos;
}

bool mod_feature_matches_search(const char* search, const ModFeatureRecord& f) {
    return mod_text_matches_search(search, {f.label, f.feature_id, f.group, f.author, f.description, f.package_name,
                                            f.package_id, f.note, maturity_word(f.maturity)});
}

bool mod_package_matches_search(const char* search, const ModPackageRecord* package) {
    return package && mod_text_matches_search(search, {package->display_name, package->package_id, package->author,
                                                       package->description});
}

// The counter takes in listed features that the search rejects, so a caller can tell an empty
// search result from having no features at all. When the provider cannot be read, the selection
// stays untouched.
ModFeatureList build_mod_feature_list(const PlinthLauncherCModProvider* provider, int32_t* selected,
                                      const char* search) {
    ModFeatureList list;
    if (!has_feature_reading(provider)) return list;
    const int count = provider->feature_count(provider->user_data);
    if (count < 1) {
        *selected = 0;
        return list;
    }
    // With 5 features, a selection of 7 becomes 4. A negative one passes here, but matches no
    // index in the loop and is replaced after it.
    if (*selected >= count) *selected = count - 1;
    int first_listed = -1;
    bool selected_listed = false;
    ModFeatureEntry entry;
    for (int i = 0; i < count; ++i) {
        if (!read_feature(provider, i, entry) || !mod_feature_enabled(provider, &entry.record)) continue;
        ++list.listed;
        if (first_listed < 0) first_listed = i;
        if (i == *selected) selected_listed = true;
        if (mod_feature_matches_search(search, entry.record)) list.kept.push_back(entry);
    }
    std::stable_sort(list.kept.begin(), list.kept.end(), mod_feature_less);
    // A selected feature that is listed but filtered out keeps its selection, so typing a search
    // does not move it. The index stored is the provider's, not the position in the sorted list.
    if (!selected_listed && list.listed > 0) *selected = list.kept.empty() ? first_listed : list.kept.front().index;
    return list;
}

std::vector<ModFeatureEntry> build_quick_mod_list(const PlinthLauncherCModProvider* provider) {
    std::vector<ModFeatureEntry> quick;
    if (!has_feature_reading(provider)) return quick;
    const int count = provider->feature_count(provider->user_data);
    ModFeatureEntry entry;
    for (int i = 0; i < count; ++i)
        if (read_feature(provider, i, entry) && entry.record.quick && mod_feature_enabled(provider, &entry.record))
            quick.push_back(entry);
    std::stable_sort(quick.begin(), quick.end(), mod_feature_less);
    return quick;
}

void refresh_bios_after_mod_change(LauncherModel* model) {
    if (model->needs_bios && model->describe_bios) verify_refresh_bios_status(model);
}

void set_mod_feature_enabled(LauncherModel* model, const ModFeatureRecord* feature, bool enable) {
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    // The tests run left to right, so the provider and its switch function are known to exist
    // before either is used. When one fails, the provider is not asked to switch at all.
    const bool allowed = provider && provider->set_feature_enabled && launcher_model_can_open_mods(model) &&
                         mod_feature_enabled(provider, feature);
    if (!allowed || !switch_feature(provider, *feature, enable ? 1 : 0)) {
        set_mod_error_status(model);
    } else if (enable) {
        prompt_missing_mod_resources(model, feature->package_id, feature->feature_id, 0);
    }
    // Runs after a refusal too.
    refresh_bios_after_mod_change(model);
}

void disable_all_mod_features(LauncherModel* model) {
    const PlinthLauncherCModProvider* provider = model->mod_provider;
    if (!has_feature_reading(provider) || !provider->set_feature_enabled) return;
    const int count = provider->feature_count(provider->user_data);
    // Sized once and never grown, because switched_off keeps pointers into these records. All
    // features are read before the first switch, so a failed read returns with nothing changed.
    std::vector<ModFeatureEntry> features(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        if (!read_feature(provider, i, features[size_t(i)])) {
            set_mod_error_status(model);
            return;
        }
    }
    std::vector<const ModFeatureRecord*> switched_off;
    for (const ModFeatureEntry& entry : features) {
        const ModFeatureRecord& feature = entry.record;
        if (!feature.enabled || mod_feature_locked(provider, &feature)) continue;
        if (switch_feature(provider, feature, 0)) {
            switched_off.push_back(&feature);
            continue;
        }
        // The reason is taken before the undo calls can overwrite it.
        char reason[256] = "";
        if (provider->last_error) {
            const char* text = provider->last_error(provider->user_data);
            if (text && *text) std::snprintf(reason, sizeof reason, "%s", text);
        }
        // If A and B are off and C is refused, B is switched on again first, then A. Features that
        // were off from the start are not in the list and stay off.
        for (auto it = switched_off.rbegin(); it != switched_off.rend(); ++it) switch_feature(provider, **it, 1);
        if (*reason) std::snprintf(model->status_line, sizeof model->status_line, "%s", reason);
        else set_mod_error_status(model);
        return;
    }
    refresh_bios_after_mod_change(model);
    std::snprintf(model->status_line, sizeof model->status_line, "%s",
                  "All mod features disabled. Changes apply on PLAY.");
}
