// The mod features as the mods page and Quick Mods list them: read from
// the provider every frame, filtered by the search text, sorted by group,
// label, package and feature; and the switches that act on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "launcher/model/launcher_model.h"
#include "runtime/launcher_mod_provider.h"

// A feature with its provider index.
struct ModFeatureEntry {
    int32_t index;
    ModFeatureRecord record;
};
static_assert(offsetof(ModFeatureEntry, record) == 4);
static_assert(sizeof(ModFeatureEntry) == 4424);

// Group, label, package id, feature id, each byte-wise ascending; used
// with a stable sort so equal keys keep the provider's order.
bool mod_feature_less(const ModFeatureEntry& a, const ModFeatureEntry& b);

// True for an empty search; otherwise the search, ASCII lower-cased, must
// occur in the lower-cased parts joined by blanks.
bool mod_text_matches_search(const char* search, std::initializer_list<const char*> parts);
bool mod_feature_matches_search(const char* search, const ModFeatureRecord& feature);
bool mod_package_matches_search(const char* search, const ModPackageRecord* package);

struct ModFeatureList {
    std::vector<ModFeatureEntry> kept;  // listed and matching the search, sorted
    int listed = 0;                     // features the user may see
};

// Reads every feature, keeps the listed ones that match the search, and
// moves *selected onto a listed feature when it is out of range or hidden
// (the first kept one, else the first listed in provider order).
ModFeatureList build_mod_feature_list(const PlinthLauncherCModProvider* provider, int32_t* selected,
                                      const char* search);
// The features shown in Quick Mods, sorted.
std::vector<ModFeatureEntry> build_quick_mod_list(const PlinthLauncherCModProvider* provider);

// After any mod change: the BIOS a mod may replace is checked again when
// the host can describe one.
void refresh_bios_after_mod_change(LauncherModel* model);

// Switches one feature; a refusal goes to the status line, a feature
// switched on asks for its missing required files.
void set_mod_feature_enabled(LauncherModel* model, const ModFeatureRecord* feature, bool enable);

// Switches off every enabled feature that is not locked; on a refusal the
// ones switched off so far are switched back on, newest first.
void disable_all_mod_features(LauncherModel* model);
