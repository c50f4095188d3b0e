/*
 * Supplies the disk drive rows of the menu and carries out their actions. nes_menu_disk_build must
 * run first: it stores the host pointer and writes the keys, labels and values that the rows refer
 * to. After that, a lookup by key leads to the drive control, to the session, or to the settings
 * byte of an automatic feature. Texts live in the static rows buffers and are rewritten in place
 * from the current drive and feature status.
 */
#include "runtime_ui/nes_menu_disk.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cartridge/fds_disk.h"
#include "cartridge/fds_hle.h"
#include "runtime/disk_control.h"
#include "runtime/disk_save.h"
#include "session/session.h"
#include "settings/window_settings.h"

namespace {

constexpr int max_sides = 16;
constexpr int32_t C = RUNTIME_MENU_CHOICE, A = RUNTIME_MENU_ACTION;

// One automatic disk feature: its row, the settings byte config.ini [FDS]
// keeps for it, and where its state sits in the HLE status.
struct HleFeature {
    const char* label;
    const char* help_prefix;
    int8_t WindowSettings::*setting;  // 1 on, 0 off, -1 the game's own setting
    uint8_t FdsHleStatus::*active;
    uint8_t FdsHleStatus::*refused;
    const char* FdsHleStatus::*reason;
    const char* FdsHleStatus::*source;
};
// The position in this table is also the N in "cyc.hle.N" and the index given to session_disk_hle,
// so the order of the entries must not change on its own.
constexpr int hle_feature_count = 2;
const HleFeature hle_features[hle_feature_count] = {
    {"Auto disk swap", "Put in the side the game asks for.", &WindowSettings::fds_auto_swap,
     &FdsHleStatus::auto_swap_active, &FdsHleStatus::auto_swap_refused, &FdsHleStatus::auto_swap_reason,
     &FdsHleStatus::auto_swap_source},
    {"Fast disk loading", "Run disk loads at full speed.", &WindowSettings::fds_fast_load,
     &FdsHleStatus::fast_load_active, &FdsHleStatus::fast_load_refused, &FdsHleStatus::fast_load_reason,
     &FdsHleStatus::fast_load_source},
};
const char* const hle_labels[] = {"Game default", "On", "Off"};
// Parallel to hle_labels: "Game default" stands for -1, "On" for 1 and "Off" for 0. The order on
// screen therefore differs from the numeric order.
const int32_t hle_values[] = {-1, 1, 0};

// The side arrays have one place more than max_sides because entry 0 is "Empty". The menu items
// point into these buffers, so they are refilled rather than moved.
struct DiskRows {
    const WindowUiHost* host;
    int side_count;  // sides the choice offers
    char side_names[max_sides][24];
    const char* side_labels[max_sides + 1];
    int32_t side_values[max_sides + 1];
    char drive_status[128];
    char eject_label[48];
    char hle_help[hle_feature_count][160];
    char hle_keys[hle_feature_count][24];
};
DiskRows rows;

bool key_is(const RuntimeMenuItem* item, const char* key) { return item->key && std::strcmp(item->key, key) == 0; }

// A missing host or clock gives 0, so callers need no checks of their own; frame() follows the
// same rule.
uint64_t now_ms() { return rows.host && rows.host->clock_ms ? rows.host->clock_ms() : 0; }

long frame() { return rows.host && rows.host->frame ? long(rows.host->frame()) : 0; }

WindowSettings* settings() { return rows.host ? rows.host->settings : nullptr; }

// The feature behind a "cyc.hle.N" key, or -1.
int hle_index(const RuntimeMenuItem* item) {
    for (int i = 0; i < hle_feature_count; ++i)
        if (key_is(item, rows.hle_keys[i])) return i;
    return -1;
}

// The side a plain insert puts in: the one last taken out or put in. Until
// the drive control has seen one (the automatic swap ejects on its own) it
// is the first side, so the row never offers a side that is not there.
int insert_side() {
    const int last = disk_last_side();
    const int count = int(fds_side_count());
    // The remainder keeps the answer inside the loaded image: with a last side of 3 and two sides,
    // 3 % 2 gives side 1. With no sides the divisor becomes 1, which avoids a division by zero and
    // gives 0.
    return last < 0 ? 0 : last % (count ? count : 1);
}

RuntimeMenuItem row(const char* key, const char* label, int32_t kind, const char* help) {
    RuntimeMenuItem item = {};
    item.key = key;
    item.section = "Disk Drive";
    item.label = label;
    item.help = help;
    item.kind = kind;
    return item;
}

// Turns the two common sources into words for the help text. Others are shown as they are, and
// null becomes an empty string so it can go straight into "%s".
const char* source_words(const char* source) {
    if (!source) return "";
    if (std::strcmp(source, "game.toml") == 0) return "the game's default";
    if (std::strcmp(source, "settings") == 0) return "your setting";
    return source;
}

// The order of the tests sets the priority: a pending write hides a swap, and a swap is named
// before the side is looked at, so it does not read as a plain empty drive. The save text is added
// only when there is one.
void write_drive_status(const DiskDriveStatus& status) {
    const char* save = save_disk_status_text();
    if (status.waiting)
        std::snprintf(rows.drive_status, sizeof rows.drive_status, "Waiting for the disk write to finish.");
    else if (status.swapping)
        std::snprintf(rows.drive_status, sizeof rows.drive_status, "Swapping: the drive is empty for a moment.");
    else if (status.side < 0)
        std::snprintf(rows.drive_status, sizeof rows.drive_status, "The drive is empty.");
    else
        std::snprintf(rows.drive_status, sizeof rows.drive_status, "Motor %s.%s%s", status.motor_on ? "on" : "off",
                      save && *save ? " Save: " : "", save && *save ? save : "");
}

// Must use the same conditions as eject_or_insert, otherwise the label would promise a different
// action from the one carried out. During a swap it says "Eject" because activating the row then
// cancels the insertion.
void write_eject_label(const DiskDriveStatus& status) {
    if (status.side >= 0 || status.swapping) {
        std::snprintf(rows.eject_label, sizeof rows.eject_label, "Eject the disk");
        return;
    }
    char name[24];
    disk_side_name(name, sizeof name, insert_side());
    std::snprintf(rows.eject_label, sizeof rows.eject_label, "Insert %s", name);
}

void write_hle_help(int index) {
    const HleFeature& f = hle_features[index];
    const FdsHleStatus& status = fds_hle_status();
    char* help = rows.hle_help[index];
    // A refused feature shows only its reason, as its on or off state and source would mislead.
    if (status.*f.refused) {
        const char* reason = status.*f.reason;
        std::snprintf(help, sizeof rows.hle_help[index], "Unavailable: %s.", reason ? reason : "");
        return;
    }
    std::snprintf(help, sizeof rows.hle_help[index], "%s Now %s (%s).", f.help_prefix,
                  status.*f.active ? "on" : "off", source_words(status.*f.source));
}

// Two separate causes disable a row: a source that outranks the menu, tested first, and a feature
// the game cannot use. The first applies even when the feature itself is available.
int hle_enabled(int index) {
    const HleFeature& f = hle_features[index];
    const FdsHleStatus& status = fds_hle_status();
    // A setting from the environment, the command line or the toggle key
    // wins over the menu's: the row would change nothing.
    const char* source = status.*f.source;
    for (const char* locked : {"env", "cli", "toggle"})
        if (source && std::strcmp(source, locked) == 0) return 0;
    if (!(status.*f.refused)) return 1;
    // Unavailable, but still asked for: the user may switch it off.
    const WindowSettings* s = settings();
    return s && s->*f.setting == 1;
}

// Returns the session's verdict. The settings check also guarantees that rows.host is set for the
// lines below.
int set_hle(int index, int32_t value) {
    if (!settings()) return 0;
    const SessionResult set = session_disk_hle(index, value);
    if (!set.ok) std::fprintf(stderr, "%s\n", set.message);
    // Applied whether or not the session accepted the value; the caller learns of a refusal only
    // through the return value.
    if (rows.host->apply_settings) rows.host->apply_settings();
    return set.ok;
}

// -1 is the value of the "Empty" choice, so a negative side ejects and any other is chosen by its
// number.
int set_side(int32_t side) { return (side < 0 ? session_disk_eject() : session_disk_choose(side)).ok; }

// Acts on the drive as it is now, not on the label, which may have been written earlier. A disk
// present is ejected, a running swap is cancelled so the drive stays empty, and an empty drive
// gets the side from insert_side.
int eject_or_insert() {
    DiskDriveStatus status = {};
    disk_drive_status(now_ms(), status);
    if (status.side >= 0) return disk_eject(frame());
    if (status.swapping) {
        disk_swap_cancel(disk_swap_controller());
        return 1;
    }
    // With no sides loaded, insert_side would still answer 0, so the insertion has to be stopped
    // here.
    if (fds_side_count() == 0) return 0;
    return disk_insert(frame(), insert_side());
}

int swap_to_next_side() {
    const uint64_t now = now_ms();
    DiskDriveStatus status = {};
    // The disk button's first press only shows the panel; the menu row
    // means the swap itself.
    if (!disk_drive_status(now, status)) disk_action(now, frame());
    // Only this second action decides the result. The one time value read above serves the status
    // call and both actions, so they agree on whether the panel is showing.
    return disk_action(now, frame()) != disk_action_none;
}

}  // namespace

