/*
 * Covers the N64 binding file: which lines the reader accepts, what the writer produces, and the
 * labels shown for bindings. A binding is a type and a code, addressed by device (0 keyboard, 1
 * pad), input and slot. Lines the reader rejects leave the default in place, so many expected
 * values below are defaults and not values from the text.
 */
#include "launcher/bindings/n64_input_cfg.h"

#include "temp_files.h"

#include <unistd.h>

namespace {

struct Binding {
    int32_t type, code;
    bool operator==(const Binding&) const = default;
};

// Reads one binding as a value, so a test can compare type and code together. An unbound slot or
// an unknown device gives {0, -1}.
Binding get(const std::string& path, int device, int input, int slot) {
    Binding b{};
    n64_input_cfg_get(path.c_str(), device, input, slot, &b.type, &b.code);
    return b;
}

TEST(N64InputCfg, ReaderLines) {
    TempFolder tmp;
    std::string path = tmp.path("input.cfg");
    write_text(path,
               "kb.A.0=key:29\nkb.A.1=key:44\n"
               "kb.B.1=key:44\nkb.B.0=key:30\n"
               " kb.Z.0=key:5\nkb.START.0 = key:5\n"
               "pad.Z.0=axis+:4\npad.L.0=axis:4\nkb.R.2=key:1\nkb.a.0=key:29\nkb.L=key:9\n"
               "pad.C_UP.0=none\npad.R.0=joyaxis-:3\r\n# kb.DPAD_UP.0=key:9\n");
    n64_input_cfg_load(path.c_str());
    // The lower-case kb.a.0 line also names key 29, but the next two rejected forms show up only
    // as untouched defaults.
    EXPECT_EQ(get(path, 0, 0, 0), (Binding{1, 29}));
    EXPECT_EQ(get(path, 0, 0, 1), (Binding{1, 44}));
    EXPECT_EQ(get(path, 0, 1, 0), (Binding{1, 30}));
    EXPECT_EQ(get(path, 0, 1, 1), (Binding{0, -1}));  // slot 1 before slot 0 does not survive
    EXPECT_EQ(get(path, 0, 2, 0), (Binding{1, 225}));  // leading blank: skipped
    EXPECT_EQ(get(path, 0, 3, 0), (Binding{1, 40}));   // blanks around "=": skipped
    EXPECT_EQ(get(path, 1, 2, 0), (Binding{3, 4}));
    // A bare axis without a sign is not accepted, so L keeps its default, button 9.
    EXPECT_EQ(get(path, 1, 8, 0), (Binding{2, 9}));
    // Slot 2 does not exist, so the line for R is dropped and the default 8 remains.
    EXPECT_EQ(get(path, 0, 9, 0), (Binding{1, 8}));
    EXPECT_EQ(get(path, 1, 10, 0), (Binding{0, -1}));
    // The carriage return at the end of this line does not spoil the number.
    EXPECT_EQ(get(path, 1, 9, 0), (Binding{7, 3}));
    EXPECT_EQ(get(path, 0, 4, 0), (Binding{1, 82}));
    EXPECT_EQ(get(path, 2, 0, 0), (Binding{0, -1}));
}

TEST(N64InputCfg, AnUnbindingSurvivesTheNextLoad) {
    TempFolder tmp;
    std::string path = tmp.path("input.cfg");
    n64_input_cfg_load(path.c_str());
    // Loading does not create the file; the first set does, and writes the bindings of both
    // devices.
    EXPECT_FALSE(file_exists(path));
    // Clearing slot 0 must leave an explicit none in the file, because a missing line brings the
    // default back at the next load. An empty slot 1 gets no line, as B shows.
    n64_input_cfg_set(path.c_str(), 0, 0, 0, 0, -1);
    n64_input_cfg_set(path.c_str(), 1, 4, 1, 4, 7);
    std::string text = read_text(path);
    EXPECT_EQ(text.rfind("# Orrevale input bindings - managed by the launcher's\n"
                         "# per-controller rebinding menu. Format: <dev>.<input>.<idx>=<field>\n"
                         "#   dev:   kb (keyboard) | pad (controller, shared by all gamepads)\n"
                         "#   field: key:<scancode> | button:<n> | axis+:<n> | axis-:<n> | none\n"
                         "kb.A.0=none\nkb.B.0=key:29\nkb.Z.0=key:225\nkb.Z.1=key:44\n",
                         0),
              0u);
    EXPECT_NE(text.find("pad.DPAD_UP.0=button:11\npad.DPAD_UP.1=axis-:7\n"), std::string::npos);
    n64_input_cfg_load(path.c_str());
    EXPECT_EQ(get(path, 0, 0, 0), (Binding{0, -1}));
    EXPECT_EQ(get(path, 1, 4, 1), (Binding{4, 7}));
    // Resets the keyboard only: A returns to 27 while the pad's axis binding stays.
    n64_input_cfg_reset_device(path.c_str(), 0);
    EXPECT_EQ(get(path, 0, 0, 0), (Binding{1, 27}));
    EXPECT_EQ(get(path, 1, 4, 1), (Binding{4, 7}));
}

TEST(N64InputCfg, Labels) {
    // Types 2 to 4 use pad names where one is known and a bare "Button" or "Axis-" otherwise,
    // while types 5 to 7 show the raw number. An unknown type such as 9 gets the same dash as an
    // unbound slot.
    const struct {
        int32_t type, code;
        const char* label;
    } cases[] = {{1, 27, "X"},           {1, 0, "Key 0"},        {2, 11, "D-Pad Up"}, {2, 20, "Button"},
                 {3, 0, "L-Stick Right"}, {4, 1, "L-Stick Up"},  {4, 9, "Axis-"},    {3, 5, "RT"},
                 {5, 3, "Btn 3"},        {6, 2, "Axis 2+"},      {7, 2, "Axis 2-"},  {0, -1, "\u2014"},
                 {9, 1, "\u2014"}};
    for (const auto& c : cases) {
        char out[32];
        n64_input_binding_label(c.type, c.code, out, sizeof out);
        EXPECT_STREQ(out, c.label) << c.type << " " << c.code;
    }
    char path[64];
    // Only the extension changes, with or without a folder in front.
    n64_pad_binds_path("/games/n64/input.cfg", path, sizeof path);
    EXPECT_STREQ(path, "/games/n64/input.ini");
    n64_pad_binds_path("input.cfg", path, sizeof path);
    EXPECT_STREQ(path, "input.ini");
}

}  // namespace
