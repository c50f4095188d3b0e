// The two paths every binding operation reads, set once by binds_load, and
// the console profile facts the binding pages need beyond the profile row.
#pragma once

#include <cstddef>
#include <cstdint>

struct LauncherModel;
struct ConsoleProfile;

// The host's configuration file and bindings file; null until binds_load
// (the host keeps the texts alive for the launcher run).
extern const char* binds_config_path;
extern const char* binds_file_path;

// binds_config_path, or "config.ini".
const char* binds_config_file();
// binds_file_path, or the given default name.
const char* binds_bindings_file(const char* default_name);

// The active profile's id, "" without a profile or id.
const char* binds_console_id(const LauncherModel* model);
bool binds_console_is(const LauncherModel* model, const char* id);
// Keys per action of the profile's binding file: 2 for "psx", "gb" and
// "gbc", else 1.
int binds_profile_key_slots(const LauncherModel* model);
// The profiles whose controller page shows a pad column in file mode.
bool binds_profile_has_input_bindings(const LauncherModel* model);
// The optional layout grid of the controller page: the action table with
// its columns and rows, when both are at least 1 and cover count actions.
bool binds_profile_layout_grid(const LauncherModel* model, int count, const int32_t** grid, int* columns, int* rows);
// The name of action index a of the profile's button list, "?" past its end.
const char* binds_action_name(const LauncherModel* model, int action);
int binds_profile_button_count(const LauncherModel* model);
