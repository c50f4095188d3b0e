/*
 * Answers questions about the active console profile and the two stored paths, giving a fallback
 * whenever a pointer is null or a text is empty. The console tests all compare ids through
 * binds_console_is, and the action names take their range from the clamped button count.
 */
#include "launcher/bindings/binds_paths.h"

#include "launcher/model/launcher_model.h"

#include <cstring>
#include <initializer_list>

const char* binds_config_path = nullptr;
const char* binds_file_path = nullptr;

const char* binds_config_file() { return binds_config_path && *binds_config_path ? binds_config_path : "config.ini"; }

const char* binds_bindings_file(const char* default_name) {
    return binds_file_path && *binds_file_path ? binds_file_path : default_name;
}

const char* binds_console_id(const LauncherModel* model) {
    return model && model->profile && model->profile->id ? model->profile->id : "";
}

bool binds_console_is(const LauncherModel* model, const char* id) { return std::strcmp(binds_console_id(model), id) == 0; }

int binds_profile_key_slots(const LauncherModel* model) {
    for (const char* id : {"psx", "gb", "gbc"})
        if (binds_console_is(model, id)) return 2;
    return 1;
}

bool binds_profile_has_input_bindings(const LauncherModel* model) {
    for (const char* id : {"vb", "genesis", "n64", "gba", "snes"})
        if (binds_console_is(model, id)) return true;
    return false;
}

bool binds_profile_layout_grid(const LauncherModel* model, int count, const int32_t** grid, int* columns, int* rows) {
    const ConsoleProfile* profile = model ? model->profile : nullptr;
    if (!profile || !profile->profile_table) return false;
    int c = profile->profile_table_count_a, r = profile->profile_table_count_b;
    // The product must match exactly: 3 columns and 4 rows serve a count of 12 but not 11. On
    // false the three outputs stay untouched.
    if (c < 1 || r < 1 || c * r != count) return false;
    *grid = profile->profile_table;
    *columns = c;
    *rows = r;
    return true;
}

int binds_profile_button_count(const LauncherModel* model) {
    if (!model || !model->profile || !model->profile->id) return 0;
    int count = model->profile->button_count;
    // A profile that states 30 buttons counts as 24, and a negative number as 0.
    return count < 0 ? 0 : count > 24 ? 24 : count;
}

const char* binds_action_name(const LauncherModel* model, int action) {
    // A null model or profile gives a count of 0, so the range test ends the line before
    // model->profile is dereferenced.
    if (action < 0 || action >= binds_profile_button_count(model) || !model->profile->buttons) return "?";
    const char* name = model->profile->buttons[action].name;
    return name ? name : "?";
}
