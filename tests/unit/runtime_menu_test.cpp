// The runtime menu model: sections and rows from item section paths,
// navigation, value changes through the callbacks, toasts, confirmations,
// folders and the standard items.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime_ui/runtime_menu.h"

namespace {

// A table of values by key, with counters of what the model called.
struct Values {
    std::map<std::string, int32_t> value;
    // A key that is not listed counts as enabled, because the lookup in enabled() creates it as
    // false.
    std::map<std::string, bool> disabled;
    int changed = 0;
    int activated = 0;
    std::vector<int> opened;
};

// A return of 0 means that the item has no value, which is also the answer for an item without a
// key unless the table has an empty one.
int get_value(void* user, const RuntimeMenuItem* item, int32_t* out) {
    auto& v = static_cast<Values*>(user)->value;
    auto found = v.find(item->key ? item->key : "");
    if (found == v.end()) return 0;
    *out = found->second;
    return 1;
}
// Values are stored without any limit, so the wrapping and clamping seen in the tests is the work
// of the menu model. The item must have a key.
int set_value(void* user, const RuntimeMenuItem* item, int32_t value) {
    static_cast<Values*>(user)->value[item->key] = value;
    return 1;
}
int activate(void* user, const RuntimeMenuItem*) {
    static_cast<Values*>(user)->activated += 1;
    return 1;
}
int enabled(void* user, const RuntimeMenuItem* item) { return !static_cast<Values*>(user)->disabled[item->key]; }
void changed(void* user) { static_cast<Values*>(user)->changed += 1; }
void on_open(void* user, int open) { static_cast<Values*>(user)->opened.push_back(open); }

// The key doubles as the label. The strings are not copied here, so they must outlive the item.
RuntimeMenuItem item(const char* key, const char* section, int32_t kind = RUNTIME_MENU_TOGGLE, int32_t min = 0,
                     int32_t max = 1, int32_t step = 1) {
    RuntimeMenuItem i = {};
    i.key = key;
    i.section = section;
    i.label = key;
    i.kind = kind;
    i.min = min;
    i.max = max;
    i.step = step;
    return i;
}

// The config points into this object's own values and items, so a Menu must stay where it was
// built. Copying one would also free the same menu twice.
struct Menu {
    Values values;
    std::vector<RuntimeMenuItem> items;
    RuntimeMenu* menu = nullptr;
    explicit Menu(std::vector<RuntimeMenuItem> table, uint8_t flags = 0) : items(std::move(table)) {
        RuntimeMenuConfig config = {};
        config.items = items.data();
        config.item_count = items.size();
        config.ops = {&values, get_value, set_value, activate, enabled};
        config.changed = changed;
        config.on_open = on_open;
        config.flags = flags;
        menu = runtime_menu_create(&config);
    }
    // The destructor body runs before the members go, so the menu is freed while the items and
    // values it points to still exist.
    ~Menu() { runtime_menu_free(menu); }
    std::vector<std::string> sections() const {
        std::vector<std::string> names;
        for (uint64_t i = 0; i < menu->section_count; ++i) names.emplace_back(menu->sections[i]);
        return names;
    }
    // "item:key" or "folder:name" for each row of the open section.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (uint64_t i = 0; i < runtime_menu_section_row_count(menu); ++i) {
            char name[200];
            // A null item marks a folder row, and its name is then taken from the buffer.
            const RuntimeMenuItem* it = runtime_menu_row(menu, i, name, sizeof name);
            out.push_back(it ? std::string("item:") + it->key : std::string("folder:") + name);
        }
        return out;
    }
    bool nav(int32_t code, int repeat = 0) { return runtime_menu_navigate(menu, code, 1, repeat); }
};

using Rows = std::vector<std::string>;

