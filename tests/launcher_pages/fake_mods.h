// A mod provider for the page tests: features, packages, options and
// resources held in vectors behind the provider's C table, with switches
// that fail on request and a log of the switch calls.
#pragma once

#include <string>
#include <vector>

#include "runtime/launcher_mod_provider.h"

struct FakeFeature {
    ModFeatureRecord record{};
    std::vector<PlinthLauncherCModOption> options;
    std::vector<PlinthLauncherCModResource> resources;
};

struct FakeMods {
    std::vector<FakeFeature> features;
    std::vector<ModPackageRecord> packages;
    std::string last_error;
    bool has_last_error = true;
    std::string refuse_feature;                // set_feature_enabled fails for this feature id
    std::vector<std::string> switch_calls;     // "feature=0/1" in call order
    std::vector<std::string> option_calls;     // "feature/option=value"
    std::vector<std::string> resource_calls;   // "feature/resource=path"
    PlinthLauncherCModProvider table{};

    FakeMods();
    FakeFeature& feature(const char* package, const char* id, const char* label, const char* group = "");
};

PlinthLauncherCModResource fake_resource(const char* id, const char* label, bool required, const char* kind = "file",
                                         const char* patterns = "");
PlinthLauncherCModOption fake_option(const char* id, const char* label, int kind, const char* value);
