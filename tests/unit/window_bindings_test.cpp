// Bindings as pure tables over a synthetic input snapshot: the code texts,
// the display texts, shortcut precedence, controller assignment, deadzones
// and opposite directions.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstring>
#include <string>

#include "settings/bindings.h"
#include "window/controllers.h"
#include "window/virtual_pad.h"
#include "window/window_input.h"

namespace {

TEST(BindingCodes, ControllerTextsParse) {
    // A button's code is its SDL index plus 1. A chord is 1000 plus a bit mask, so a+b is 1000 + 1
    // + 2 and back+leftstick is 1000 + 16 + 128. Axis directions start at 100 with two codes per
    // axis, minus first, which puts lefttrigger+ at 100 + 4 * 2 + 1. Naming one button twice folds
    // back to its plain code, and an axis without a sign is refused.
    const struct {
        const char* text;
        bool ok;
        int32_t code;
    } cases[] = {
        {"a", true, 1},           {"A", true, 1},           {"  start", true, 7},      {"a+b", true, 1003},
        {"a+a", true, 1},         {"lefttrigger+", true, 109}, {"righttrigger+", true, 111}, {"leftx-", true, 100},
        {"lefttrigger", false, 0}, {"none", true, 0},        {"", true, 0},             {"a, ignored", true, 1},
        {"back+leftstick", true, 1144}, {"nosuchbutton", false, 0}, {"a+nosuch", false, 0}, {"dpup ", true, 12},
    };
    for (const auto& c : cases) {
        // Starts at a value no row expects, so a successful parse that failed to store its result
        // would show.
        int32_t code = -1;
        EXPECT_EQ(binding_parse_pad(c.text, &code), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(code, c.code) << c.text;
        }
    }
}

TEST(BindingCodes, KeyTextsParse) {
    // Key codes are SDL scancodes. Case does not matter, enter and esc are accepted besides
    // return, and an empty text means unbound rather than an error.
    const struct {
        const char* text;
        bool ok;
        int32_t code;
    } cases[] = {{"Z", true, 29},     {"return", true, 40}, {"enter", true, 40}, {"ESC", true, 41},
                 {"lshift", true, 225}, {"None", true, 0},   {"", true, 0},      {"nosuchkey", false, 0}};
    for (const auto& c : cases) {
        int32_t code = -1;
        EXPECT_EQ(binding_parse_key(c.text, &code), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(code, c.code) << c.text;
        }
    }
}

TEST(BindingCodes, NamesAndDisplayTexts) {
    char text[160];
    // 1272 is 1000 + 16 + 256, the bits of back and rightstick. The codes named none are zero, an
    // empty chord mask, gaps just past the button and axis ranges, a bit beyond the last button
    // and a negative number.
    const struct {
        int32_t code;
        const char* name;
    } pads[] = {{1272, "back+rightstick"}, {111, "righttrigger+"}, {100, "leftx-"}, {12, "dpup"},
                {0, "none"},  {1000, "none"}, {22, "none"}, {112, "none"}, {1000 + (1 << 21), "none"}, {-3, "none"}};
    for (const auto& c : pads) {
        binding_pad_name(c.code, text, sizeof text);
        EXPECT_STREQ(text, c.name) << c.code;
    }
    // Each pair is key first, then controller input; the slash appears only when both are bound. A
    // pair of zeros reads DISK, while a key code past the table, here 600, reads NONE.
    const struct {
        BindingPair pair;
        const char* text;
    } displays[] = {{{7, 10}, "D / LB"}, {{0, 0}, "DISK"}, {{0, 109}, "LT"}, {{41, 0}, "ESCAPE"},
                    {{0, 1144}, "BACK+LEFTSTICK"}, {{600, 0}, "NONE"}};
    for (const auto& c : displays) {
        config_binding_text(c.pair, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    // 512 is the first code past the key range, which ends at 511.
    binding_key_name(512, text, sizeof text);
    EXPECT_STREQ(text, "None");
}

TEST(BindingCodes, CodesOutOfRangeAreUnbound) {
    // The rows sit on both sides of each limit: keys run from 1 to 511, controller codes from 1 to
    // 21 and 100 to 111, and chords need a nonzero mask with no bit above 20. The same number can
    // be valid for one device and not for the other, as 22 is.
    const struct {
        int32_t code;
        bool key_valid, pad_valid;
    } cases[] = {{0, false, false},  {1, true, true},      {21, true, true},    {22, true, false},
                 {99, true, false},  {100, true, true},    {111, true, true},   {112, true, false},
                 {511, true, false}, {512, false, false},  {1000, false, false}, {1001, false, true},
                 {1000 + (1 << 20), false, true}, {1000 + (1 << 21), false, false}, {-1, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(binding_key_code_valid(c.code), c.key_valid) << c.code;
        EXPECT_EQ(binding_pad_code_valid(c.code), c.pad_valid) << c.code;
    }
    BindingSet set;
    bindings_defaults(set);
    // Key and controller halves both hold bad codes here; 900 falls in the gap between the axis
    // codes and the chords.
    set.nes[0][0] = {100000, 1 << 30};
    set.shortcut[3] = {-7, 900};
    bindings_drop_invalid_codes(set);
    EXPECT_EQ(set.nes[0][0].key, 0);
    EXPECT_EQ(set.nes[0][0].pad, 0);
    EXPECT_EQ(set.shortcut[3].key, 0);
    EXPECT_EQ(set.shortcut[3].pad, 0);
}

// A snapshot with no key down and no controller.
struct Snapshot {
    uint8_t keys[binding_key_count] = {};
    // Holds pointers into the keys and guids arrays of the same object, so a copied Snapshot would
    // still point at the original's arrays. The helpers therefore take it by reference.
    InputSnapshot in = {};
    char guids[binding_max_controllers][binding_guid_capacity] = {};
    Snapshot(int controllers = 0) {
        in.keys = keys;
        in.key_count = binding_key_count;
        in.controller_count = controllers;
        // Every slot gets a GUID, even those beyond the controller count, so no pointer stays
        // null.
        for (int c = 0; c < binding_max_controllers; ++c) {
            std::snprintf(guids[c], sizeof guids[c], "guid%d", c);
            in.guid[c] = guids[c];
        }
    }
    // Buttons accumulate: a second call adds to those already held, which is how the tests build
    // chords.
    void button(int c, SDL_GameControllerButton b) { in.buttons[c] |= 1u << b; }
};

BindingResult evaluate(const BindingSet& set, const Snapshot& s) {
    BindingResult r;
    bindings_evaluate(set, s.in, r);
    return r;
}

BindingSet defaults() {
    BindingSet set;
    bindings_defaults(set);
    return set;
}

TEST(BindingEvaluation, KeyboardAndControllersOfBothPlayers) {
    Snapshot s(2);
    s.keys[SDL_SCANCODE_Z] = 1;
    s.keys[SDL_SCANCODE_RETURN] = 1;
    s.button(0, SDL_CONTROLLER_BUTTON_X);
    s.button(1, SDL_CONTROLLER_BUTTON_DPAD_UP);
    const BindingResult r = evaluate(defaults(), s);
    // Two keys and one controller button are merged into a single byte for player 1.
    EXPECT_EQ(r.pads[0], 0x80 | 0x10 | 0x40) << "player 1: keyboard and the first controller together";
    EXPECT_EQ(r.pads[1], 0x08);
    EXPECT_EQ(r.controller[0], 0);
    EXPECT_EQ(r.controller[1], 1);
}

TEST(BindingEvaluation, AControllerChosenByGuidGoesToItsPlayer) {
    Snapshot s(2);
    BindingSet set = defaults();
    // Player 2 asks for the controller in slot 0, so the explicit choice has to be honoured before
    // player 1 is given what is left, slot 1.
    std::snprintf(set.device[1], sizeof set.device[1], "guid0");
    const BindingResult r = evaluate(set, s);
    EXPECT_EQ(r.controller[1], 0);
    EXPECT_EQ(r.controller[0], 1);
}

TEST(BindingEvaluation, ShortcutsTakeTheirInputsFromThePlayers) {
    Snapshot s(1);
    s.button(0, SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_EQ(evaluate(defaults(), s).pads[0], 0x20) << "back alone is Select";
    // Back is still held from the step above, so both buttons together now form the chord 1144.
    s.button(0, SDL_CONTROLLER_BUTTON_LEFTSTICK);
    BindingResult r = evaluate(defaults(), s);
    EXPECT_EQ(r.shortcuts[shortcut_state_menu], 1);
    EXPECT_EQ(r.pads[0], 0) << "back belongs to the chord while it is held";

    Snapshot keys;
    keys.keys[SDL_SCANCODE_LALT] = 1;
    keys.keys[SDL_SCANCODE_RETURN] = 1;
    BindingSet rebound = defaults();
    // Moving the configurable fullscreen key elsewhere shows that Alt+Enter does not depend on
    // that binding.
    rebound.shortcut[shortcut_fullscreen].key = SDL_SCANCODE_F2;
    r = evaluate(rebound, keys);
    EXPECT_EQ(r.shortcuts[shortcut_fullscreen], 1) << "Alt+Enter stays fullscreen whatever F11 became";
    EXPECT_EQ(r.pads[0], 0) << "its Enter is not Start";

    BindingSet menu_on_z = defaults();
    // Z is also a player 1 key by default. The shortcut claims it, so the same press must not
    // reach the game as well.
    menu_on_z.shortcut[shortcut_menu].key = SDL_SCANCODE_Z;
    Snapshot z;
    z.keys[SDL_SCANCODE_Z] = 1;
    r = evaluate(menu_on_z, z);
    EXPECT_EQ(r.shortcuts[shortcut_menu], 1);
    EXPECT_EQ(r.pads[0], 0);

    BindingSet disabled = defaults();
    // The mask has one bit per shortcut, at the shortcut's own index.
    disabled.disabled_shortcuts = 1u << shortcut_disk;
    Snapshot d;
    d.keys[SDL_SCANCODE_D] = 1;
    EXPECT_EQ(evaluate(disabled, d).shortcuts[shortcut_disk], 0);
}

TEST(BindingEvaluation, TriggersAndDeadzones) {
    Snapshot s(1);
    // 16384 is half of the 32768 range and is the first value that counts as pressed.
    s.in.axes[0][SDL_CONTROLLER_AXIS_TRIGGERRIGHT] = 16384;
    EXPECT_EQ(evaluate(defaults(), s).shortcuts[shortcut_fast_forward], 1) << "past half travel";
    s.in.axes[0][SDL_CONTROLLER_AXIS_TRIGGERRIGHT] = 16383;
    EXPECT_EQ(evaluate(defaults(), s).shortcuts[shortcut_fast_forward], 0);

    // A trigger on a player button uses the player's deadzone.
    BindingSet set = defaults();
    set.nes[0][0].pad = 109;
    // 5 % of 32767 is 1638.35, cut to 1638, and reaching the threshold counts as pressed. Without
    // the lower limit, a trigger at rest would satisfy a deadzone of 0.
    set.deadzone[0] = 0;  // acts as 5 %: 1638
    Snapshot t(1);
    t.in.axes[0][SDL_CONTROLLER_AXIS_TRIGGERLEFT] = 1638;
    EXPECT_EQ(evaluate(set, t).pads[0], 0x80);
    t.in.axes[0][SDL_CONTROLLER_AXIS_TRIGGERLEFT] = 1637;
    EXPECT_EQ(evaluate(set, t).pads[0], 0);
    // The upper limit keeps the input reachable: 95 % of 32767 is 31128.65, cut to 31128.
    set.deadzone[0] = 100;  // acts as 95 %: 31128
    t.in.axes[0][SDL_CONTROLLER_AXIS_TRIGGERLEFT] = 31127;
    EXPECT_EQ(evaluate(set, t).pads[0], 0);
    t.in.axes[0][SDL_CONTROLLER_AXIS_TRIGGERLEFT] = 31128;
    EXPECT_EQ(evaluate(set, t).pads[0], 0x80);
}

TEST(BindingEvaluation, OppositeDirectionsCancel) {
    // Opposites cancel as a pair and leave the other axis alone: up, down and left give only left,
    // 0x02. Keyboard and stick are merged before the check, so the left key against a stick pushed
    // right gives nothing. The last row, at -9830 or 30 % of full travel, already counts as left
    // with the default deadzone.
    const struct {
        uint8_t up, down, left, right;
        int16_t stick_x;
        uint8_t pad;
    } cases[] = {{1, 1, 0, 0, 0, 0x00}, {0, 0, 1, 1, 0, 0x00}, {1, 1, 1, 0, 0, 0x02},
                 {0, 0, 1, 0, 32767, 0x00}, {1, 0, 0, 0, 32767, 0x09}, {0, 0, 0, 0, -9830, 0x02}};
    for (const auto& c : cases) {
        Snapshot s(1);
        s.keys[SDL_SCANCODE_UP] = c.up;
        s.keys[SDL_SCANCODE_DOWN] = c.down;
        s.keys[SDL_SCANCODE_LEFT] = c.left;
        s.keys[SDL_SCANCODE_RIGHT] = c.right;
        s.in.axes[0][SDL_CONTROLLER_AXIS_LEFTX] = c.stick_x;
        EXPECT_EQ(evaluate(defaults(), s).pads[0], c.pad) << int(c.up) << int(c.down) << int(c.left) << int(c.right)
                                                           << " x=" << c.stick_x;
    }
}

TEST(BindingEvaluation, AltEnterKeepsEnterAwayAfterAltIsReleased) {
    uint8_t keys[binding_key_count] = {};
    // The latch belongs to the caller and must survive from one call to the next; it remembers
    // that the Enter being held was part of Alt+Enter.
    uint8_t latch = 0;
    keys[SDL_SCANCODE_LALT] = keys[SDL_SCANCODE_RETURN] = 1;
    alt_enter_filter(keys, latch);
    EXPECT_EQ(latch, 1);
    keys[SDL_SCANCODE_LALT] = 0;
    alt_enter_filter(keys, latch);
    EXPECT_EQ(keys[SDL_SCANCODE_RETURN], 0) << "Enter still held after Alt went up";
    // Only letting go of Enter clears the latch. Releasing Alt is not enough, or the Enter still
    // held would reach the game as Start.
    keys[SDL_SCANCODE_RETURN] = 0;
    alt_enter_filter(keys, latch);
    EXPECT_EQ(latch, 0);
    keys[SDL_SCANCODE_RETURN] = 1;
    alt_enter_filter(keys, latch);
    EXPECT_EQ(keys[SDL_SCANCODE_RETURN], 1) << "a new Enter reaches the game";
}

TEST(GenericLayouts, MappingTexts) {
    char mapping[1200];
    // The counts are buttons, axes and hats. Six buttons are enough when a hat supplies the
    // directions, and with no axes the text has no stick entries.
    ASSERT_TRUE(generic_layout_mapping("g", "Pad", 6, 0, 1, mapping, sizeof mapping));
    EXPECT_STREQ(mapping, "g,Pad,a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,rightshoulder:b5,"
                          "dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,");
    // Without a hat the directions come from buttons, here b16 for right, and the four axes become
    // the two sticks.
    ASSERT_TRUE(generic_layout_mapping("g", "Big", 20, 4, 0, mapping, sizeof mapping));
    EXPECT_NE(std::string(mapping).find("dpright:b16,leftx:a0,lefty:a1,rightx:a2,righty:a3,"), std::string::npos);
    EXPECT_EQ(std::string(mapping).find("h0.1"), std::string::npos);
    // These two have plenty of inputs, so it is the name that gets them refused, whatever its
    // case.
    EXPECT_FALSE(generic_layout_mapping("g", "USB Keyboard", 20, 4, 1, mapping, sizeof mapping));
    EXPECT_FALSE(generic_layout_mapping("g", "Gaming HEADSET", 20, 4, 1, mapping, sizeof mapping));
    // Five buttons are too few even with a hat and four axes. The next case has eight buttons but
    // only one axis and no hat.
    EXPECT_FALSE(generic_layout_mapping("g", "Pad", 5, 4, 1, mapping, sizeof mapping));
    EXPECT_FALSE(generic_layout_mapping("g", "Pad", 8, 1, 0, mapping, sizeof mapping));
}

TEST(VirtualPadScript, StepsFromLines) {
    const char* text =
        "# comment\n\n120 a start\n  200\n300 leftx+ - b whatever\n300 y\nnot a step\n400 a+b righttrigger+\n";
    // The cast is sound because the stream is opened for reading only and never writes to the
    // literal.
    FILE* file = fmemopen(const_cast<char*>(text), std::strlen(text), "r");
    std::vector<VirtualPadStep> steps;
    ASSERT_TRUE(virtual_pad_parse(file, "pad.txt", steps, nullptr));
    std::fclose(file);
    // The comment, the blank line and the line that does not begin with a frame number give no
    // step.
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].frame, 120);
    EXPECT_EQ(steps[0].buttons, (1u << SDL_CONTROLLER_BUTTON_A) | (1u << SDL_CONTROLLER_BUTTON_START));
    EXPECT_EQ(steps[1].frame, 200);
    // A frame number with nothing after it is a step that releases everything.
    EXPECT_EQ(steps[1].buttons, 0u);
    EXPECT_EQ(steps[2].axes[SDL_CONTROLLER_AXIS_LEFTX], 32767);
    EXPECT_EQ(steps[2].buttons, 0u) << "words after a lone - are ignored";
    // Two lines for frame 300 stay two steps in file order; they are not merged.
    EXPECT_EQ(steps[3].buttons, 1u << SDL_CONTROLLER_BUTTON_Y);
    // The chord a+b sets bits 0 and 1, and a trigger on the same line goes to full travel.
    EXPECT_EQ(steps[4].buttons, 3u);
    EXPECT_EQ(steps[4].axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT], 32767);

    const char* bad = "10 a\n20 jump\n30 b\n";
    file = fmemopen(const_cast<char*>(bad), std::strlen(bad), "r");
    steps.clear();
    char* message = nullptr;
    size_t length = 0;
    FILE* errors = open_memstream(&message, &length);
    EXPECT_FALSE(virtual_pad_parse(file, "pad.txt", steps, errors));
    // Closing the stream completes the message buffer, which the test then has to free itself.
    std::fclose(errors);
    std::fclose(file);
    EXPECT_STREQ(message, "pad.txt: unknown controller input jump\n");
    std::free(message);
    // Parsing stops at the unknown word: the step for frame 10 is kept and the line for frame 30
    // is never reached.
    EXPECT_EQ(steps.size(), 1u);
}

}  // namespace