TEST(RuntimeMenuModel, SectionsAndRowsComeFromSectionPaths) {
    // Items with no section or an empty one go to "Settings". The paths with an empty part ("/A",
    // "A//B", "A/") show up in none of the rows and counts checked below. Sections stand in the
    // order of their first item.
    Menu m({item("a1", "A"), item("y1", "A/y"), item("z1", "A/y/z"), item("y2", "A/y"), item("none", nullptr),
            item("empty", ""), item("lead", "/A"), item("double", "A//B"), item("trail", "A/"),
            item("videos", "Videos"), item("video", "Video")});
    ASSERT_NE(m.menu, nullptr);
    EXPECT_EQ(m.sections(), (Rows{"A", "Settings", "Videos", "Video"}));
    runtime_menu_enter_section(m.menu, 0);
    // Three items lie under A/y, but the folder gets a single row.
    EXPECT_EQ(m.rows(), (Rows{"item:a1", "folder:y"}));
    ASSERT_TRUE(runtime_menu_enter_folder(m.menu, 1));
    // A folder stands where its first item was met, so z comes between y1 and y2 and is not sorted
    // to either end.
    EXPECT_EQ(m.rows(), (Rows{"item:y1", "folder:z", "item:y2"}));
    char path[64];
    runtime_menu_path_text(m.menu, path, sizeof path);
    EXPECT_STREQ(path, "A > y");
    EXPECT_FALSE(runtime_menu_enter_folder(m.menu, 0));  // an item row is no folder
    runtime_menu_enter_section(m.menu, 3);
    EXPECT_EQ(m.rows(), (Rows{"item:video"}));  // Videos is not under Video
    // The count covers the items directly in the section, here a1 alone, and leaves out those in
    // folders. Settings has its two from "none" and "empty".
    EXPECT_EQ(runtime_menu_section_item_count(m.menu, 0), 1u);
    EXPECT_EQ(runtime_menu_section_item_count(m.menu, 1), 2u);
}

TEST(RuntimeMenuModel, NavigationOpensMovesAndCloses) {
    Menu m({item("a", "A"), item("b", "B"), item("c", "B")});
    EXPECT_FALSE(m.nav(RUNTIME_MENU_NAV_DOWN));  // closed: the game may use it
    EXPECT_FALSE(runtime_menu_navigate(m.menu, RUNTIME_MENU_NAV_MENU, 1, 1));  // a repeat does not open
    EXPECT_TRUE(m.nav(RUNTIME_MENU_NAV_MENU));
    EXPECT_TRUE(runtime_menu_is_open(m.menu));
    EXPECT_EQ(m.values.opened, (std::vector<int>{1}));
    EXPECT_TRUE(m.nav(RUNTIME_MENU_NAV_UP));  // wraps to the last section
    // The menu opens on section 0 of two, so one step up lands on 1.
    EXPECT_EQ(m.menu->section_index, 1u);
    EXPECT_TRUE(m.nav(RUNTIME_MENU_NAV_ACCEPT));
    EXPECT_TRUE(m.menu->in_section);
    EXPECT_TRUE(m.nav(RUNTIME_MENU_NAV_DOWN));
    EXPECT_TRUE(m.nav(RUNTIME_MENU_NAV_DOWN));
    EXPECT_EQ(m.menu->cursor, 0u);  // wrapped
    // A held Back is swallowed but does nothing, so one long press cannot leave the section and
    // then close the whole menu.
    EXPECT_TRUE(runtime_menu_navigate(m.menu, RUNTIME_MENU_NAV_BACK, 1, 1));  // repeat ignored
    EXPECT_TRUE(m.menu->in_section);
    EXPECT_TRUE(m.nav(RUNTIME_MENU_NAV_BACK));
    EXPECT_FALSE(m.menu->in_section);
    // Leaving a section keeps the cursor on it, so the user returns to B and not to the top of the
    // list.
    EXPECT_EQ(m.menu->section_index, 1u);
    EXPECT_TRUE(runtime_menu_navigate(m.menu, 42, 1, 0));  // unknown codes are swallowed
    EXPECT_TRUE(m.nav(RUNTIME_MENU_NAV_BACK));
    EXPECT_FALSE(runtime_menu_is_open(m.menu));
    EXPECT_EQ(m.values.opened, (std::vector<int>{1, 0}));
}