void nes_menu_disk_build(const WindowUiHost* host, void (*add)(const RuntimeMenuItem&)) {
    rows.host = host;
    const uint32_t sides = fds_side_count();
    // Compared as unsigned before the conversion, so a large count is cut to 16 and never becomes
    // negative.
    rows.side_count = sides < uint32_t(max_sides) ? int(sides) : max_sides;
    rows.side_labels[0] = "Empty";
    rows.side_values[0] = -1;
    // Sides come in pairs per disk: index 0 is "Disk 1 Side A", 1 is "Disk 1 Side B" and 2 is
    // "Disk 2 Side A". Labels and values are shifted by one place to leave room for "Empty".
    for (int i = 0; i < rows.side_count; ++i) {
        std::snprintf(rows.side_names[i], sizeof rows.side_names[i], "Disk %u Side %c", unsigned(i / 2 + 1),
                      i % 2 ? 'B' : 'A');
        rows.side_labels[i + 1] = rows.side_names[i];
        rows.side_values[i + 1] = i;
    }
    nes_menu_disk_update_texts();

    RuntimeMenuItem side = row("cyc.disk.side", "In the drive", C, rows.drive_status);
    // For two sides the range is -1 to 1 with three choices: -1, 0 and 1. The choice count is the
    // number of sides plus the empty entry.
    side.min = -1;
    side.max = rows.side_count - 1;
    side.step = 1;
    side.choice_labels = rows.side_labels;
    side.choice_count = uint64_t(rows.side_count) + 1;
    side.choice_values = rows.side_values;
    add(side);
    add(row("cyc.disk.next", "Swap to the next side", A, "Eject, turn the disk over, insert."));
    add(row("cyc.disk.eject", rows.eject_label, A, "Take the disk out, or put the selected side in."));
    for (int i = 0; i < hle_feature_count; ++i) {
        // Written before the row is made, and compared again in hle_index, so the key text has a
        // single source.
        std::snprintf(rows.hle_keys[i], sizeof rows.hle_keys[i], "cyc.hle.%u", unsigned(i));
        RuntimeMenuItem feature = row(rows.hle_keys[i], hle_features[i].label, C, rows.hle_help[i]);
        feature.min = -1;
        feature.max = feature.step = 1;
        feature.choice_labels = hle_labels;
        feature.choice_count = 3;
        feature.choice_values = hle_values;
        add(feature);
    }
}

