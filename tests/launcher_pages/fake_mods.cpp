/*
 * Implements the provider's C functions on top of the vectors in FakeMods. The constructor puts
 * these functions and the object's own address into the table; each call gets that address back as
 * user and looks up the feature or index it was given. Getters and setters return 1 on success and
 * 0 for an unknown feature or index, while counts fall back to 0. The setters log a call before
 * they look anything up, so failed calls are in the logs too.
 */
#include "fake_mods.h"

#include <cstdio>
#include <cstring>

namespace {

// Undoes the conversion made when the constructor stored this as user_data, so the FakeMods must
// stay at the same address while its table is in use.
FakeMods& mods(void* user) { return *static_cast<FakeMods*>(user); }

// Entry index of a list into out; 0 past its end.
template <typename Record>
int copy_at(const std::vector<Record>& list, int index, Record* out) {
    // Checked before out is touched: on 0 the caller's record keeps its old contents. With two
    // entries, index 2 already gives 0.
    if (index < 0 || size_t(index) >= list.size()) return 0;
    *out = list[size_t(index)];
    return 1;
}

// Both IDs must match, so two packages may use the same feature ID. The pointer leads into the
// features vector and holds only until a feature is added.
FakeFeature* find(void* user, const char* package, const char* feature) {
    for (FakeFeature& f : mods(user).features)
        if (std::strcmp(f.record.package_id, package) == 0 && std::strcmp(f.record.feature_id, feature) == 0) return &f;
    return nullptr;
}

int feature_count(void* user) { return int(mods(user).features.size()); }

// Does its own range check because the list holds FakeFeature objects and only the record inside
// goes out, which copy_at cannot do.
int feature_get(void* user, int index, ModFeatureRecord* out) {
    const std::vector<FakeFeature>& features = mods(user).features;
    if (index < 0 || size_t(index) >= features.size()) return 0;
    *out = features[size_t(index)].record;
    return 1;
}

int feature_option_get(void* user, const char* package, const char* feature, int index, PlinthLauncherCModOption* out) {
    FakeFeature* f = find(user, package, feature);
    // An unknown feature looks like the end of the list, so a caller that reads until 0 simply
    // stops.
    return f ? copy_at(f->options, index, out) : 0;
}

int set_feature_enabled(void* user, const char* package, const char* feature, int enabled) {
    FakeMods& m = mods(user);
    m.switch_calls.push_back(std::string(feature) + "=" + (enabled ? "1" : "0"));
    FakeFeature* f = find(user, package, feature);
    if (!f) return 0;
    // A refusal leaves enabled as it was and puts the feature's name into the message, so a test
    // can tell which switch failed.
    if (m.refuse_feature == feature) {
        m.last_error = std::string("cannot switch ") + feature;
        return 0;
    }
    f->record.enabled = enabled;
    // Success overwrites the message too. If A is switched on, B is refused and A is then switched
    // back, "cannot switch B" is gone, so a page must read the message before it undoes anything.
    m.last_error = "later error";  // what an undo call would leave behind
    return 1;
}

// An option ID that the feature does not have changes nothing but still returns 1; only an unknown
// feature gives 0. A value longer than its field is cut.
int set_feature_option(void* user, const char* package, const char* feature, const char* option, const char* value) {
    mods(user).option_calls.push_back(std::string(feature) + "/" + option + "=" + value);
    FakeFeature* f = find(user, package, feature);
    if (!f) return 0;
    for (PlinthLauncherCModOption& o : f->options)
        if (std::strcmp(o.option_id, option) == 0) std::snprintf(o.value, sizeof o.value, "%s", value);
    return 1;
}

// Null stands for a provider without a message. Otherwise the pointer holds only until last_error
// is next changed.
const char* provider_last_error(void* user) { return mods(user).has_last_error ? mods(user).last_error.c_str() : nullptr; }

// The unnamed last argument is ignored: the count is the same for any value.
int resource_count(void* user, const char* package, const char* feature, int) {
    FakeFeature* f = find(user, package, feature);
    return f ? int(f->resources.size()) : 0;
}

int resource_get(void* user, const char* package, const char* feature, int index, PlinthLauncherCModResource* out) {
    FakeFeature* f = find(user, package, feature);
    return f ? copy_at(f->resources, index, out) : 0;
}

// Works like set_feature_option: an unknown resource ID still returns 1, and the log keeps the
// full path even where the field cuts it.
int resource_set(void* user, const char* package, const char* feature, const char* resource, const char* path) {
    mods(user).resource_calls.push_back(std::string(feature) + "/" + resource + "=" + path);
    FakeFeature* f = find(user, package, feature);
    if (!f) return 0;
    for (PlinthLauncherCModResource& r : f->resources)
        if (std::strcmp(r.resource_id, resource) == 0) std::snprintf(r.path, sizeof r.path, "%s", path);
    return 1;
}

int package_count(void* user) { return int(mods(user).packages.size()); }

int package_get(void* user, int index, ModPackageRecord* out) { return copy_at(mods(user).packages, index, out); }

}  // namespace

FakeMods::FakeMods() {
    // A copied FakeMods would carry this same address, and calls through its table would reach the
    // first object. Table entries not set here stay zero.
    table.user_data = this;
    table.package_count = package_count;
    table.package_get = package_get;
    table.last_error = provider_last_error;
    table.feature_count = feature_count;
    table.feature_get = feature_get;
    table.feature_option_get = feature_option_get;
    table.set_feature_enabled = set_feature_enabled;
    table.set_feature_option = set_feature_option;
    table.resource_count = resource_count;
    table.resource_get = resource_get;
    table.resource_set = resource_set;
}

FakeFeature& FakeMods::feature(const char* package, const char* id, const char* label, const char* group) {
    FakeFeature f;
    std::snprintf(f.record.package_id, sizeof f.record.package_id, "%s", package);
    std::snprintf(f.record.feature_id, sizeof f.record.feature_id, "%s", id);
    std::snprintf(f.record.label, sizeof f.record.label, "%s", label);
    std::snprintf(f.record.group, sizeof f.record.group, "%s", group);
    features.push_back(f);
    // The next call may move the vector's contents, so a caller must finish with this reference
    // before adding another feature.
    return features.back();
}

PlinthLauncherCModResource fake_resource(const char* id, const char* label, bool required, const char* kind,
                                         const char* patterns) {
    // Starts from zeros, so path is empty and the resource counts as not chosen until resource_set
    // or a test fills it.
    PlinthLauncherCModResource r{};
    std::snprintf(r.resource_id, sizeof r.resource_id, "%s", id);
    std::snprintf(r.label, sizeof r.label, "%s", label);
    std::snprintf(r.kind, sizeof r.kind, "%s", kind);
    std::snprintf(r.patterns, sizeof r.patterns, "%s", patterns);
    r.required = required ? 1 : 0;
    return r;
}

PlinthLauncherCModOption fake_option(const char* id, const char* label, int kind, const char* value) {
    // Fields that are not set here stay zero; a test that needs them fills them in on the returned
    // copy.
    PlinthLauncherCModOption o{};
    std::snprintf(o.option_id, sizeof o.option_id, "%s", id);
    std::snprintf(o.label, sizeof o.label, "%s", label);
    std::snprintf(o.value, sizeof o.value, "%s", value);
    o.kind = kind;
    return o;
}
