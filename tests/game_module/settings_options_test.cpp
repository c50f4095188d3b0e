// The game's settings as the menu, config.ini and the command line reach
// them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fake_machine.h"
#include "runtime/game_hooks.h"
#include "game/vek_hooks.h"
#include "game/vek_logs.h"
#include "game/vek_options.h"
#include "game/vek_settings.h"
#include "settings/menu_item.h"

namespace {

// The cases name a menu row by its key, not its position, through item(), get() and set(). Each
// starts from module_reset(), because vek_stored and vek_active are shared by the whole test
// program and would carry one case's values into the next.
class GameSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { module_reset(); }
    // LogOptionsOpenTheirFilesWithHeaders opens log files through options; closing here keeps an
    // open log from reaching the next case, even when an assertion ends the case early.
    void TearDown() override { vek_logs_close(); }

    // Gives nullptr for an unknown key, and get() and set() pass that on unchecked, so their keys
    // must be real rows.
    static const RuntimeMenuItem* item(const char* key) {
        for (uint64_t i = 0; i < vek_menu_item_count(); ++i)
            if (std::strcmp(vek_menu_items()[i].key, key) == 0) return &vek_menu_items()[i];
        return nullptr;
    }
    // The start value -99 is outside every range tested here, so a failed read also shows up in
    // the comparison of the caller. EXPECT is used because the ASSERT macros return without a
    // value and do not compile in a function that returns one.
    static int32_t get(const char* key) {
        int32_t value = -99;
        EXPECT_TRUE(vek_settings_get(item(key), &value)) << key;
        return value;
    }
    static bool set(const char* key, int32_t value) { return vek_settings_set(item(key), value); }

    // Captures what the config writer prints. The memory stream sets text and size on a flush or
    // close, so fclose comes before the copy; the buffer is then the caller's to free.
    static std::string written_config() {
        char* text = nullptr;
        size_t size = 0;
        FILE* file = open_memstream(&text, &size);
        vek_config_write(0, file);
        std::fclose(file);
        std::string out(text, size);
        std::free(text);
        return out;
    }
};