TEST(RuntimeMenuModel, ValuesToggleWrapAndClamp) {
    static const char* const labels[] = {"Low", "Mid", "High"};
    static const int32_t choice_values[] = {10, 20, 30};
    RuntimeMenuItem choice = item("choice", "S", RUNTIME_MENU_CHOICE, 10, 30);
    choice.choice_labels = labels;
    choice.choice_count = 3;
    choice.choice_values = choice_values;
    RuntimeMenuItem plain = item("plain", "S", RUNTIME_MENU_CHOICE, 1, 3);
    Menu m({item("toggle", "S"), choice, plain, item("range", "S", RUNTIME_MENU_RANGE, 0, 100, 10)});
    // Two values start off the grid on purpose: 99 is not among the choices, and 95 is no multiple
    // of the step 10.
    m.values.value = {{"toggle", 0}, {"choice", 99}, {"plain", 3}, {"range", 95}};
    runtime_menu_open(m.menu);
    runtime_menu_enter_section(m.menu, 0);
    struct Case {
        uint64_t row;
        int direction;
        int repeat;
        const char* key;
        int32_t expected;
    };
    // The cases run in order on the same values, so each starts from what the one before left. The
    // choice goes from 99, taken as position 0, to 20, then 10, then around to 30. The range goes
    // from 95 to 105, cut to 100, and then down to 90.
    const Case cases[] = {
        {0, +1, 0, "toggle", 1},
        {0, +1, 1, "toggle", 1},    // a held key does not flip a toggle back and forth
        {1, +1, 0, "choice", 20},   // not in the values: searched from position 0
        {1, -1, 0, "choice", 10},
        {1, -1, 0, "choice", 30},   // wraps backwards
        {2, +1, 0, "plain", 1},     // wraps forwards without values
        {3, +1, 0, "range", 100},   // clamped, not wrapped
        {3, -1, 1, "range", 90},    // ranges repeat
    };
    for (const Case& c : cases) {
        m.menu->cursor = c.row;
        runtime_menu_adjust(m.menu, c.direction, 0, c.repeat);
        EXPECT_EQ(m.values.value[c.key], c.expected) << c.key;
    }
    char text[96];
    runtime_menu_value_text(m.menu, &m.items[1], text);
    // The stored value is 30, the third choice value, so the third label is shown and not the
    // number.
    EXPECT_STREQ(text, "High");
    m.values.value["range"] = 100;
    m.menu->cursor = 3;
    const int changes = m.values.changed;
    // Earlier changes left a toast running. It is cleared so that a new one would be noticed.
    m.menu->toast_ticks = 0;
    runtime_menu_adjust(m.menu, +1, 0, 0);  // at its maximum: no change, no toast
    EXPECT_EQ(m.values.changed, changes);
    EXPECT_EQ(m.menu->toast_ticks, 0u);
    m.menu->cursor = 0;
    runtime_menu_adjust(m.menu, +1, 0, 0);
    // The toggle goes from 1 back to 0; a change that was stored gets the short toast, unlike the
    // press at the limit above.
    EXPECT_STREQ(m.menu->toast_text, "Saved");
    EXPECT_EQ(m.menu->toast_ticks, runtime_menu_short_toast_ticks);
}

TEST(RuntimeMenuModel, DisabledRowsAreSkippedOrLeftAlone) {
    // The flag makes the cursor pass over disabled rows.
    Menu m({item("a", "S"), item("b", "S"), item("c", "S")}, runtime_menu_skip_disabled);
    m.values.value = {{"a", 0}, {"b", 0}, {"c", 0}};
    m.values.disabled = {{"a", true}, {"b", true}, {"c", true}};
    runtime_menu_open(m.menu);
    runtime_menu_enter_section(m.menu, 0);
    // With no enabled row to stop at, the search has to end by itself instead of circling for
    // ever.
    m.nav(RUNTIME_MENU_NAV_DOWN);
    EXPECT_EQ(m.menu->cursor, 0u);  // every row disabled: the cursor stays
    runtime_menu_adjust(m.menu, +1, 1, 0);
    // The cursor may still rest on a disabled row, so changing a value needs its own check and the
    // flag alone is not enough.
    EXPECT_EQ(m.values.value["a"], 0);
    m.values.disabled["c"] = false;
    m.nav(RUNTIME_MENU_NAV_DOWN);
    // The step from row 0 passes the disabled b and lands on c.
    EXPECT_EQ(m.menu->cursor, 2u);
}

