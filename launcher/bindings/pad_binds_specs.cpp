/*
 * Holds the per-console data that drives the shared ini store: parallel tables of action names and
 * default sources, the text that opens a new file, and one spec per console tying them together.
 * The store and its callers refer to an action by its index in these tables, so their order is a
 * contract. Two small functions at the end translate SNES source aliases and button slots into the
 * same terms.
 */
#include "launcher/bindings/pad_binds_specs.h"

#include "launcher/bindings/ini_text.h"

#include <string>

namespace {

// These names are the keys in the file. The store lowers a key before comparing it, so they must
// be lower case. Each entry pairs with the one at the same index in psx_sources: l1, at index 8,
// takes leftshoulder.
constexpr const char* psx_actions[] = {"up",    "down",    "left",    "right",    "triangle", "circle",
                                       "cross", "square",  "l1",      "l2",       "r1",       "r2",
                                       "l3",    "r3",      "start",   "select",   "ls_up",    "ls_down",
                                       "ls_left", "ls_right", "rs_up", "rs_down",  "rs_left",  "rs_right"};
// l2 and r2 are the trigger axes named without a sign, as the runtime reads them.
constexpr const char* psx_sources[] = {"dpup",         "dpdown",        "dpleft",  "dpright",   "y",       "b",
                                       "a",            "x",             "leftshoulder", "lefttrigger", "rightshoulder",
                                       "righttrigger", "leftstick",     "rightstick",   "start",       "back",
                                       "lefty-",       "lefty+",        "leftx-",       "leftx+",      "righty-",
                                       "righty+",      "rightx-",       "rightx+"};
// The marker scan stops at the null, so it has to stay last. A file with no line starting with
// either prefix is rewritten, which adds the eight stick actions to it.
constexpr const char* psx_markers[] = {"ls_", "rs_", nullptr};

// snes_pad_action_for_slot holds indexes into this list, so reordering it means changing that
// table too.
constexpr const char* snes_actions[] = {"up", "down", "left", "right", "select", "start",
                                        "a",  "b",    "x",    "y",     "l",      "r"};
// Face buttons by position: SNES a is the controller's b, x its y.
constexpr const char* snes_sources[] = {"dpup", "dpdown", "dpleft", "dpright", "back",         "start",
                                        "b",    "a",      "y",      "x",       "leftshoulder", "rightshoulder"};

// The four dpad entries must stay adjacent, because the d-pad repair covers one run of actions;
// here the run starts at index 4.
constexpr const char* n64_actions[] = {"a",         "b",          "z",       "start",   "dpad_up",  "dpad_down",
                                       "dpad_left", "dpad_right", "l",       "r",       "c_up",     "c_down",
                                       "c_left",    "c_right",    "stick_up", "stick_down", "stick_left", "stick_right"};
constexpr const char* n64_sources[] = {"a",       "b",       "lefttrigger+", "start",        "dpup",    "dpdown",
                                       "dpleft",  "dpright", "leftshoulder", "rightshoulder", "righty-", "righty+",
                                       "rightx-", "rightx+", "lefty-",       "lefty+",       "leftx-",  "leftx+"};

constexpr const char* gba_actions[] = {"up", "down", "left", "right", "a", "b", "l", "r", "start", "select"};
// a and b go straight across here, while the SNES table crosses them.
constexpr const char* gba_sources[] = {"dpup", "dpdown", "dpleft", "dpright", "a",
                                       "b",    "leftshoulder", "rightshoulder", "start", "back"};

// The [controller] section belongs to the PlayStation runtime; the store
// keeps it as a foreign section on every rewrite.
constexpr const char* psx_header =
    "; Dunmere input mapping. PSX buttons are active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>].\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n"
    "[controller]\n"
    "enabled = true\n"
    "device = 0\n"
    "deadzone = 3277\n"
    "\n";
// Written only when no text is kept from an old file. Later rewrites carry its comment lines along
// as kept text.
constexpr const char* snes_header =
    "; halvard input mapping. A SNES button is active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>],\n"
    "; keyed by SDL joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n";
constexpr const char* n64_header =
    "; wendril input mapping. An N64 input is active when its listed source is\n"
    "; pressed. Per-device overrides live in [mapping.<guid>], keyed by SDL\n"
    "; joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "; Keyboard binds are NOT here \u2014 they stay in the runners' own input.cfg.\n"
    "\n";

}  // namespace

// The counts must equal the table lengths, since the pointers carry none and a larger count would
// read past the end. These const objects get external linkage from the extern declarations in the
// included header.
const PadBindsSpec psx_pad_binds_spec = {psx_actions, psx_sources, 24, 4, 10, 9, psx_header, psx_markers, 0};
const PadBindsSpec snes_pad_binds_spec = {snes_actions, snes_sources, 12, 4, 10, 0, snes_header, nullptr, 0};
const PadBindsSpec n64_pad_binds_spec = {n64_actions, n64_sources, 18, 4, 15, 0, n64_header, nullptr, 4};
// With no header, a new gba file begins at its first generated section.
const PadBindsSpec gba_pad_binds_spec = {gba_actions, gba_sources, 10, 4, 20, 0, nullptr, nullptr, 0};

// Face letters keep the controller's own meaning: "a" gives "a", even though the SNES a button
// defaults to "b". The result points to static text and must not be freed.
const char* snes_pad_source_alias(const char* text) {
    static constexpr struct {
        const char* alias;
        const char* source;
    } aliases[] = {{"dpadup", "dpup"},   {"dpaddown", "dpdown"}, {"dpadleft", "dpleft"}, {"dpadright", "dpright"},
                   {"a", "a"},           {"b", "b"},             {"x", "x"},             {"y", "y"},
                   {"back", "back"},     {"start", "start"},     {"guide", "guide"},     {"l1", "leftshoulder"},
                   {"lb", "leftshoulder"}, {"r1", "rightshoulder"}, {"rb", "rightshoulder"}, {"l2", "lefttrigger"},
                   {"r2", "righttrigger"}, {"l3", "leftstick"},  {"r3", "rightstick"}};
    if (!text || !*text) return nullptr;
    std::string_view view(text);
    // The longest alias has 9 characters, so this turns away only text that could not match.
    if (view.size() > 23) return nullptr;
    std::string lower = ini_lower(view);
    for (const auto& a : aliases)
        if (lower == a.alias) return a.source;
    return nullptr;
}

int snes_pad_action_for_slot(int slot) {
    // Slot 4, a, gives action 6. Slots 10 and 11 give 5 and 4, because slots put start before
    // select and snes_actions has them the other way round.
    static constexpr int actions[12] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};
    return slot >= 0 && slot < 12 ? actions[slot] : -1;
}
