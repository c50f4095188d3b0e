/*
 * Keeps the game module's settings in two copies and serves them to the runtime menu and to
 * config.ini. A menu change finds its row by key string, brings the value into range, writes both
 * copies and then tells the tracking or presentation code when it has to react. Config lines take
 * the same double write but run none of those follow-up calls. The menu shows and judges the
 * active copy, while the file is written from the stored copy, so a value changed only for this
 * run never reaches config.ini.
 */
#include "game/vek_settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/vek_hooks.h"
#include "game/vek_tracking.h"
#include "settings/menu_item.h"

namespace {
// Values follow the member order of GameSettings: crops of 8 on all four edges, smooth 3, margin
// 3, sprite limit off, sprite order 1, soften 4, tint 1, glide 1, rate 0, scale 4, period 5 and 64
// extra pixels. A member inserted in the struct shifts everything after it here.
constexpr GameSettings default_settings = {{8, 8, 8, 8}, 3, 3, 1, 1, 4, 1, 1, 0, 4, 5, 64};
constexpr int32_t default_scroll_line = 120;
}  // namespace

GameSettings vek_stored = default_settings;
// The first inner value fills the GameSettings base, the second scroll_line.
ActiveSettings vek_active = {default_settings, default_scroll_line};

namespace {

const char* const smooth_labels[] = {"Off", "Calm", "Calmer", "Slowest"};
const char* const rate_labels[] = {"60 (off)", "120", "180", "240"};
// Parallel to rate_labels: entry i is the setting behind label i, so both arrays must keep the
// same order and length.
const int32_t rate_values[] = {0, 120, 180, 240};
const char* const glide_labels[] = {"Off", "Smooth", "Low lag"};
const char* const soften_labels[] = {"Off (as the game)", "Soft", "Slow pulse", "Steady glow", "None"};
// Menu order differs from the stored numbers: "None" is last in the menu but stored as 2, so "Slow
// pulse" at index 2 stands for 3.
const int32_t soften_values[] = {0, 1, 3, 4, 2};
const char* const tint_labels[] = {"Game's white", "Gold", "Sky blue", "Green", "Pink", "Lavender"};
const char* const order_labels[] = {"Game's order", "Lower on screen in front"};
const char* const period_labels[] = {"5:00 (40 s)", "10:00 (1:20)", "15:00 (2:00)", "20:00 (2:40, the game's)"};
const int32_t period_values[] = {5, 10, 15, 20};
const char* const view_labels[] = {"Normal (the game's)", "Wide", "Wider"};
const int32_t view_values[] = {0, 64, 96};
const char* const crop_labels[] = {"Off", "Standard", "More", "Custom (config.ini)"};
// The crop rows the menu can choose; "Custom" is only ever reported.
constexpr int32_t crop_rows[3] = {0, 8, 12};
// One past the last index of crop_rows, and also the index of the "Custom" label. It must never be
// used to index crop_rows.
constexpr int32_t crop_custom = 3;

// Takes the array by reference so its length comes from the type; a plain pointer would not
// compile.
template <size_t N>
constexpr uint64_t count_of(const char* const (&)[N]) {
    return N;
}

// Expands to two initialisers, the label array and its length, so the count in a row cannot drift
// from its labels.
#define CHOICES(labels) labels, count_of(labels)

// The keys are the link to the code: vek_settings_get and vek_settings_set compare them as
// strings, so a new row needs a branch in both. A row passes a value table when its settings are
// not simply the label indexes 0, 1, 2 and so on, and nullptr otherwise.
const RuntimeMenuItem menu_items[] = {
    {"vek.smooth", "Smooth motion", "Smooth camera",
     "Smooths out the game's jumpy camera (its 2-7 pixel steps and sudden turns on long shots): the view glides and "
     "turns gently instead. Calm: closest to the game. Calmer: softer. Slowest: the gentlest, trails the game's camera "
     "furthest on long shots (the puck always stays on screen).",
     RUNTIME_MENU_CHOICE, 0, 3, 1, CHOICES(smooth_labels), nullptr},
    {"vek.rate", "Smooth motion", "Pictures per second",
     "Extra pictures between the NES's 60 frames: the camera moves a fraction of a pixel in each. Pick your monitor's "
     "refresh rate or lower (180 suits a 240 Hz FreeSync monitor).",
     RUNTIME_MENU_CHOICE, 0, 3, 1, CHOICES(rate_labels), rate_values},
    {"vek.glide", "Smooth motion", "Player glide",
     "With 120/180/240 pictures per second, players glide between the game's positions instead of hopping. Smooth: "
     "steadiest, drawn up to 1/60 s behind. Low lag: no delay, can wobble a hair when a player turns.",
     RUNTIME_MENU_CHOICE, 0, 2, 1, CHOICES(glide_labels), nullptr},
    {"vek.unlimit", "Picture", "No sprite flicker",
     "Draws every sprite every frame instead of the NES's 8 per line, so players stop flashing.", RUNTIME_MENU_TOGGLE,
     0, 1, 1, nullptr, 0, nullptr},
    {"vek.soften", "Picture", "Player flashing",
     "The game flashes the player with the puck bright white 10 times a second. Slow pulse: he fades gently in and "
     "out instead. Steady glow: a calm constant colour, no flashing. Soft: a faint fast flash. None: no highlight at "
     "all.",
     RUNTIME_MENU_CHOICE, 0, 4, 1, CHOICES(soften_labels), soften_values},
    {"vek.tint", "Picture", "Highlight colour",
     "The colour of the puck carrier's highlight (Soft, Slow pulse, Steady glow).", RUNTIME_MENU_CHOICE, 0, 5, 1,
     CHOICES(tint_labels), nullptr},
    {"vek.order", "Picture", "Overlapping sprites",
     "Which sprite is in front where two overlap (with No sprite flicker on).", RUNTIME_MENU_CHOICE, 0, 1, 1,
     CHOICES(order_labels), nullptr},
    {"vek.period", "Game", "Period length",
     "How long each period lasts on the game's clock (real time in brackets: the clock runs fast). Starts with the "
     "next period. This one changes the game itself, not just the picture.",
     RUNTIME_MENU_CHOICE, 0, 3, 1, CHOICES(period_labels), period_values},
    {"vek.view", "Picture", "View",
     "Shows more of the rink to the left and right, with every player and the puck drawn, including the ones the NES "
     "leaves off its screen. Wide: 64 more pixels each side (half as wide again). Wider: 96 each side. The rink fills "
     "in as you play and is remembered.",
     RUNTIME_MENU_CHOICE, 0, 2, 1, CHOICES(view_labels), view_values},
    {"vek.crop", "Picture", "Edge crop",
     "Hides the screen edges where the NES draws scrolling garbage. Standard: 8 pixels.", RUNTIME_MENU_CHOICE, 0, 3, 1,
     CHOICES(crop_labels), nullptr},
};

#undef CHOICES

// These three adapters drop the user pointer, which menu_ops sets to null, and turn the bool
// results into int.
int ops_get(void*, const RuntimeMenuItem* item, int32_t* value) { return vek_settings_get(item, value); }
int ops_set(void*, const RuntimeMenuItem* item, int32_t value) { return vek_settings_set(item, value); }
int ops_enabled(void*, const RuntimeMenuItem* item) { return vek_settings_enabled(item); }

const RuntimeMenuItemOps menu_ops = {nullptr, ops_get, ops_set, nullptr, ops_enabled};

// Needs a non-null item and key; the public functions test both before the first call.
bool is(const RuntimeMenuItem* item, const char* key) { return std::strcmp(item->key, key) == 0; }

bool one_of(int32_t value, std::initializer_list<int32_t> allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// Writes one field in both copies.
void set_both(int32_t GameSettings::*field, int32_t value) {
    // The member pointer works on vek_active too because ActiveSettings derives from GameSettings.
    // It cannot name an element of the overscan array, so the crops are written separately.
    vek_stored.*field = value;
    vek_active.*field = value;
}

// All four edges must share one preset: 8, 8, 8, 8 gives index 1, while 8, 8, 0, 0 matches no row
// and gives crop_custom.
int32_t crop_index(const int32_t* crops) {
    for (int32_t i = 0; i < 3; ++i)
        if (std::all_of(crops, crops + 4, [&](int32_t c) { return c == crop_rows[i]; })) return i;
    return crop_custom;
}

// The config.ini keys that take a clamped number, in no particular order;
// the crops and the period are handled on their own.
struct ClampedKey {
    const char* key;
    int32_t GameSettings::*field;
    // Both ends are inclusive. They may be wider than the menu's choices, as with WideView, which
    // accepts 0 to 128.
    int32_t low, high;
};
const ClampedKey clamped_keys[] = {
    {"SmoothCamera", &GameSettings::smooth, 0, 3},        {"SmoothMargin", &GameSettings::smooth_margin, 1, 12},
    {"SpriteOrder", &GameSettings::sprite_order, 0, 1},   {"PresentRate", &GameSettings::present_rate, 0, 1000},
    {"FlashSoften", &GameSettings::flash_soften, 0, 4},   {"FlashColour", &GameSettings::flash_colour, 0, 5},
    {"CharGlide", &GameSettings::char_glide, 0, 2},       {"PresentScale", &GameSettings::present_scale, 1, 6},
    {"WideView", &GameSettings::wide, 0, 128},
};
// Same order as the overscan array, top, bottom, left, right, because the position found here is
// used as its index.
const char* const crop_keys[4] = {"OverscanTop", "OverscanBottom", "OverscanLeft", "OverscanRight"};

}  // namespace

void vek_settings_reset() {
    vek_stored = default_settings;
    // The cast assigns only the base part, so scroll_line needs its own line below.
    static_cast<GameSettings&>(vek_active) = default_settings;
    vek_active.scroll_line = default_scroll_line;
}

const RuntimeMenuItem* vek_menu_items() { return menu_items; }
uint64_t vek_menu_item_count() { return sizeof menu_items / sizeof menu_items[0]; }
const RuntimeMenuItemOps* vek_menu_item_ops() { return &menu_ops; }

// Reads the active copy, so the menu shows what this run really uses. Returns false for an unknown
// key and then leaves *value alone.
bool vek_settings_get(const RuntimeMenuItem* item, int32_t* value) {
    if (!item || !item->key) return false;
    const ActiveSettings& a = vek_active;
    // A rate or view width without a menu entry is reported as 0, although the setting keeps its
    // value: a PresentRate of 144 shows as "60 (off)" and a WideView of 100 as the normal view.
    if (is(item, "vek.smooth")) *value = a.smooth;
    else if (is(item, "vek.unlimit")) *value = a.no_sprite_limit;
    else if (is(item, "vek.order")) *value = a.sprite_order;
    else if (is(item, "vek.soften")) *value = a.flash_soften;
    else if (is(item, "vek.glide")) *value = a.char_glide;
    else if (is(item, "vek.tint")) *value = a.flash_colour;
    else if (is(item, "vek.period")) *value = a.period_minutes;
    else if (is(item, "vek.rate")) *value = one_of(a.present_rate, {120, 180, 240}) ? a.present_rate : 0;
    else if (is(item, "vek.view")) *value = one_of(a.wide, {64, 96}) ? a.wide : 0;
    else if (is(item, "vek.crop")) *value = crop_index(a.overscan);
    else return false;
    return true;
}

// Small numbered settings are clamped, while the period and the view must match a listed value
// exactly. A false return means nothing was changed.
bool vek_settings_set(const RuntimeMenuItem* item, int32_t value) {
    if (!item || !item->key) return false;
    if (is(item, "vek.smooth")) {
        set_both(&GameSettings::smooth, std::clamp(value, 0, 3));
        // The camera history was built with the old smoothing, so it is dropped before the picture
        // is marked for a rebuild.
        vek_reset_tracking();
        vek_mark_stale();
    } else if (is(item, "vek.rate")) {
        set_both(&GameSettings::present_rate, std::clamp(value, 0, 1000));
        // Passes on the rate after clamping, so the receiver gets 0 to 1000 whatever the caller
        // sent.
        vek_set_present_rate_slot(uint32_t(vek_active.present_rate));
    } else if (is(item, "vek.unlimit")) {
        set_both(&GameSettings::no_sprite_limit, value != 0);
        vek_mark_stale();
    } else if (is(item, "vek.order")) {
        set_both(&GameSettings::sprite_order, std::clamp(value, 0, 1));
        vek_mark_stale();
    } else if (is(item, "vek.glide")) {
        set_both(&GameSettings::char_glide, std::clamp(value, 0, 2));
    } else if (is(item, "vek.tint")) {
        set_both(&GameSettings::flash_colour, std::clamp(value, 0, 5));
        vek_mark_stale();
    } else if (is(item, "vek.soften")) {
        set_both(&GameSettings::flash_soften, std::clamp(value, 0, 4));
        vek_mark_stale();
    } else if (is(item, "vek.period")) {
        if (!one_of(value, {5, 10, 15, 20})) return false;
        set_both(&GameSettings::period_minutes, value);
    } else if (is(item, "vek.view")) {
        // Stricter than config.ini, which may set any width from 0 to 128.
        if (!one_of(value, {0, 64, 96})) return false;
        set_both(&GameSettings::wide, value);
        vek_mark_stale();
    } else if (is(item, "vek.crop")) {
        // "Custom" can only be reported; a step onto it from a neighbour
        // moves on past it (More -> Off forward, Off -> More backward), so
        // the row never gets stuck at either end.
        const int32_t current = crop_index(vek_active.overscan);
        if (value == crop_custom && current == 2) value = 0;
        else if (value == crop_custom && current == 0) value = 2;
        // A value still equal to crop_custom here came while the crop was Standard or already
        // Custom. Refusing it keeps the index into crop_rows within 0 to 2.
        if (value < 0 || value >= crop_custom) return false;
        for (int i = 0; i < 4; ++i) {
            vek_stored.overscan[i] = crop_rows[value];
            vek_active.overscan[i] = crop_rows[value];
        }
    } else {
        return false;
    }
    return true;
}

// Tells the menu whether a row has any effect now. Rows without a condition, unknown keys and a
// null item count as enabled.
bool vek_settings_enabled(const RuntimeMenuItem* item) {
    if (!item || !item->key) return true;
    if (is(item, "vek.order")) return vek_active.no_sprite_limit != 0;
    // Gliding needs pictures between the game's frames, so 0 and exactly 60 both disable the row.
    if (is(item, "vek.glide")) return vek_active.present_rate > 60;
    // Modes 0 (as the game) and 2 (no highlight) leave nothing to tint.
    if (is(item, "vek.tint")) return one_of(vek_active.flash_soften, {1, 3, 4});
    return true;
}

// Handles one key and value pair per call; unknown keys change no setting.
void vek_config_read(uint64_t, const char* key, const char* value) {
    // The leading decimal number; text that is no number reads as 0.
    const long long number = std::strtoll(value ? value : "", nullptr, 10);
    // Limits the number before narrowing it, so a huge value saturates instead of wrapping:
    // 5000000000 becomes INT32_MAX and an overscan key then clamps it to 64.
    const int32_t v = int32_t(std::clamp<long long>(number, INT32_MIN, INT32_MAX));
    if (key) {
        for (int i = 0; i < 4; ++i)
            if (std::strcmp(key, crop_keys[i]) == 0) vek_stored.overscan[i] = vek_active.overscan[i] = std::clamp(v, 0, 64);
        for (const ClampedKey& k : clamped_keys)
            if (std::strcmp(key, k.key) == 0) set_both(k.field, std::clamp(v, k.low, k.high));
        if (std::strcmp(key, "NoSpriteLimit") == 0) set_both(&GameSettings::no_sprite_limit, v != 0);
        // A period outside the list is ignored, not clamped: 7 leaves the earlier value in place.
        if (std::strcmp(key, "PeriodMinutes") == 0 && one_of(v, {5, 10, 15, 20}))
            set_both(&GameSettings::period_minutes, v);
    }
    // The crops of this run always follow config.ini again.
    std::copy(vek_stored.overscan, vek_stored.overscan + 4, vek_active.overscan);
}

void vek_config_write(uint64_t, FILE* file) {
    // Only the stored copy is saved. Each key written below is one that vek_config_read accepts,
    // and a new setting has to be added on both sides to survive a restart.
    const GameSettings& s = vek_stored;
    const struct {
        const char* key;
        int32_t value;
    } lines[] = {
        {"OverscanTop", s.overscan[0]},      {"OverscanBottom", s.overscan[1]}, {"OverscanLeft", s.overscan[2]},
        {"OverscanRight", s.overscan[3]},    {"SmoothCamera", s.smooth},        {"SmoothMargin", s.smooth_margin},
        {"NoSpriteLimit", s.no_sprite_limit}, {"SpriteOrder", s.sprite_order},  {"FlashSoften", s.flash_soften},
        {"FlashColour", s.flash_colour},     {"CharGlide", s.char_glide},       {"PresentRate", s.present_rate},
        {"PresentScale", s.present_scale},   {"PeriodMinutes", s.period_minutes}, {"WideView", s.wide},
    };
    for (const auto& line : lines) std::fprintf(file, "%s = %d\n", line.key, line.value);
}