TEST(RuntimeMenuModel, ConfirmationNeedsASecondPressWhileItsToastLasts) {
    // This test fills the config itself because the Menu helper builds its menu from a given
    // table, not from the standard items.
    RuntimeMenuStandardConfig config = {};
    Values values;
    config.base.ops = {&values, get_value, set_value, activate, enabled};
    config.capability_mask = 1u << 18;  // system.quit, which asks first
    RuntimeMenu* menu = runtime_menu_create_standard(&config);
    ASSERT_NE(menu, nullptr);
    runtime_menu_open(menu);
    runtime_menu_enter_section(menu, 0);
    // Quit is the single item here, so the cursor is already on it. The first press stores a
    // pending confirmation and calls nothing.
    runtime_menu_adjust(menu, 1, 1, 0);
    EXPECT_EQ(values.activated, 0);
    EXPECT_STREQ(menu->toast_text, "Press again to quit");
    EXPECT_EQ(menu->toast_ticks, runtime_menu_toast_ticks);
    // The toast is the time window for the second press. Once it has run out, the next press
    // counts as a first one, so two presses far apart do not quit.
    menu->toast_ticks = 0;  // the toast ran out: it asks again
    runtime_menu_adjust(menu, 1, 1, 0);
    EXPECT_EQ(values.activated, 0);
    runtime_menu_adjust(menu, 1, 1, 0);
    EXPECT_EQ(values.activated, 1);
    EXPECT_STREQ(menu->toast_text, "Done");
    // Carrying out the action clears the pending item, so a later press has to ask again.
    EXPECT_EQ(menu->pending_confirm, nullptr);
    // The generic confirmation, and closing drops a pending one.
    EXPECT_FALSE(runtime_menu_confirm(menu, &menu->config.items[0], nullptr));
    EXPECT_STREQ(menu->toast_text, "Press again to confirm");
    runtime_menu_close(menu);
    EXPECT_EQ(menu->pending_confirm, nullptr);
    EXPECT_EQ(menu->toast_ticks, 0u);
    runtime_menu_free(menu);
}

TEST(RuntimeMenuModel, FoldersStopAtEightLevelsAnd191Characters) {
    // The path has nine folders below S, one more than the menu lets a user enter.
    std::string deep = "S";
    for (int i = 1; i <= 9; ++i) deep += "/f" + std::to_string(i);
    const std::string long_name(185, 'x');
    // The strings are named variables declared before the menu, because the items keep pointers to
    // their characters.
    const std::string long_path = "L/" + long_name + "/" + std::string(10, 'y');
    Menu m({item("deep", deep.c_str()), item("long", long_path.c_str())});
    runtime_menu_open(m.menu);
    runtime_menu_enter_section(m.menu, 0);
    for (int level = 1; level <= 8; ++level) {
        // Each level holds one folder and nothing else, so row 0 is the way down at every step.
        m.menu->cursor = 0;
        ASSERT_TRUE(runtime_menu_enter_folder(m.menu, 0)) << level;
    }
    EXPECT_FALSE(runtime_menu_enter_folder(m.menu, 0));  // a ninth level
    // The refused step leaves the depth as it was, so going back afterwards leads to level 7.
    EXPECT_EQ(m.menu->depth, 8u);
    m.nav(RUNTIME_MENU_NAV_BACK);
    EXPECT_EQ(m.menu->depth, 7u);
    runtime_menu_enter_section(m.menu, 1);
    ASSERT_TRUE(runtime_menu_enter_folder(m.menu, 0));  // 185 characters fit
    // The joined path would have 185 + 1 + 10 = 196 characters, over the limit of 191. It is
    // refused whole and not cut, since a shortened path would match no items.
    EXPECT_FALSE(runtime_menu_enter_folder(m.menu, 0));  // 196 would not
    // The path still has its 185 characters after the refusal. The section name L is not part of
    // it.
    EXPECT_EQ(std::strlen(m.menu->path), 185u);
}

