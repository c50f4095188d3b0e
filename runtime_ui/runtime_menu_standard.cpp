// The product family's standard settings items, chosen by a capability mask
// and put in front of a console's own items.
#include <bit>
#include <cstdlib>
#include <cstring>

#include "runtime_ui/runtime_menu.h"

namespace {

// One row of the table below. bit is the capability that switches the row on, and several rows may
// share one. A null confirm means the item acts without a second press.
struct StandardItem {
    int bit;
    const char* key;
    const char* section;
    const char* label;
    int32_t kind;
    int32_t min, max;  // max -1: the config's window-scale limit, -2 resolution, -3 state slot
    int32_t step;
    const char* const* labels;
    uint64_t label_count;
    const char* help;
    const char* confirm;
};

constexpr int32_t window_scale_limit = -1, resolution_scale_limit = -2, state_slot_limit = -3;
constexpr int view_mode_bit = 2, backdrop_bit = 19;
constexpr int launcher_bit = 17, quit_bit = 18;
// Bits 0..21 name items; a higher bit names nothing and must not become an
// empty row.
constexpr uint64_t known_capabilities = (uint64_t(1) << 22) - 1;

// The table states each array's length by hand, with a maximum one below it (3 labels, maximum 2),
// so adding a label means changing both numbers there.
const char* const fullscreen_labels[] = {"Windowed", "Borderless", "Exclusive"};
const char* const texture_filter_labels[] = {"Nearest", "Linear"};
const char* const fmv_filter_labels[] = {"Nearest", "Bilinear", "Sharp", "Bicubic"};

constexpr int32_t T = RUNTIME_MENU_TOGGLE, R = RUNTIME_MENU_RANGE, C = RUNTIME_MENU_CHOICE, A = RUNTIME_MENU_ACTION;

// In menu order; bit 19 yields two items.
const StandardItem standard_items[] = {
    {0, "display.fullscreen", "Display", "Fullscreen", C, 0, 2, 1, fullscreen_labels, 3,
     "Choose windowed or fullscreen output.", nullptr},
    {1, "display.window_scale", "Display", "Window scale", R, 1, window_scale_limit, 1, nullptr, 0,
     "Resize the window in native-size steps.", nullptr},
    {2, "display.view_mode", "Display", "View mode", C, 0, 2, 1, nullptr, 0,
     "Native, fixed widescreen, or live window aspect.", nullptr},
    {3, "display.widescreen_hud", "Display", "Edge HUD", T, 0, 1, 1, nullptr, 0,
     "Anchor status groups to widescreen edges.", nullptr},
    {19, "display.menu_dim", "Display", "Game dimming", R, 0, 100, 10, nullptr, 0,
     "How dark the game gets behind a menu.", nullptr},
    {19, "display.menu_opacity", "Display", "Menu opacity", R, 0, 100, 10, nullptr, 0,
     "How solid the menus' backgrounds are.", nullptr},
    {4, "graphics.integer_scale", "Graphics", "Integer scaling", T, 0, 1, 1, nullptr, 0,
     "Snap output to whole native-pixel multiples.", nullptr},
    {5, "graphics.linear_filter", "Graphics", "Linear filter", T, 0, 1, 1, nullptr, 0, "Smooth the final game image.",
     nullptr},
    {6, "graphics.texture_filter", "Graphics", "Texture filtering", C, 0, 1, 1, texture_filter_labels, 2,
     "Choose nearest or linear sampling.", nullptr},
    {16, "graphics.fmv_filter", "Graphics", "FMV filtering", C, 0, 3, 1, fmv_filter_labels, 4,
     "Choose how full-motion video is scaled up.", nullptr},
    {7, "graphics.resolution_scale", "Graphics", "Resolution scale", R, 1, resolution_scale_limit, 1, nullptr, 0,
     "Set the internal rendering resolution.", nullptr},
    {8, "graphics.color_correction", "Graphics", "Color correction", T, 0, 1, 1, nullptr, 0,
     "Use display-aware handheld color correction.", nullptr},
    {9, "graphics.lcd_ghosting", "Graphics", "LCD ghosting", T, 0, 1, 1, nullptr, 0,
     "Simulate the original LCD response.", nullptr},
    {10, "audio.enabled", "Audio", "Audio", T, 0, 1, 1, nullptr, 0, "Enable or mute game audio output.", nullptr},
    {11, "audio.volume", "Audio", "Volume", R, 0, 100, 5, nullptr, 0, "Set the in-game mixer volume.", nullptr},
    {12, "system.resume", "System", "Resume game", A, 0, 0, 0, nullptr, 0, "Close settings and return to the game.",
     nullptr},
    {21, "system.state_slot", "System", "State slot", R, 1, state_slot_limit, 1, nullptr, 0,
     "The slot Save state and Load state use.", nullptr},
    {13, "system.save_state", "System", "Save state", A, 0, 0, 0, nullptr, 0, "Save the current state.", nullptr},
    {14, "system.load_state", "System", "Load state", A, 0, 0, 0, nullptr, 0, "Load the current state slot.", nullptr},
    {20, "system.pause_in_menu", "System", "Pause in menu", T, 0, 1, 1, nullptr, 0,
     "Hold the game while a menu is open.", nullptr},
    {15, "system.reset", "System", "Reset game", A, 0, 0, 0, nullptr, 0, "Reset the emulated machine.", nullptr},
    {launcher_bit, "system.return_to_launcher", "System", "Return to launcher", A, 0, 0, 0, nullptr, 0,
     "Close the game, open the launcher. Press twice.", "Press again for the launcher"},
    {quit_bit, "system.quit", "System", "Quit game", A, 0, 0, 0, nullptr, 0, "Close the game. Press twice.",
     "Press again to quit"},
};

int32_t limit_or_default(int32_t limit, int32_t fallback) { return limit > 0 ? limit : fallback; }

int32_t resolve_max(const RuntimeMenuStandardConfig& config, int32_t max) {
    switch (max) {
    case window_scale_limit: return limit_or_default(config.window_scale_max, 8);
    case resolution_scale_limit: return limit_or_default(config.resolution_scale_max, 8);
    case state_slot_limit: return limit_or_default(config.state_slot_max, 10);
    default: return max;
    }
}

// Fields not set here stay zero, among them choice_values, which the view-mode row gets later. The
// texts are not copied; the item points at the table's static strings.
RuntimeMenuItem item_from(const StandardItem& row, const RuntimeMenuStandardConfig& config) {
    RuntimeMenuItem item = {};
    item.key = row.key;
    item.section = row.section;
    item.label = row.label;
    item.help = row.help;
    item.kind = row.kind;
    item.min = row.min;
    item.max = resolve_max(config, row.max);
    item.step = row.step;
    item.choice_labels = row.labels;
    item.choice_count = row.label_count;
    return item;
}

// Holds the arrays until the menu takes them over. There is no destructor, so each failure path
// after the allocations must call release, and the success path must not. Releasing a partly
// filled set works because free ignores null.
struct Owned {
    RuntimeMenuItem* items = nullptr;
    const char** view_labels = nullptr;
    int32_t* view_values = nullptr;
    const char** confirm = nullptr;
    void release() {
        std::free(items);
        std::free(view_labels);
        std::free(view_values);
        std::free(confirm);
    }
};

// The view-mode choice: native always, then the modes the mask offers.
uint64_t build_view_modes(const RuntimeMenuStandardConfig& config, Owned& owned) {
    // Writes at most three entries, the size both arrays are allocated with. A skipped mode leaves
    // no gap, but the values keep their mode numbers: with only bit 2 set, the labels are native
    // and adaptive, the values 0 and 2, and the count 2. Labels from the config are kept as
    // pointers, so those strings must outlive the menu.
    uint64_t n = 0;
    owned.view_labels[n] = config.native_label ? config.native_label : "Native";
    owned.view_values[n++] = 0;
    if (config.view_mode_mask & 2u) {
        owned.view_labels[n] = config.widescreen_label ? config.widescreen_label : "16:9 fixed";
        owned.view_values[n++] = 1;
    }
    if (config.view_mode_mask & 4u) {
        owned.view_labels[n] = config.adaptive_label ? config.adaptive_label : "Adaptive";
        owned.view_values[n++] = 2;
    }
    return n;
}

}  // namespace

