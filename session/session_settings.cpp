// The settings commands and the disk system's HLE switches, on the record
// the window installs.
#include <cstdio>

#include "cartridge/fds.h"
#include "cartridge/fds_hle.h"
#include "session/session.h"
#include "settings/window_settings.h"

namespace {

SessionSettingsHost installed;

SessionResult answer(bool ok, const char* refusal) {
    SessionResult result = {ok, ""};
    if (!ok) std::snprintf(result.message, sizeof result.message, "%s", refusal);
    return result;
}

}  // namespace

// The host record is copied, but what its pointers lead to is not, so the settings, path and game
// must outlive their use here. Null puts back an empty record, and the settings commands refuse
// again.
void session_install_settings(const SessionSettingsHost* host) { installed = host ? *host : SessionSettingsHost{}; }

SessionResult session_settings_apply() {
    if (!installed.settings) return answer(false, "no settings in this session");
    if (installed.apply) installed.apply();
    return answer(true, "");
}

SessionResult session_settings_save() {
    if (!installed.settings) return answer(false, "no settings in this session");
    const char* path = installed.config_path;
    // Nowhere to write counts as success, so a session without a path can still change settings.
    if (!path || !path[0]) return answer(true, "");
    SessionResult result = answer(window_settings_write(*installed.settings, path, installed.game), "");
    if (!result.ok) std::snprintf(result.message, sizeof result.message, "cannot write the settings file %s", path);
    return result;
}

SessionResult session_disk_hle(int feature, int value) {
    // This test must come first: below, whatever is not auto swap is stored as fast load.
    if (feature < 0 || feature >= session_hle_feature_count) return answer(false, "no such HLE feature");
    if (!installed.settings) return answer(false, "no settings in this session");
    // Folds the value to three cases: -5 becomes -1, 0 stays 0 and 7 becomes 1.
    const int8_t stored = value < 0 ? -1 : value > 0 ? 1 : 0;
    (feature == session_hle_auto_swap ? installed.settings->fds_auto_swap : installed.settings->fds_fast_load) = stored;
    // The game's default reaches the HLE as "not given": the next source decides.
    if (fds_is_loaded()) fds_hle_set_setting(feature, stored < 0 ? fds_hle_not_given : uint8_t(stored));
    // Saving comes last so the file gets the new value; if the write fails, the setting stays
    // changed in memory.
    return session_settings_save();
}
