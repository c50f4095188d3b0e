// Files and folders a mod feature needs from the user: the "Files" block
// of the feature's details, the picker that hands a chosen path to the
// provider, and the walk through the required ones after a switch-on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "launcher/model/launcher_model.h"
#include "ui_kit/launcher_theme.h"
#include "runtime/launcher_mod_provider.h"

// The patterns of a resource: split at ",", empty pieces dropped.
std::vector<std::string> mod_resource_patterns(const char* text);
bool mod_resource_is_folder(const PlinthLauncherCModResource& resource);

// Called with the chosen path (null on cancel) and whether the provider
// accepted it (an import is queued, not yet accepted).
using ModResourceDone = std::function<void(const char* path, bool accepted)>;

// Opens the file or folder picker for one resource; nothing (and no done
// call) without a provider that takes resource paths.
void pick_mod_feature_resource(LauncherModel* model, const std::string& package_id, const std::string& feature_id,
                               const PlinthLauncherCModResource& resource, ModResourceDone done);

// Asks for the first required resource from index first on that has no
// path; each accepted pick asks for the next.
void prompt_missing_mod_resources(LauncherModel* model, const std::string& package_id,
                                  const std::string& feature_id, int first);

// The "Files" block of a feature's details.
void draw_mod_resources(LauncherModel* model, const ModFeatureRecord& feature, const LauncherTheme& theme);
