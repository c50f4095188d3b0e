/*
 * Checks the gamepad mapping files of the PlayStation and Nintendo 64 launchers, two SNES lookups,
 * and the hotkeys kept in the [keymap] section of config.ini. The pad tests load or edit an
 * input.ini, then compare the binding text and the file itself. The hotkey test goes through a
 * LauncherModel instead: reading the keymap fills its labels and shortcut keys, and each setter
 * must update both the model and the file.
 */
#include "launcher/bindings/binds_paths.h"
#include "launcher/bindings/keymap_hotkeys.h"
#include "launcher/bindings/pad_binds_specs.h"

#include "model_fixture.h"
#include "temp_files.h"

#include <SDL.h>
#include <unistd.h>

namespace {

// Returns one action's binding as text. A null guid asks for the shared [mapping] section; a pad's
// guid asks for that pad's own mapping.
std::string text_of(const PadBindsSpec* spec, const std::string& path, const char* guid, int action) {
    char out[48];
    pad_binds_binding_text(spec, path.c_str(), guid, action, out, sizeof out);
    return out;
}

TEST(PadStore, NewPlayStationFileAndLoadRepairs) {
    TempFolder tmp;
    std::string path = tmp.path("input.ini");
    psx_pad_binds_load(path.c_str());
    std::string text = read_text(path);
    EXPECT_EQ(text.rfind("; Dunmere input mapping. PSX buttons are active when any listed\n"
                         "; source is pressed. Per-device overrides live in [mapping.<guid>].\n"
                         "; [gamepads] lists previously used pads (guid = display name).\n\n"
                         "[controller]\nenabled = true\ndevice = 0\ndeadzone = 3277\n\n"
                         "[mapping]\nup        = dpup\ndown      = dpdown\nleft      = dpleft\nright     = dpright\n"
                         "triangle  = y\n",
                         0),
              0u)
        << text;
    // Action names are padded to ten columns before the equals sign, so ls_right gets two spaces.
    EXPECT_NE(text.find("ls_right  = leftx+\n"), std::string::npos);

    // up moved onto down's default while down keeps it: put back; a swap stays.
    write_text(path, "[controller]\nx = 1\n[mapping]\nup = dpdown\ndown = dpdown\nls_up = lefty-\ncross = B, x\n"
                     "circle = Disabled\n");
    psx_pad_binds_load(path.c_str());
    EXPECT_EQ(text_of(&psx_pad_binds_spec, path, nullptr, 0), "dpup");
    // Only the first source of "B, x" survives, in lower case, and the load writes it back to the
    // file that way.
    EXPECT_EQ(text_of(&psx_pad_binds_spec, path, nullptr, 6), "b");
    // Action 5 is circle. Disabled is saved as none, yet the binding text still gives the default
    // source, b.
    EXPECT_EQ(text_of(&psx_pad_binds_spec, path, nullptr, 5), "b");  // empty: falls back to the default
    text = read_text(path);
    // Lines outside [mapping] stay as the user wrote them, while the mapping lines are rewritten
    // in padded form.
    EXPECT_EQ(text.rfind("[controller]\nx = 1\n[mapping]\nup        = dpup\n", 0), 0u) << text;
    EXPECT_NE(text.find("circle    = none\ncross     = b\n"), std::string::npos);
    write_text(path, "[mapping]\nup = dpdown\ndown = dpup\nls_up = lefty-\n");
    psx_pad_binds_load(path.c_str());
    EXPECT_EQ(text_of(&psx_pad_binds_spec, path, nullptr, 0), "dpdown");
}

TEST(PadStore, PadsRoundTrip) {
    TempFolder tmp;
    std::string path = tmp.path("input.ini");
    n64_pad_binds_load(path.c_str());
    // The trigger axis with direction 1 is stored as righttrigger+, for this guid's action 2 only.
    n64_pad_binds_set_binding(path.c_str(), "0300abcd01000000", 2, 2, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
    n64_pad_binds_register_pad(path.c_str(), "0300abcd01000000", "Gamepad", 40);
    n64_pad_binds_rename_pad(path.c_str(), "0300abcd01000000", "My Pad");
    // Registering a known pad again must not undo the user's choices: the custom name stays, and a
    // deadzone of -1 leaves the stored 40 alone.
    n64_pad_binds_register_pad(path.c_str(), "0300abcd01000000", "SDL Name", -1);
    n64_pad_binds_load(path.c_str());
    EXPECT_EQ(text_of(&n64_pad_binds_spec, path, "0300abcd01000000", 2), "righttrigger+");
    EXPECT_EQ(n64_pad_binds_pad_deadzone(path.c_str(), "0300abcd01000000"), 40);
    // A guid that was never registered gets the default deadzone, 15.
    EXPECT_EQ(n64_pad_binds_pad_deadzone(path.c_str(), "unknown"), 15);
    EXPECT_TRUE(n64_pad_binds_pad_name_is_custom(path.c_str(), "0300abcd01000000"));
    char guid[40], name[64];
    ASSERT_EQ(n64_pad_binds_pad_at(path.c_str(), 0, guid, sizeof guid, name, sizeof name), 1);
    EXPECT_STREQ(name, "My Pad");
    EXPECT_NE(read_text(path).find("stick_right = leftx+\n"), std::string::npos);  // fills the 11 columns
    n64_pad_binds_forget_pad(path.c_str(), "0300abcd01000000");
    EXPECT_EQ(n64_pad_binds_pad_count(path.c_str()), 0);
    EXPECT_STREQ(snes_pad_source_alias("LB"), "leftshoulder");
    // An unknown name gives null rather than an empty string, so callers must test for it.
    EXPECT_EQ(snes_pad_source_alias("abcdefghijklmnopqrstuvwx"), nullptr);
    EXPECT_EQ(snes_pad_action_for_slot(11), 4);
}

TEST(KeyMap, HotkeysAndPlayStationShortcuts) {
    TempFolder tmp;
    std::string config = tmp.path("config.ini");
    // This global holds a bare pointer into config's buffer, so it is cleared at the end of the
    // test, before the string is destroyed.
    binds_config_path = config.c_str();
    ModelFixture f("psx", false);
    LauncherModel* m = f.model;
    m->assist_count = 8;
    // Covers name matching without case, a trailing comment, an empty value, a key with a modifier
    // and a plain key. An entry that is present but empty reads as (unbound), whereas an absent
    // one leaves its label blank.
    write_text(config, "[keymap]\npausedimmed = none # off\nWindowBigger =\nTurbo = Ctrl+Tab\nRewind = F2\n");
    binds_read_keymap(m);
    EXPECT_STREQ(m->hotkey_labels[3], "(unbound)");
    EXPECT_STREQ(m->hotkey_labels[5], "(unbound)");
    EXPECT_STREQ(m->hotkey_labels[6], "");
    EXPECT_STREQ(m->hotkey_labels[4], "Ctrl+Tab");
    // Turbo is both a hotkey and shortcut 2. A shortcut holds a single scancode, so Ctrl+Tab shows
    // in the hotkey label but leaves the shortcut at 0.
    EXPECT_EQ(m->settings.assist_key_binds[2], 0);
    EXPECT_EQ(m->settings.assist_key_binds[0], SDL_SCANCODE_F2);
    // Shortcut 1 has no line in the file and keeps its default, F7.
    EXPECT_EQ(m->settings.assist_key_binds[1], SDL_SCANCODE_F7);

    binds_set_hotkey(m, 19, SDLK_F5, KMOD_LSHIFT);
    // Left and right modifiers are not told apart: right Ctrl with left Alt becomes Ctrl+Alt.
    binds_set_hotkey(m, 0, SDLK_RETURN, KMOD_RCTRL | KMOD_LALT);
    // Key 0 unbinds; the label then reads (unbound), while the file's word is None.
    binds_set_hotkey(m, 3, 0, 0);
    binds_set_hotkey(m, 20, SDLK_F5, 0);
    EXPECT_STREQ(m->hotkey_labels[19], "Shift+F5");
    EXPECT_STREQ(m->hotkey_labels[0], "Ctrl+Alt+Return");
    EXPECT_STREQ(m->hotkey_labels[3], "(unbound)");
    std::string text = read_text(config);
    EXPECT_NE(text.find("QuickLoad = Shift+F5\n"), std::string::npos);
    EXPECT_NE(text.find("pausedimmed\n") == std::string::npos ? text.find("PauseDimmed = None") : 0, std::string::npos);
    binds_set_shortcut_key(m, 2, SDL_SCANCODE_F3);
    EXPECT_EQ(m->settings.assist_key_binds[2], SDL_SCANCODE_F3);
    EXPECT_NE(read_text(config).find("Turbo = F3\n"), std::string::npos);
    binds_config_path = nullptr;
}

}  // namespace