TEST(RuntimeMenuModel, TextsAreCutAtTheirFields) {
    Menu m({item("a", "S")});
    const std::string long_text(400, 'n');
    runtime_menu_toast(m.menu, long_text.c_str());
    // Of the 400 characters 47 are kept; the notice title and body below have their own limits of
    // 95 and 319.
    EXPECT_EQ(std::strlen(m.menu->toast_text), 47u);
    EXPECT_EQ(m.menu->toast_ticks, runtime_menu_toast_ticks);
    // An empty text takes a running toast away instead of showing a blank one.
    runtime_menu_toast(m.menu, "");
    EXPECT_EQ(m.menu->toast_ticks, 0u);
    runtime_menu_set_notice(m.menu, long_text.c_str(), long_text.c_str());
    EXPECT_EQ(std::strlen(m.menu->notice_title), 95u);
    EXPECT_EQ(std::strlen(m.menu->notice_body), 319u);
    EXPECT_TRUE(runtime_menu_has_notice(m.menu));
    // Both settings are held between 0 and 1, so 2.0 becomes 1 and -1.0 becomes 0.
    runtime_menu_set_backdrop(m.menu, 2.0f, -1.0f);
    EXPECT_EQ(m.menu->dim, 1.0f);
    EXPECT_EQ(m.menu->opacity, 0.0f);
    const std::string section(60, 's');
    // In full the path text would take 60 + 3 + 60 + 3 + 60 = 186 characters, well beyond the
    // 100-byte buffer below, so it has to be cut.
    const std::string three_deep = section + "/" + section + "/" + section;
    Menu wide({item("a", three_deep.c_str())});
    runtime_menu_enter_section(wide.menu, 0);
    runtime_menu_enter_folder(wide.menu, 0);
    runtime_menu_enter_folder(wide.menu, 0);
    char path[100];
    runtime_menu_path_text(wide.menu, path, sizeof path);
    EXPECT_EQ(std::strlen(path), 96u);  // stops once fewer than five bytes are left
}

// Every capability bit gives its item, in the table's order; bit 19 gives two.
TEST(RuntimeMenuModel, StandardItemsFollowTheCapabilityMask) {
    RuntimeMenuStandardConfig config = {};
    // With nothing to show the result is null and not an empty menu, so callers have to check it.
    EXPECT_EQ(runtime_menu_create_standard(&config), nullptr);  // mask 0, no extras
    config.capability_mask = ~uint64_t(0);
    // The mask 4 is bit 2 alone, and it yields the choice with the value 2. That choice comes
    // second, after one that is offered without its bit being set.
    config.view_mode_mask = 4;  // adaptive only
    // Extra items are added after the standard ones, and so their section "Game" ends up last.
    RuntimeMenuItem extra = item("vek.extra", "Game");
    config.extra_items = &extra;
    config.extra_count = 1;
    RuntimeMenu* menu = runtime_menu_create_standard(&config);
    ASSERT_NE(menu, nullptr);
    const char* const keys[] = {
        "display.fullscreen", "display.window_scale", "display.view_mode", "display.widescreen_hud",
        "display.menu_dim", "display.menu_opacity", "graphics.integer_scale", "graphics.linear_filter",
        "graphics.texture_filter", "graphics.fmv_filter", "graphics.resolution_scale", "graphics.color_correction",
        "graphics.lcd_ghosting", "audio.enabled", "audio.volume", "system.resume", "system.state_slot",
        "system.save_state", "system.load_state", "system.pause_in_menu", "system.reset",
        "system.return_to_launcher", "system.quit", "vek.extra"};
    // Bits 0 to 21 give 22 items, the second item of bit 19 makes 23, and the extra one 24.
    ASSERT_EQ(menu->config.item_count, std::size(keys));  // bits above 21 name nothing
    for (size_t i = 0; i < std::size(keys); ++i) EXPECT_STREQ(menu->config.items[i].key, keys[i]);
    const RuntimeMenuItem& view = menu->config.items[2];
    ASSERT_EQ(view.choice_count, 2u);
    // The label and the value are read at the same index: position 1 holds "Adaptive" and the
    // value 2, so position and value must not be confused.
    EXPECT_STREQ(view.choice_labels[1], "Adaptive");
    EXPECT_EQ(view.choice_values[1], 2);
    EXPECT_EQ(menu->config.items[1].max, 8);    // window scale default limit
    EXPECT_EQ(menu->config.items[16].max, 10);  // state slots default limit
    std::vector<std::string> names;
    for (uint64_t i = 0; i < menu->section_count; ++i) names.emplace_back(menu->sections[i]);
    EXPECT_EQ(names, (Rows{"Display", "Graphics", "Audio", "System", "Game"}));
    runtime_menu_free(menu);
}

}  // namespace