TEST_F(GameSettingsTest, MenuRowsInOrderWithTheirChoices) {
    const char* keys[] = {"vek.smooth", "vek.rate", "vek.glide", "vek.unlimit", "vek.soften",
                          "vek.tint",   "vek.order", "vek.period", "vek.view", "vek.crop"};
    ASSERT_EQ(vek_menu_item_count(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_STREQ(vek_menu_items()[i].key, keys[i]);
    // Labels and values are parallel arrays and the display order is not the numeric order: the
    // fifth label, "None", stores 2.
    const RuntimeMenuItem* soften = item("vek.soften");
    ASSERT_EQ(soften->choice_count, 5u);
    EXPECT_STREQ(soften->choice_labels[4], "None");
    EXPECT_EQ(soften->choice_values[4], 2);
    EXPECT_EQ(item("vek.unlimit")->kind, RUNTIME_MENU_TOGGLE);
    EXPECT_EQ(vek_menu_item_ops()->activate, nullptr);
    EXPECT_EQ(vek_menu_item_ops()->user_data, nullptr);
}

// Two kinds of row are told apart. A row with a plain range clamps and reports success: 9 for
// vek.smooth becomes 3. A row with a list of values refuses one that is not listed and keeps what
// it had: 12 for vek.period leaves 5, 32 for vek.view leaves 64. The cases share one set of
// settings, so their order matters.
TEST_F(GameSettingsTest, MenuValuesClampOrRefuse) {
    struct Case {
        const char* key;
        int32_t value;
        bool taken;
        int32_t shown;
    };
    const Case cases[] = {
        {"vek.smooth", 9, true, 3},   {"vek.smooth", -4, true, 0}, {"vek.unlimit", 7, true, 1},
        {"vek.order", 5, true, 1},    {"vek.glide", 3, true, 2},   {"vek.tint", 11, true, 5},
        {"vek.soften", -1, true, 0},  {"vek.period", 12, false, 5}, {"vek.period", 15, true, 15},
        {"vek.view", 32, false, 64},  {"vek.view", 96, true, 96},  {"vek.rate", 180, true, 180},
        {"vek.rate", 5000, true, 0},  // 1000 is kept but is no menu choice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
        EXPECT_EQ(set(c.key, c.value), c.taken);
        EXPECT_EQ(get(c.key), c.shown);
    }
    // The last case clamped 5000 to 1000. A menu change reaches the running settings, the stored
    // copy and the hooks slot at once, with no frame end in between.
    EXPECT_EQ(vek_active.present_rate, 1000);
    EXPECT_EQ(vek_stored.present_rate, 1000);
    EXPECT_EQ(vek_module_hooks()->present_rate, 1000u);
    // A copy of a real row with only its key changed shows that the key alone selects the setting.
    // Reads and writes fail for an unknown or null key, yet such a row still counts as enabled.
    RuntimeMenuItem unknown = *item("vek.smooth");
    unknown.key = "vek.nothing";
    int32_t value = 0;
    EXPECT_FALSE(vek_settings_get(&unknown, &value));
    EXPECT_FALSE(vek_settings_set(&unknown, 1));
    unknown.key = nullptr;
    EXPECT_FALSE(vek_settings_get(&unknown, &value));
    EXPECT_TRUE(vek_settings_enabled(&unknown));
}

// One row's value decides whether another is usable: glide needs a present rate, tint needs a
// soften mode other than 0 and 2, and order needs the sprite limit lifted.
TEST_F(GameSettingsTest, RowsGreyOutWhereTheyDoNothing) {
    EXPECT_FALSE(vek_settings_enabled(item("vek.glide")));  // "60 (off)"
    set("vek.rate", 120);
    EXPECT_TRUE(vek_settings_enabled(item("vek.glide")));
    // 2 is the value behind the label "None", so the modes without a tint are not neighbours in
    // the number range.
    for (int soften : {0, 2}) {
        set("vek.soften", soften);
        EXPECT_FALSE(vek_settings_enabled(item("vek.tint")));
    }
    for (int soften : {1, 3, 4}) {
        set("vek.soften", soften);
        EXPECT_TRUE(vek_settings_enabled(item("vek.tint")));
    }
    set("vek.unlimit", 0);
    EXPECT_FALSE(vek_settings_enabled(item("vek.order")));
}

// "Custom" is only reported; stepping onto it moves on past it so the row
// can reach every crop in both directions.
TEST_F(GameSettingsTest, CropRowStepsPastCustom) {
    // What a request for 3 does depends on the present value: from 2 it lands on 0, from 0 it
    // lands on 2. It returns true in both cases although the row never shows 3.
    EXPECT_EQ(get("vek.crop"), 1);
    EXPECT_TRUE(set("vek.crop", 2));
    EXPECT_EQ(vek_stored.overscan[3], 12);
    EXPECT_TRUE(set("vek.crop", 3));  // forward from "More"
    EXPECT_EQ(get("vek.crop"), 0);
    EXPECT_TRUE(set("vek.crop", 3));  // backward from "Off"
    EXPECT_EQ(get("vek.crop"), 2);
    // A right crop of 9 fits none of the presets, so the row reports 3. With 3 already current
    // there is no direction to step in, and the refusal must leave the 9 alone.
    vek_config_read(0, "OverscanRight", "9");
    EXPECT_EQ(get("vek.crop"), 3);
    EXPECT_FALSE(set("vek.crop", 3));  // choosing "Custom" itself is refused
    EXPECT_EQ(vek_active.overscan[3], 9);
    EXPECT_TRUE(set("vek.crop", 1));
    EXPECT_EQ(get("vek.crop"), 1);
}

// The config reader is lenient where the options are strict: 500 is clamped to 128, "2x" reads as
// 2 and "abc" as 0. A period outside its list is ignored, so 12 keeps the 10 of the line before
// it; those two cases must stay in this order.
TEST_F(GameSettingsTest, ConfigKeysReadWithRangesAndWriteBackInOrder) {
    struct Case {
        const char* key;
        const char* value;
        int32_t GameSettings::*field;
        int32_t expected;
    };
    const Case cases[] = {
        {"WideView", "500", &GameSettings::wide, 128},
        {"WideView", "-3", &GameSettings::wide, 0},
        {"SmoothMargin", "0", &GameSettings::smooth_margin, 1},
        {"PresentScale", "0", &GameSettings::present_scale, 1},
        {"NoSpriteLimit", "7", &GameSettings::no_sprite_limit, 1},
        {"PeriodMinutes", "10", &GameSettings::period_minutes, 10},
        {"PeriodMinutes", "12", &GameSettings::period_minutes, 10},
        {"SmoothCamera", "2x", &GameSettings::smooth, 2},
        {"SpriteOrder", "abc", &GameSettings::sprite_order, 0},
        {"PresentRate", "180", &GameSettings::present_rate, 180},
        {"FlashSoften", "9", &GameSettings::flash_soften, 4},
        {"FlashColour", "3", &GameSettings::flash_colour, 3},
        {"CharGlide", "2", &GameSettings::char_glide, 2},
    };
    for (const Case& c : cases) {
        vek_config_read(0, c.key, c.value);
        EXPECT_EQ(vek_stored.*c.field, c.expected) << c.key << " = " << c.value;
        EXPECT_EQ(vek_active.*c.field, c.expected) << c.key << " = " << c.value;
    }
    vek_config_read(0, "OverscanTop", "70");
    EXPECT_EQ(vek_stored.overscan[0], 64);
    // The config line sets the setting; the hooks slot follows at a frame end.
    EXPECT_EQ(vek_module_hooks()->present_rate, 0u);
    vek_config_read(0, "Unknown", "5");
    // The text sums up the last value each case left, with the untouched crops at their default of
    // 8. The writer has its own key order: WideView was read first and is written last. The
    // unknown key leaves no trace.
    EXPECT_EQ(written_config(),
              "OverscanTop = 64\nOverscanBottom = 8\nOverscanLeft = 8\nOverscanRight = 8\nSmoothCamera = 2\n"
              "SmoothMargin = 1\nNoSpriteLimit = 1\nSpriteOrder = 0\nFlashSoften = 4\nFlashColour = 3\n"
              "CharGlide = 2\nPresentRate = 180\nPresentScale = 1\nPeriodMinutes = 10\nWideView = 0\n");

    // What was written reads back to the same settings.
    const GameSettings before = vek_stored;
    const std::string text = written_config();
    // Without the reset the stored copy would already equal the saved one and the reading loop
    // would prove nothing.
    vek_settings_reset();
    size_t start = 0;
    while (start < text.size()) {
        // Every written line ends in a newline, so the search succeeds for each one. The separator
        // is three characters long, hence the eq + 3 below.
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        const size_t eq = line.find(" = ");
        vek_config_read(0, line.substr(0, eq).c_str(), line.substr(eq + 3).c_str());
        start = end + 1;
    }
    EXPECT_EQ(std::memcmp(&before, &vek_stored, sizeof before), 0);
}

// Options change vek_active alone, while a config line writes vek_stored as well. The crops are
// the exception to options lasting: a line for another key puts 8 back over the option's 1, but
// smooth keeps the option's 0.
TEST_F(GameSettingsTest, ConfigLinesRestoreTheActiveCropsButOptionsLastTheRun) {
    ASSERT_TRUE(vek_apply_option(0, "--overscan", "1,2,3,4"));
    ASSERT_TRUE(vek_apply_option(0, "--smooth", "0"));
    EXPECT_EQ(vek_stored.overscan[0], 8);
    EXPECT_EQ(vek_stored.smooth, 3);
    vek_config_read(0, "SmoothMargin", "4");
    EXPECT_EQ(vek_active.overscan[0], 8);  // any [Game] line copies the stored crops
    EXPECT_EQ(vek_active.smooth, 0);
}

// An option out of range is refused, not clamped, and a sign, a space, a tail or an empty value is
// refused too. The value of twenty nines is larger than 64 bits can hold, so it must fail and not
// wrap into the range. A null value and an unknown name give false as well.
TEST_F(GameSettingsTest, OptionValuesAreWholeUnsignedDecimals) {
    struct Case {
        const char* name;
        const char* value;
        bool accepted;
    };
    const Case cases[] = {
        {"--scroll-line", "1", true},     {"--scroll-line", "238", true},  {"--scroll-line", "0", false},
        {"--scroll-line", "239", false},  {"--smooth", "3", true},         {"--smooth", "4", false},
        {"--smooth", "-1", false},        {"--smooth", "", false},         {"--smooth", "1x", false},
        {"--smooth", " 1", false},        {"--smooth", nullptr, false},    {"--smooth-margin", "0", false},
        {"--smooth-margin", "12", true},  {"--no-sprite-limit", "2", false}, {"--sprite-order", "1", true},
        {"--char-glide", "2", true},      {"--char-glide", "3", false},    {"--flash-colour", "5", true},
        {"--flash-colour", "6", false},   {"--flash-soften", "4", true},   {"--present-scale", "0", false},
        {"--present-scale", "6", true},   {"--wide", "128", true},         {"--wide", "32", true},
        {"--wide", "129", false},         {"--wide", "99999999999999999999", false},
        {"--period", "5", true},          {"--period", "20", true},        {"--period", "12", false},
        {"--period", "0", false},         {"--period", "25", false},       {"--present-rate", "1000", true},
        {"--present-rate", "1001", false}, {"--overscan", "8,8,8,64", true}, {"--overscan", "8,8,8", false},
        {"--overscan", "8,8,8,8x", false}, {"--overscan", "8,8,8,65", false}, {"--overscan", "-1,8,8,8", false},
        {"--narrow", "1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vek_apply_option(0, c.name, c.value), c.accepted) << c.name << " " << (c.value ? c.value : "null");
    // Refused values leave the last accepted one in place: the right crop is still 64 after four
    // bad lists, and the rate is 1000 after 1001. The wide option takes 32, which the menu row
    // refuses.
    EXPECT_EQ(vek_active.overscan[3], 64);
    EXPECT_EQ(vek_active.present_rate, 1000);
    EXPECT_EQ(vek_module_hooks()->present_rate, 1000u);
    EXPECT_EQ(vek_active.wide, 32);
    EXPECT_EQ(vek_stored.wide, 64);  // options never reach the stored copy
}

TEST_F(GameSettingsTest, LogOptionsOpenTheirFilesWithHeaders) {
    const std::string dir = ::testing::TempDir();
    const std::string scroll = dir + "/scroll.log", flicker = dir + "/flicker.log", oam = dir + "/oam.log";
    ASSERT_TRUE(vek_apply_option(0, "--scroll-log", scroll.c_str()));
    ASSERT_TRUE(vek_apply_option(0, "--flicker-log", flicker.c_str()));
    ASSERT_TRUE(vek_apply_option(0, "--oam-log", oam.c_str()));
    // The folders of this path do not exist; the option reports the failed open and does not
    // create them.
    EXPECT_FALSE(vek_apply_option(0, "--ram-log", (dir + "/missing/dir/ram.bin").c_str()));
    // The close comes before the reading, so that text still held in a buffer is in the files.
    vek_logs_close();
    // The character is kept in an int so that EOF differs from the byte 0xFF. A file that does not
    // open reads as empty text.
    auto read = [](const std::string& path) {
        std::string text;
        FILE* f = std::fopen(path.c_str(), "r");
        for (int ch; f && (ch = std::fgetc(f)) != EOF;) text += char(ch);
        if (f) std::fclose(f);
        return text;
    };
    EXPECT_EQ(read(scroll),
              "# frame  scrollX  dx  scrollY  dy  top  bottom  sprites  busiestLine  shiftX  shiftY  flashing  gliding\n");
    EXPECT_EQ(read(flicker), "# frame  event   (objects 1-10 skaters, 11-12 goalies, 13 puck, 0/14/15 others)\n");
    // This log gets no header line, so it is empty until a frame is logged.
    EXPECT_EQ(read(oam), "");
}

TEST_F(GameSettingsTest, OptionTableListsSeventeenValuedOptions) {
    ASSERT_EQ(vek_option_count(), 17u);
    const GameOption* options = vek_options();
    EXPECT_STREQ(options[0].name, "--scroll-log");
    EXPECT_STREQ(options[16].name, "--period");
    // Every option takes a value; the logs' values name files the run writes.
    for (uint64_t i = 0; i < vek_option_count(); ++i) {
        // The kind of value follows from the name: one containing "-log" must be marked as an
        // output file, the others carry a plain 1. A new log option has to keep to that naming or
        // this loop fails.
        const bool log = std::strstr(options[i].name, "-log") != nullptr;
        EXPECT_EQ(options[i].takes_value, log ? game_option_output_file : 1) << options[i].name;
    }
    // The hooks table repeats the counts of the option and menu tables, so adding an entry means
    // changing the numbers here too.
    const GameHooks* hooks = vek_module_hooks();
    EXPECT_EQ(hooks->option_count, 17u);
    EXPECT_EQ(hooks->menu_item_count, 10u);
    EXPECT_EQ(hooks->inbetween_pictures, 1);
    EXPECT_EQ(hooks->view_mode_count, 0u);
    EXPECT_EQ(hooks->wide_width, 0);
}

}  // namespace