// Sizes and allocates the arrays, fills in the standard rows, appends the extra items, then
// creates the menu over the result and hands it the arrays. Returns null for a null config, an
// empty selection, a failed allocation or a failed menu creation, with nothing left allocated
// here.
RuntimeMenu* runtime_menu_create_standard(const RuntimeMenuStandardConfig* config) {
    if (!config) return nullptr;
    const uint64_t mask = config->capability_mask & known_capabilities;
    // Must equal the number of items written below. Each known bit has one table row except the
    // backdrop bit, which has two and so adds one more: bits 2 and 19 with three extra items give
    // 2 + 1 + 3 = 6. A new row that shares a bit needs its own term here.
    const uint64_t count =
        uint64_t(std::popcount(mask)) + ((mask >> backdrop_bit) & 1u) + (config->extra_items ? config->extra_count : 0);
    if (count == 0) return nullptr;
    Owned owned;
    owned.items = static_cast<RuntimeMenuItem*>(std::calloc(count, sizeof(RuntimeMenuItem)));
    const bool wants_view = mask >> view_mode_bit & 1u;
    // Must cover every bit whose table row has a confirm text, because the fill loop writes to the
    // confirm array whenever a row has one.
    const bool wants_confirm = (mask >> launcher_bit & 1u) || (mask >> quit_bit & 1u);
    if (wants_view) {
        owned.view_labels = static_cast<const char**>(std::calloc(3, sizeof(const char*)));
        owned.view_values = static_cast<int32_t*>(std::calloc(3, sizeof(int32_t)));
    }
    // Sized for all items, not just the two that confirm, since it is indexed by item position;
    // the untouched entries stay null, including those of the extra items.
    if (wants_confirm) owned.confirm = static_cast<const char**>(std::calloc(count, sizeof(const char*)));
    if (!owned.items || (wants_view && (!owned.view_labels || !owned.view_values)) ||
        (wants_confirm && !owned.confirm)) {
        owned.release();
        return nullptr;
    }
    uint64_t n = 0;
    for (const StandardItem& row : standard_items) {
        // The order comes from the table, not from the bit numbers: with bits 4 and 19 set, the
        // two backdrop rows precede integer scaling.
        if (!(mask >> row.bit & 1u)) continue;
        RuntimeMenuItem item = item_from(row, *config);
        // The table cannot hold these choices because they depend on the config. The item points
        // into the owned arrays, so they must live as long as the items do.
        if (row.bit == view_mode_bit) {
            item.choice_labels = owned.view_labels;
            item.choice_values = owned.view_values;
            item.choice_count = build_view_modes(*config, owned);
        }
        // Runs before n advances, so the text lands at the same position as its item.
        if (row.confirm) owned.confirm[n] = row.confirm;
        owned.items[n++] = item;
    }
    // n now equals the number of standard items, so the extras fill the rest of the array exactly.
    // The copy is shallow: texts and label arrays an extra item points to still belong to the
    // caller.
    if (config->extra_items && config->extra_count)
        std::memcpy(owned.items + n, config->extra_items, config->extra_count * sizeof(RuntimeMenuItem));
    // Works on a copy, which leaves the caller's config unchanged; any items it named in base are
    // ignored.
    RuntimeMenuConfig base = config->base;
    base.items = owned.items;
    base.item_count = count;
    RuntimeMenu* menu = runtime_menu_create(&base);
    if (!menu) {
        owned.release();
        return nullptr;
    }
    // From here the menu owns the arrays and frees them. This comes after creation because there
    // is no menu to hold them before; arrays that were not needed are stored as null.
    menu->owned_items = owned.items;
    menu->owned_view_labels = owned.view_labels;
    menu->owned_view_values = owned.view_values;
    menu->confirm_texts = owned.confirm;
    return menu;
}
