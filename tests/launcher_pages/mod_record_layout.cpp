// The mod records are an interface with providers built outside this
// program: every field the pages read keeps its offset. The provider
// header pins the sizes and a few offsets; these pin the rest.
#include <cstddef>

#include "launcher/model/mod_provider_glue.h"
#include "runtime/launcher_mod_provider.h"

// Providers are compiled separately and read these records by position, so a moved field would be
// misread without any error. These checks stop the build instead.
static_assert(offsetof(ModAuthorLink, url) == 64);

// An offset depends on the size of everything before it: version at 96 and display_name at 128
// leave 32 bytes for version. A longer text therefore fails the check of the next pinned field.
static_assert(offsetof(ModPackageRecord, version) == 96);
static_assert(offsetof(ModPackageRecord, display_name) == 128);
static_assert(offsetof(ModPackageRecord, author) == 256);
static_assert(offsetof(ModPackageRecord, author_links) == 352);
static_assert(offsetof(ModPackageRecord, description) == 2916);
static_assert(offsetof(ModPackageRecord, licence) == 3428);
static_assert(offsetof(ModPackageRecord, source_label) == 3492);
static_assert(offsetof(ModPackageRecord, source_url) == 3620);
static_assert(offsetof(ModPackageRecord, option_count) == 4136);
static_assert(offsetof(ModPackageRecord, removable) == 4140);
static_assert(offsetof(ModPackageRecord, has_error) == 4144);

static_assert(offsetof(ModPackageVersion, active) == 32);

// author_links lies inside the record, between author and source_label, so a change to the size of
// ModAuthorLink moves the fields from source_label on, here as well as in ModPackageRecord.
static_assert(offsetof(ModFeatureRecord, package_version) == 192);
static_assert(offsetof(ModFeatureRecord, package_name) == 224);
static_assert(offsetof(ModFeatureRecord, author) == 480);
static_assert(offsetof(ModFeatureRecord, source_label) == 3652);
static_assert(offsetof(ModFeatureRecord, source_url) == 3780);
static_assert(offsetof(ModFeatureRecord, note) == 4132);
static_assert(offsetof(ModFeatureRecord, note_is_warning) == 4396);
static_assert(offsetof(ModFeatureRecord, live_camera_input) == 4400);
static_assert(offsetof(ModFeatureRecord, maturity) == 4408);
static_assert(offsetof(ModFeatureRecord, quick) == 4412);

// maximum and step lie 8 bytes apart on multiples of 8. Padding can widen or hide a small change
// before them, so compare the offsets one by one after an edit.
static_assert(offsetof(PlinthLauncherCModOption, label) == 96);
static_assert(offsetof(PlinthLauncherCModOption, help) == 224);
static_assert(offsetof(PlinthLauncherCModOption, section) == 736);
static_assert(offsetof(PlinthLauncherCModOption, default_value) == 960);
static_assert(offsetof(PlinthLauncherCModOption, maximum) == 1104);
static_assert(offsetof(PlinthLauncherCModOption, step) == 1112);
static_assert(offsetof(PlinthLauncherCModOption, slider) == 1128);
static_assert(offsetof(PlinthLauncherCModOption, wheel_bindable) == 1132);

static_assert(offsetof(ModOptionChoice, label) == 128);

// patterns has 128 bytes, from 2016 to 2144, for its whole comma-separated list.
static_assert(offsetof(PlinthLauncherCModResource, label) == 96);
static_assert(offsetof(PlinthLauncherCModResource, help) == 224);
static_assert(offsetof(PlinthLauncherCModResource, category) == 1632);
static_assert(offsetof(PlinthLauncherCModResource, status) == 1760);
static_assert(offsetof(PlinthLauncherCModResource, patterns) == 2016);
static_assert(offsetof(PlinthLauncherCModResource, filter_name) == 2144);
static_assert(offsetof(PlinthLauncherCModResource, satisfied) == 2276);

// resource starts right behind the first 4 bytes, and other_package has 96 bytes before
// other_feature.
static_assert(offsetof(ModValidationRecord, resource) == 4);
static_assert(offsetof(ModValidationRecord, other_package) == 708);
static_assert(offsetof(ModValidationRecord, other_feature) == 804);

// The candidates follow the 4 bytes of count without a gap.
static_assert(offsetof(ModOptionCandidates, count) == 128);
static_assert(offsetof(ModOptionCandidates, candidates) == 132);
