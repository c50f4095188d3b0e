/*
 * Checks the texts shown and stored for key, mouse and controller bindings, and the way back from
 * a key's name to its code. The two small helpers give each label call a buffer and return a
 * string, so that tables of codes can be compared directly. Where a buffer's size matters, the
 * tests call the label functions themselves. SDL's own scancode names serve as the reference for
 * keys.
 */
#include "launcher/bindings/binding_labels.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string key_label(int32_t code) {
    char out[binds_label_size];
    binds_key_label(code, out, sizeof out);
    return out;
}

std::string pad_label(int32_t code) {
    char out[96];
    pad_code_label(code, out, sizeof out);
    return out;
}

TEST(BindingLabels, KeyCodes) {
    EXPECT_EQ(key_label(0), "(unbound)");
    EXPECT_EQ(key_label(-5), "(unbound)");
    EXPECT_EQ(key_label(4), "A");
    EXPECT_EQ(key_label(40), "Return");
    EXPECT_EQ(key_label(229), "Right Shift");
    // Codes above 512 are mouse buttons 1 to 5, so 513 reads "Mouse1"; 512 itself and 518 lie just
    // outside that range.
    EXPECT_EQ(key_label(512), "(unbound)");
    EXPECT_EQ(key_label(518), "(unbound)");
    for (int b = 1; b <= 5; ++b) EXPECT_EQ(key_label(512 + b), "Mouse" + std::to_string(b));
    // Every scancode SDL names is labelled with that name; the others are unbound.
    for (int code = 1; code <= 511; ++code) {
        const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
        std::string expected = name && *name ? std::string(name).substr(0, 31) : "(unbound)";
        EXPECT_EQ(key_label(code), expected) << code;
    }
    // Four bytes leave room for three characters and the terminator, so "Right Shift" is cut to
    // "Rig".
    char tiny[4];
    binds_key_label(229, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "Rig");
}

// A pad code is button + 1 below 100, 100 + 2 * axis with 1 added for the positive side, or 1000
// plus a bit mask for a chord: 1000 + 16 + 8 has bits 3 and 4 set and reads "y + select".
TEST(BindingLabels, PadCodes) {
    const struct {
        int32_t code;
        const char* label;
    } cases[] = {
        {0, "(unbound)"},
        {-3, "(unbound)"},
        {1, "a"},
        {5, "select"},                         // SDL's "back"
        {8, "l3"},          {9, "r3"},         {10, "l1"},    {11, "r1"},
        {12, "dpup"},
        {99, "button"},                        // no SDL button 98
        {100, "leftx-"},    {101, "leftx+"},   {103, "lefty+"}, {109, "lefttrigger+"},
        {999, "axis+"},
        {1000, "(unbound)"},
        {1000 + (1 << 4) + (1 << 3), "y + select"},
        {1000 + (1 << 0), "a"},
        {1000 + (1 << 9) + (1 << 10) + (1 << 11), "l1 + r1 + dpup"},
    };
    for (const auto& c : cases) EXPECT_EQ(pad_label(c.code), c.label) << c.code;
    char out[8];
    pad_code_label(1000 + 3, out, sizeof out);
    EXPECT_STREQ(out, "a + b");
}

TEST(BindingLabels, PadBindingsAndKeyNames) {
    char out[32];
    // Here the kind comes first (1 button, 2 axis, 0 none) and the index is raw, without the plus
    // one of a pad code.
    binds_pad_binding_label(1, 0, 0, out, sizeof out);
    EXPECT_STREQ(out, "a");
    binds_pad_binding_label(1, 40, 0, out, sizeof out);
    EXPECT_STREQ(out, "(unbound)");
    binds_pad_binding_label(2, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -1, out, sizeof out);
    EXPECT_STREQ(out, "lefttrigger-");
    binds_pad_binding_label(2, 17, 1, out, sizeof out);
    EXPECT_STREQ(out, "axis+");
    binds_pad_binding_label(0, 3, 0, out, sizeof out);
    EXPECT_STREQ(out, "(unbound)");

    EXPECT_EQ(binds_key_from_name("Left Shift", false), 225);
    EXPECT_EQ(binds_key_from_name("ENTER", false), 40);
    EXPECT_EQ(binds_key_from_name("lalt", false), 0);
    // The flag widens what is accepted: the short form "lalt" is unknown without it.
    EXPECT_EQ(binds_key_from_name("lalt", true), 226);
    EXPECT_EQ(binds_key_from_name("Mouse4", true), 516);
    EXPECT_EQ(binds_key_from_name("rmb", true), 515);
    EXPECT_EQ(binds_key_from_name("None", true), 0);
    EXPECT_EQ(binds_key_file_text(516, true), "Mouse4");
    // With the flag off, a mouse code has no text of its own and is written as "None".
    EXPECT_EQ(binds_key_file_text(516, false), "None");
    EXPECT_EQ(binds_key_file_text(0, false), "None");
}

}  // namespace
