/*
 * Builds one fixed table of console families and finds rows in it by id or by system name. Short
 * literal rows are expanded into full profiles, and the fields that few families need are then
 * patched in by row number. The literal rows, the brand pictures and those row numbers all depend
 * on the same order, so they must change together. Lookups return pointers into the static table,
 * which stay valid while the program runs and must not be freed.
 */
#include "launcher/model/console_profile.h"

#include <cstring>

#include "launcher/model/selection_files.h"

namespace {

// In all these lists a button's index equals its position. The button counts in the profile table
// are typed by hand, so adding a button means changing the count there too.
constexpr ConsoleButton nes_buttons[] = {{"Up", 0, 0}, {"Down", 1, 0}, {"Left", 2, 0},  {"Right", 3, 0},
                                         {"A", 4, 0},  {"B", 5, 0},    {"Start", 6, 0}, {"Select", 7, 0}};
// Also used by the smsgg and nds rows. The order is the SNES action order that action_items in
// snes_gamepad_map.cpp translates, so moving a button here would shift the SNES bindings.
constexpr ConsoleButton snes_buttons[] = {{"Up", 0, 0}, {"Down", 1, 0}, {"Left", 2, 0},   {"Right", 3, 0},
                                          {"A", 4, 0},  {"B", 5, 0},    {"X", 6, 0},      {"Y", 7, 0},
                                          {"L", 8, 0},  {"R", 9, 0},    {"Start", 10, 0}, {"Select", 11, 0}};
constexpr ConsoleButton gba_buttons[] = {{"Up", 0, 0}, {"Down", 1, 0}, {"Left", 2, 0},  {"Right", 3, 0},
                                         {"A", 4, 0},  {"B", 5, 0},    {"L", 6, 0},     {"R", 7, 0},
                                         {"Start", 8, 0}, {"Select", 9, 0}};
constexpr ConsoleButton genesis_buttons[] = {{"Up", 0, 0}, {"Down", 1, 0}, {"Left", 2, 0},  {"Right", 3, 0},
                                             {"A", 4, 0},  {"B", 5, 0},    {"C", 6, 0},     {"Start", 7, 0},
                                             {"X", 8, 0},  {"Y", 9, 0},    {"Z", 10, 0},    {"Mode", 11, 0}};
constexpr ConsoleButton vb_buttons[] = {
    {"Left Up", 0, 0},  {"Left Down", 1, 0},  {"Left Left", 2, 0},  {"Left Right", 3, 0}, {"Right Up", 4, 0},
    {"Right Down", 5, 0}, {"Right Left", 6, 0}, {"Right Right", 7, 0}, {"A", 8, 0},        {"B", 9, 0},
    {"L", 10, 0},       {"R", 11, 0},         {"Start", 12, 0},     {"Select", 13, 0}};
// Unlike the other lists this one starts with A, and the D-pad sits at 4 to 7, so index 0 can't be
// taken to mean Up.
constexpr ConsoleButton n64_buttons[] = {
    {"A", 0, 0},          {"B", 1, 0},           {"Z", 2, 0},          {"Start", 3, 0},       {"D-Pad Up", 4, 0},
    {"D-Pad Down", 5, 0}, {"D-Pad Left", 6, 0},  {"D-Pad Right", 7, 0}, {"L", 8, 0},          {"R", 9, 0},
    {"C-Up", 10, 0},      {"C-Down", 11, 0},     {"C-Left", 12, 0},    {"C-Right", 13, 0},    {"Stick Up", 14, 0},
    {"Stick Down", 15, 0}, {"Stick Left", 16, 0}, {"Stick Right", 17, 0}};
// Uses all 24 places a profile may have, the same number as psx_keyboard_inputs and
// pad_binds_max_actions. The stick directions fill 16 to 23.
constexpr ConsoleButton psx_buttons[] = {
    {"Up", 0, 0},            {"Down", 1, 0},           {"Left", 2, 0},           {"Right", 3, 0},
    {"Triangle", 4, 0},      {"Circle", 5, 0},         {"Cross", 6, 0},          {"Square", 7, 0},
    {"L1", 8, 0},            {"L2", 9, 0},             {"R1", 10, 0},            {"R2", 11, 0},
    {"L3", 12, 0},           {"R3", 13, 0},            {"Start", 14, 0},         {"Select", 15, 0},
    {"L-Stick Up", 16, 0},   {"L-Stick Down", 17, 0},  {"L-Stick Left", 18, 0},  {"L-Stick Right", 19, 0},
    {"R-Stick Up", 20, 0},   {"R-Stick Down", 21, 0},  {"R-Stick Left", 22, 0},  {"R-Stick Right", 23, 0}};

// The last value matches a leading part of genesis_buttons: the first 8 run from Up to Start, and
// all 12 add X, Y, Z and Mode. This is why Start stands before X in that list.
constexpr ControllerType genesis_types[] = {{1, "3-Button", 8}, {2, "6-Button", 12}};
constexpr ControllerType psx_types[] = {{1, "Auto", 24}};

// Carried for the rows that have them; nothing in the launcher reads them.
constexpr int32_t n64_table[] = {0, 1, 2, 3};
constexpr int32_t snes_table[] = {0, 1};

// Section lists carry no count, so the closing null is what ends them; the pattern and model lists
// below have a count instead and no null.
const char* const dashboard_sections[] = {"game", "controller", nullptr};
const char* const controller_sections[] = {"controller_config", nullptr};
const char* const settings_hotkeys[] = {"video", "audio", "hotkeys", nullptr};
const char* const settings_input[] = {"video", "audio", "input", nullptr};
const char* const settings_system[] = {"video", "audio", "system", nullptr};
const char* const settings_solar[] = {"video", "audio", "system", "solar", nullptr};
const char* const settings_psx[] = {"video", "audio", "input", "system", nullptr};
const char* const settings_plain[] = {"video", "audio", nullptr};

const char* const game_boy_models[] = {"DMG",          "Game Boy Pocket", "Game Boy Light",
                                       "Black & White", "Amber (Phosphor)", "Super Game Boy",
                                       "Super Game Boy (No Border)"};
const char* const gba_models[] = {"Raw", "Unlit", "Frontlit", "Backlit", "Classic"};

// "*.bin" also appears for the Genesis, Game Boy Advance and PlayStation, so an extension does not
// settle the console. The filter label in the table is separate text and has to be edited by hand
// when a pattern is added.
const char* const vb_patterns[] = {"*.vb", "*.vboy", "*.bin"};
const char* const nds_patterns[] = {"*.nds", "*.srl"};
const char* const game_boy_patterns[] = {"*.gb", "*.gbc", "*.sgb"};
const char* const genesis_patterns[] = {"*.bin", "*.md", "*.gen", "*.smd"};
const char* const nes_patterns[] = {"*.nes"};
const char* const n64_patterns[] = {"*.z64", "*.n64", "*.v64"};
const char* const gba_patterns[] = {"*.gba", "*.agb", "*.bin"};
const char* const psx_patterns[] = {"*.cue", "*.bin", "*.car", "*.sbi", "*.chd"};
const char* const snes_patterns[] = {"*.sfc", "*.smc", "*.fig", "*.swc"};

// Takes the length from the array's type, so a count follows its list when entries are added. A
// plain pointer does not compile here.
template <typename T, int N>
constexpr int32_t count_of(const T (&)[N]) {
    return N;
}

// One row from its distinguishing values; the rest are zero.
struct Row {
    // Rows are filled by position, so the field order must match the literals. Swapping two
    // neighbouring fields of the same type would still compile and put the values in the wrong
    // places.
    const char* id;
    const char* display_name;
    const char* short_id;
    const char* noun;
    const ConsoleButton* buttons;
    int32_t button_count;
    const char* pad_image;
    int32_t max_players;
    // Null for smsgg, with a count of 0, so test the count before reading the list.
    const char* const* patterns;
    int32_t pattern_count;
    const char* filter_label;
    const char* const* settings_sections;
    // 0x7ff turns on hotkeys 0 to 10, 0x3f5 turns on 0, 2 and 4 to 9, and 0 turns on none.
    int32_t hotkey_mask;
    int32_t save_slots;
};

// The empty initializer makes each field that a Row lacks null or zero, and the constructor relies
// on this when it patches just some rows. Pointers are copied, not the text behind them.
ConsoleProfile make_profile(const Row& row) {
    ConsoleProfile p = {};
    p.id = row.id;
    p.display_name = row.display_name;
    p.short_id = row.short_id;
    p.content_noun = row.noun;
    p.buttons = row.buttons;
    p.button_count = row.button_count;
    p.pad_image = row.pad_image;
    p.max_players = row.max_players;
    p.save_slot_count = row.save_slots;
    p.hotkey_mask = row.hotkey_mask;
    p.dashboard_sections = dashboard_sections;
    p.settings_sections = row.settings_sections;
    p.controller_sections = controller_sections;
    p.file_patterns = row.patterns;
    p.file_pattern_count = row.pattern_count;
    p.file_filter_label = row.filter_label;
    return p;
}

// Wrapping the array in a type lets a constructor fill it when the static in console_profiles is
// created.
struct ProfileTable {
    ConsoleProfile rows[console_profile_count];
    ProfileTable();
};

ProfileTable::ProfileTable() {
    // This array is gone after construction, but its pointers lead to literals and static lists
    // that remain. One row too many does not compile; one too few would leave a null id, which the
    // strcmp in console_profile_by_id can't take.
    const Row table[console_profile_count] = {
        {"smsgg", "MASTER SYSTEM", nullptr, "ROM", snes_buttons, 12, "pad.tga", 2, nullptr, 0, nullptr,
         settings_hotkeys, 0x7ff, 0},
        {"vb", "VIRTUAL BOY", nullptr, "ROM", vb_buttons, 14, "pad.tga", 4, vb_patterns, count_of(vb_patterns),
         "Virtual Boy ROM (.vb .vboy .bin)", settings_hotkeys, 0x7ff, 1},
        {"nds", "NINTENDO DS", "nds", "ROM", snes_buttons, 12, "pad_nds.tga", 1, nds_patterns,
         count_of(nds_patterns), "Nintendo DS ROM (.nds .srl)", settings_input, 0, 0},
        {"gbc", "GAME BOY COLOR", "gbc", "ROM", nes_buttons, 8, "pad_gbc.tga", 1, game_boy_patterns,
         count_of(game_boy_patterns), "Game Boy Color ROM (.gbc/.gb)", settings_system, 0, 1},
        {"gb", "GAME BOY", "gb", "ROM", nes_buttons, 8, "pad_gb.tga", 1, game_boy_patterns,
         count_of(game_boy_patterns), "Game Boy ROM (.gb/.gbc)", settings_system, 0, 1},
        {"genesis", "SEGA GENESIS", "genesis", "ROM", genesis_buttons, 12, "pad_genesis.tga", 4, genesis_patterns,
         count_of(genesis_patterns), "Sega Genesis ROM (.bin/.md/.gen/.smd)", settings_plain, 0, 1},
        {"nes", "NINTENDO ENTERTAINMENT SYSTEM", "nes", "ROM", nes_buttons, 8, "pad_nes.tga", 4, nes_patterns,
         count_of(nes_patterns), "NES ROM (.nes)", settings_system, 0, 1},
        {"n64", "NINTENDO 64", "n64", "ROM", n64_buttons, 18, "pad_n64.tga", 4, n64_patterns,
         count_of(n64_patterns), "N64 ROM (.z64 .n64 .v64)", settings_plain, 0, 1},
        {"gba", "GAME BOY ADVANCE", "gba", "ROM", gba_buttons, 10, "pad_gba.tga", 1, gba_patterns,
         count_of(gba_patterns), "Game Boy Advance ROM (.gba)", settings_solar, 0x3f5, 1},
        {"psx", "PLAYSTATION", "psx", "Disc", psx_buttons, 24, "pad.tga", 8, psx_patterns, count_of(psx_patterns),
         "PlayStation disc / SBI (.cue/.bin/.car/.sbi/.chd)", settings_psx, 0xec391, 2},
        {"snes", "SUPER NINTENDO", nullptr, "ROM", snes_buttons, 12, "pad.tga", 8, snes_patterns,
         count_of(snes_patterns), "SNES ROM (.sfc .smc .fig .swc)", settings_hotkeys, 0xc7ff, 1},
    };
    // Matched to the rows by position alone: entry 9 is the PlayStation picture because row 9 is
    // psx.
    static const char* const brand_images[console_profile_count] = {
        "brand_smsgg.tga", "brand_vb.tga",  "brand_nds.tga", "brand_gbc.tga", "brand_gb.tga",  "brand_genesis.tga",
        "brand_nes.tga",   "brand_n64.tga", "brand_gba.tga", "brand_psx.tga", "brand_snes.tga"};
    for (int i = 0; i < console_profile_count; ++i) {
        rows[i] = make_profile(table[i]);
        rows[i].brand_image = brand_images[i];
    }
    // From here on rows are picked by number, so inserting a row above would send these settings
    // to the wrong console.
    ConsoleProfile& gbc = rows[3];
    ConsoleProfile& gb = rows[4];
    for (ConsoleProfile* game_boy : {&gbc, &gb}) {
        game_boy->screen_models = game_boy_models;
        game_boy->screen_model_count = count_of(game_boy_models);
    }
    ConsoleProfile& genesis = rows[5];
    genesis.controller_types = genesis_types;
    genesis.controller_type_count = count_of(genesis_types);
    genesis.cells_option = 1;
    ConsoleProfile& nes = rows[6];
    // The other rows keep null in both labels.
    nes.renderer_labels[0] = "Accelerated";
    nes.renderer_labels[1] = "Software";
    nes.audio_option = 1;
    // Row 2 is nds.
    rows[2].audio_option = 1;
    ConsoleProfile& n64 = rows[7];
    n64.paks_on_every_port = 1;
    n64.profile_word_c = 1;
    n64.profile_table = n64_table;
    n64.profile_table_count_a = count_of(n64_table);
    n64.wordmark_image = "wordmark_n64.tga";
    ConsoleProfile& gba = rows[8];
    gba.screen_models = gba_models;
    gba.screen_model_count = count_of(gba_models);
    ConsoleProfile& psx = rows[9];
    // These two add to the plain pad_image from the table and are null in the other rows.
    psx.pad_image_analog = "pad_analog.tga";
    psx.pad_image_digital = "pad_digital.tga";
    psx.controller_types = psx_types;
    psx.controller_type_count = count_of(psx_types);
    psx.disc_kind = 1;
    psx.audio_option = 1;
    ConsoleProfile& snes = rows[10];
    snes.profile_word_c = 1;
    snes.profile_table = snes_table;
    snes.profile_table_count_a = count_of(snes_table);
}

// The system names each profile answers to, in the order they are tried.
struct SystemName {
    const char* name;
    const char* profile_id;
};
// Names are compared whole, so "GAME BOY" does not catch "GAME BOY COLOR", and no name occurs
// twice, so the order does not alter the result. Each profile_id must be spelled exactly like a
// row id, or the lookup ends in null.
constexpr SystemName system_names[] = {
    {"PLAYSTATION", "psx"},       {"SUPER NINTENDO", "snes"},   {"NINTENDO 64", "n64"},
    {"SEGA GENESIS", "genesis"},  {"genesis", "genesis"},        {"GAME BOY ADVANCE", "gba"},
    {"NINTENDO ENTERTAINMENT SYSTEM", "nes"}, {"nintendo", "nes"}, {"famicom", "nes"},
    {"FAMICOM DISK SYSTEM", "nes"}, {"GAME BOY COLOR", "gbc"},   {"GAME BOY", "gb"},
    {"NINTENDO DS", "nds"},       {"MASTER SYSTEM", "smsgg"},   {"VIRTUAL BOY", "vb"},
};

}  // namespace

// The table is built on the first call, and C++ guarantees that this happens once even when
// threads race. Later calls return the same address.
const ConsoleProfile* console_profiles() {
    static const ProfileTable table;
    return table.rows;
}

// Case matters here, unlike in the system name lookup: "snes" finds row 10, "SNES" finds nothing.
const ConsoleProfile* console_profile_by_id(const char* id) {
    if (!id) return nullptr;
    const ConsoleProfile* rows = console_profiles();
    for (int i = 0; i < console_profile_count; ++i)
        if (std::strcmp(rows[i].id, id) == 0) return &rows[i];
    return nullptr;
}

// Goes from name to id to row: "Famicom" matches "famicom", which gives "nes" and so row 6. Ids
// are not system names unless listed, so "snes" gives null here.
const ConsoleProfile* console_profile_for_system(const char* system_name) {
    if (!system_name || !system_name[0]) return nullptr;
    for (const SystemName& entry : system_names)
        if (launcher_ascii_iequals(system_name, entry.name)) return console_profile_by_id(entry.profile_id);
    return nullptr;
}