// Reads the drive once and passes the same status to both writers, so the status line and the
// eject label describe the same moment.
void nes_menu_disk_update_texts() {
    DiskDriveStatus status = {};
    disk_drive_status(now_ms(), status);
    write_drive_status(status);
    write_eject_label(status);
    for (int i = 0; i < hle_feature_count; ++i) write_hle_help(i);
}

// The prefixes' lengths, 9 and 8, are written out and must change together with the strings.
bool nes_menu_disk_owns(const char* key) {
    return key && (std::strncmp(key, "cyc.disk.", 9) == 0 || std::strncmp(key, "cyc.hle.", 8) == 0);
}

int nes_menu_disk_get(const RuntimeMenuItem* item, int32_t* value) {
    if (key_is(item, "cyc.disk.side")) {
        DiskDriveStatus status = {};
        disk_drive_status(now_ms(), status);
        *value = status.swapping ? status.target : status.side;
        return 1;
    }
    const int index = hle_index(item);
    // Fails for a key that is no feature and for missing settings, leaving *value untouched. What
    // is reported is the saved choice, including -1 for the game's default, not whether the
    // feature is active.
    if (index < 0 || !settings()) return 0;
    *value = settings()->*hle_features[index].setting;
    return 1;
}

int nes_menu_disk_set(const RuntimeMenuItem* item, int32_t value) {
    if (key_is(item, "cyc.disk.side")) return set_side(value);
    const int index = hle_index(item);
    return index < 0 ? 0 : set_hle(index, value);
}

int nes_menu_disk_activate(const RuntimeMenuItem* item) {
    if (key_is(item, "cyc.disk.eject")) return eject_or_insert();
    if (key_is(item, "cyc.disk.next")) return swap_to_next_side();
    return 0;
}

int nes_menu_disk_enabled(const RuntimeMenuItem* item) {
    const int index = hle_index(item);
    // The side, swap and eject rows have no feature index and stay enabled whatever the drive is
    // doing.
    return index < 0 ? 1 : hle_enabled(index);
}
