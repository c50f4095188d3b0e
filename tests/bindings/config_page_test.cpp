// The controller page and the player card drawn window-less, read back as
// the text each frame rendered and driven by clicks on item ids: the
// profile buttons and rename dialogs, the mouse, motion, pak and camera
// blocks, the card's picture, port buttons and netplay seat.
#include "launcher/bindings/binding_labels.h"
#include "launcher/bindings/binding_pages.h"
#include "launcher/bindings/binds_front.h"
#include "launcher/bindings/binds_theme.h"
#include "launcher/bindings/ini_set_value.h"
#include "launcher/bindings/pad_binds_specs.h"
#include "launcher/bindings/snes_gamepad_map.h"
#include "launcher/model/player_input.h"
#include "launcher/netplay/netplay_records.h"
#include "launcher/shell/gamepads.h"
#include "runtime/launcher_mod_provider.h"

#include "model_fixture.h"
#include "page_frame.h"
#include "temp_files.h"

#include <functional>
#include <utility>
#include <vector>

namespace {

// The GUID names the pad's entry in each console's store, so the helpers and the tests must use
// the same one.
constexpr const char* pad_guid = "030000005e0400008e02000010010000";

// A model of that console with player 1 on a connected pad, its files in
// the test's folder.
struct PageModel {
    // Members are built in this order: the folder before the paths inside it, the fixture before
    // m. The paths are members because binds_load keeps pointers to their text for as long as the
    // model is used.
    TempFolder tmp;
    ModelFixture f;
    std::string config_path = tmp.path("config.ini"), bindings_path = tmp.path("binds.ini");
    PuiGamepadInfo pad{4, "Pad One", "", 0, 0};
    LauncherModel* m = f.model;
    LauncherTheme theme{};

    // The pad is listed as connected in either case; on_pad only decides whether player 1 uses it
    // (source 2) or the keyboard (source 1).
    explicit PageModel(const char* console, bool on_pad = true) : f(console, false) {
        std::snprintf(pad.guid, sizeof pad.guid, "%s", pad_guid);
        launcher_theme_for_platform(theme, "NES");
        binds_load(m, config_path.c_str(), bindings_path.c_str());
        pui_set_gamepads(&pad, 1);
        if (on_pad)
            launcher_model_set_player_source(m, 0, 2, pad.instance_id, "Pad One", pad_guid);
        else
            launcher_model_set_player_source(m, 0, 1, 0, nullptr, nullptr);
    }
    // The gamepad list is global, so it is emptied for the next model.
    ~PageModel() { pui_set_gamepads(nullptr, 0); }
    // Draws one frame and returns its text. A click queued before the call is handled in that
    // frame, and what it opens may show only in the next one.
    std::string page(PageFrame& frame) {
        return frame.run([&] { draw_controller_config_page(m, theme); });
    }
    // Presses a button of the source block; the next frame acts on it.
    std::string press(PageFrame& frame, const char* button) {
        frame.click(frame.item({"cfg_src"}, {button}));
        return page(frame);
    }
};

// The name each console's store keeps for the pad after a rename.
std::string stored_name(const char* console) {
    char name[64] = {};
    if (std::string(console) == "snes") {
        // The flag goes into the second half of the same buffer, and only "1" there makes the name
        // a custom one.
        if (binds_read_controller_value(pad_guid, "Name", name, sizeof name) &&
            binds_read_controller_value(pad_guid, "NameCustom", name + 32, 32) && name[32] == '1')
            return name;
        return "";
    }
    // Spec and path are chosen by the same test, because a spec describes the layout of its own
    // console's file.
    const PadBindsSpec* spec = std::string(console) == "n64" ? &n64_pad_binds_spec : &psx_pad_binds_spec;
    const char* path = std::string(console) == "n64" ? binds_n64_store_path() : binds_psx_store_path();
    if (!pad_binds_pad_name_is_custom(spec, path, pad_guid)) return "";
    pad_binds_pad_name(spec, path, pad_guid, name, sizeof name);
    return name;
}

// What differs between the consoles' rename dialogs. The button's text and the dialog's title are
// kept apart, since "Rename" opens "Rename Controller" on the SNES page.
struct ProfileCase {
    const char* console;
    const char* rename_button;
    const char* dialog;
    const char* prompt;
    const char* input_id;
};

const ProfileCase profile_cases[] = {
    {"snes", "Rename", "Rename Controller", "Display name for this controller:", "##snes_rename_pad"},
    {"n64", "Rename Gamepad", "Rename Gamepad", "Display name for this gamepad:", "##n64_rename_pad"},
    {"psx", "Rename Gamepad", "Rename Gamepad", "Display name for this gamepad:", "##rename_pad"},
};

TEST(ControllerPage, RenameDialogStoresTheNameInTheConsolesStore) {
    for (const ProfileCase& c : profile_cases) {
        SCOPED_TRACE(c.console);
        PageModel pm(c.console);
        PageFrame frame;
        // The page is drawn once before the first click, so that its windows and items exist when
        // the mouse arrives.
        pm.page(frame);
        // Set before the button is pressed, because the dialog takes the current name as its
        // starting text.
        std::snprintf(pm.m->gamepad_name[0], 64, "Living Room");
        pm.press(frame, c.rename_button);
        // The press is handled in one frame and the dialog is read from the following one.
        std::string shown = pm.page(frame);
        EXPECT_TRUE(shows(shown, c.prompt)) << shown;
        EXPECT_TRUE(shows(shown, "Living Room")) << shown;
        frame.click(frame.item_in(c.dialog, {"OK"}));
        pm.page(frame);
        // The name must reach both the store and the model, so that the page shows it without a
        // reload.
        EXPECT_EQ(stored_name(c.console), "Living Room");
        EXPECT_STREQ(pm.m->gamepad_name[0], "Living Room");
        EXPECT_FALSE(shows(pm.page(frame), c.prompt));
    }
}

TEST(ControllerPage, AnEmptyNameCannotBeConfirmedAndCancelCloses) {
    for (const ProfileCase& c : profile_cases) {
        SCOPED_TRACE(c.console);
        PageModel pm(c.console);
        PageFrame frame;
        pm.page(frame);
        pm.press(frame, c.rename_button);
        pm.page(frame);
        // Empty the input: select all, delete.
        frame.click(frame.item_in(c.dialog, {c.input_id}));
        pm.page(frame);
        ImGuiIO& io = ImGui::GetIO();
        // The first round sends Ctrl+A and the second Backspace without Ctrl, which deletes the
        // selection. Press and release fall into separate frames, so that ImGui sees each key go
        // down and up.
        for (ImGuiKey key : {ImGuiKey_A, ImGuiKey_Backspace}) {
            io.AddKeyEvent(ImGuiMod_Ctrl, key == ImGuiKey_A);
            io.AddKeyEvent(key, true);
            pm.page(frame);
            io.AddKeyEvent(key, false);
            io.AddKeyEvent(ImGuiMod_Ctrl, false);
            pm.page(frame);
        }
        // Neither Enter in the input nor OK confirms an empty name.
        io.AddKeyEvent(ImGuiKey_Enter, true);
        pm.page(frame);
        io.AddKeyEvent(ImGuiKey_Enter, false);
        pm.page(frame);
        frame.click(frame.item_in(c.dialog, {"OK"}));
        pm.page(frame);
        // The prompt is still there after both attempts, and the store has no custom name; only
        // Cancel takes the dialog away.
        EXPECT_TRUE(shows(pm.page(frame), c.prompt));
        EXPECT_EQ(stored_name(c.console), "");
        frame.click(frame.item_in(c.dialog, {"Cancel"}));
        pm.page(frame);
        EXPECT_FALSE(shows(pm.page(frame), c.prompt));
        EXPECT_EQ(stored_name(c.console), "");
    }
}

// Each block has its own model, so its folder and pad list are gone before the next one starts.
TEST(ControllerPage, ProfileButtonsActOnlyForAPadWithAGuid) {
    PageFrame frame;  // one context for the test: a frame configures the current one
    char name[64];
    {
        // On the keyboard every button is disabled: Delete forgets nothing.
        PageModel keyboard("snes", false);
        // A profile is put in the file for the connected pad, so a Delete that worked from the
        // keyboard would have something to remove.
        binds_ini_set_value(keyboard.config_path.c_str(), "Controller.030000005e0400008e02000010010000", "Name",
                            "Kept");
        keyboard.page(frame);
        keyboard.press(frame, "Delete Profile");
        EXPECT_EQ(binds_read_controller_value(pad_guid, "Name", name, sizeof name), 1);
    }
    {
        // On the pad, Save Profile stores the name and Delete Profile forgets it.
        PageModel pad("snes");
        pad.page(frame);
        pad.press(frame, "Save Profile");
        EXPECT_EQ(binds_read_controller_value(pad_guid, "Name", name, sizeof name), 1);
        // The saved name is the one the player's source was set up with.
        EXPECT_STREQ(name, "Pad One");
        pad.press(frame, "Delete Profile");
        EXPECT_EQ(binds_read_controller_value(pad_guid, "Name", name, sizeof name), 0);
    }
    {
        // The N64 save says so for a moment.
        PageModel n64("n64");
        n64.page(frame);
        n64.press(frame, "Save Profile");
        // The message is looked for one frame after the press, while its time is still running.
        EXPECT_TRUE(shows(n64.page(frame), "Input Profile Saved!"));
    }
}

// A mod provider whose one feature is enabled and takes live camera input
// when camera_on holds.
bool camera_on = false;
int one_feature(void*) { return 1; }
// Writes the camera flag at the time of the call, so a test can switch it between frames without
// building a new provider.
int camera_feature(void*, int, ModFeatureRecord* out) {
    out->enabled = 1;
    out->live_camera_input = camera_on;
    return 1;
}

// One model is used throughout and its offers are switched on one after another. Later checks
// build on earlier ones: the mouse block is still offered when it has to vanish for a pad player.
TEST(ControllerPage, BlocksFollowTheHostsOffers) {
    PageFrame frame;
    PageModel pm("snes", false);
    LauncherModel* m = pm.m;
    std::string shown = pm.page(frame);
    for (const char* absent : {"Invert X", "Gyro sensitivity", "3D CAMERA", "Transfer Pak", "ZAPPER"})
        EXPECT_FALSE(shows(shown, absent)) << absent;

    // Mouse: a keyboard player's three buttons, named from the profile.
    m->mouse_supported = 1;
    m->settings.mouse_button[0] = 4;
    // Both -1 and an index past the last button read "None", so a bad stored value cannot pick a
    // name outside the table.
    m->settings.mouse_button[1] = -1;
    m->settings.mouse_button[2] = 99;  // beyond the profile's buttons
    shown = pm.page(frame);
    EXPECT_TRUE(shows(shown, "Invert X") && shows(shown, "Middle click")) << shown;
    EXPECT_TRUE(shows(shown, "Left click { Triangle }")) << shown;
    EXPECT_TRUE(shows(shown, "Right click { None }")) << shown;
    EXPECT_TRUE(shows(shown, "Middle click { None }")) << shown;

    // Motion: no gyro pad reads zero; a fast pad clamps to the left end.
    m->motion_supported = 1;
    m->settings.gyro_sensitivity = 1.0f;
    shown = pm.page(frame);
    EXPECT_TRUE(shows(shown, "No gyro controller detected")) << shown;
    // Without a gyro the line still appears, with zero output and zero speed.
    EXPECT_TRUE(shows(shown, "Output +0 / 1536   Sensor +0.00 rad/s")) << shown;
    // A pad with a valid sensor turning at 20 rad/s. Output has the opposite sign and stops at the
    // limit, so +20.00 shows as -1536.
    PuiGamepadInfo gyro{9, "Gyro Pad", "", 1, 20.0f};
    std::snprintf(gyro.guid, sizeof gyro.guid, "%s", pad_guid);
    pui_set_gamepads(&gyro, 1);
    launcher_model_set_player_source(m, 0, 2, 9, "Gyro Pad", pad_guid);
    shown = pm.page(frame);
    EXPECT_TRUE(shows(shown, "Gyro Pad")) << shown;
    EXPECT_TRUE(shows(shown, "Output -1536 / 1536   Sensor +20.00 rad/s")) << shown;
    EXPECT_FALSE(shows(shown, "Invert X")) << "the mouse block is for keyboard players";
    // The pad stays selected but its reading is no longer valid, which gives another message than
    // having no gyro pad at all.
    gyro.motion_valid = 0;
    pui_set_gamepads(&gyro, 1);
    EXPECT_TRUE(shows(pm.page(frame), "Selected controller has no gyro sensor"));

    // Pak: a port that holds one shows the kind combo.
    m->pak_count = 1;
    EXPECT_TRUE(shows(pm.page(frame), "None"));
    // The word "None" could come from another block, so the pak block's own window is looked up as
    // well.
    EXPECT_NE(frame.window({"cfg_pak"}), nullptr);

    // Camera keys: only while an enabled mod feature takes camera input.
    PlinthLauncherCModProvider provider{};
    provider.feature_count = one_feature;
    provider.feature_get = camera_feature;
    m->mod_provider = &provider;
    camera_on = false;
    EXPECT_FALSE(shows(pm.page(frame), "3D CAMERA"));
    camera_on = true;
    EXPECT_TRUE(shows(pm.page(frame), "3D CAMERA"));
    // Players count from 0, so this selects the second one, for whom the camera keys are not shown
    // even with the feature on.
    m->selected_player = 1;
    EXPECT_FALSE(shows(pm.page(frame), "3D CAMERA"));
    m->selected_player = 0;

    // Hidden tables: neither bindings, Zapper nor shortcuts.
    m->zapper_present = 1;
    EXPECT_TRUE(shows(pm.page(frame), "ZAPPER (LIGHT GUN)"));
    // One flag takes away the Zapper block together with the binding table, although the Zapper
    // itself is still present.
    m->keyboard_table_hidden = 1;
    shown = pm.page(frame);
    EXPECT_FALSE(shows(shown, "ZAPPER") || shows(shown, "BINDINGS - PLAYER")) << shown;
}

// A netplay service that answers from the test's own tables.
struct FakeLobby {
    int pending_seat = -1;  // -1: no pending match
    const char* default_name = nullptr;
    std::vector<std::pair<std::string, int>> members;  // name, seat
};
FakeLobby lobby;
// Returning 0 means there is no match and leaves the output untouched.
int pending(void*, NetplayMatch* out) {
    if (lobby.pending_seat < 0) return 0;
    out->active = 1;
    out->seat = lobby.pending_seat;
    return 1;
}
const char* default_name(void*) { return lobby.default_name; }
int member_count(void*) { return int(lobby.members.size()); }
int get_member(void*, int i, NetplayMember* out) {
    std::snprintf(out->name, sizeof out->name, "%s", lobby.members[i].first.c_str());
    out->seat = lobby.members[i].second;
    return 1;
}

// Seats count from 0 in the service and from 1 on the card, so a pending seat 2 gives 3. Without a
// match, the local name is searched among the members, and a member without a seat gets its place
// in the list: index 1 gives 2.
TEST(PlayerCard, NetplaySeatComesFromThePendingMatchElseTheLocalMember) {
    ModelFixture f("nes", true);
    LauncherModel* m = f.model;
    EXPECT_EQ(player_card_netplay_seat(m), 1) << "no service";
    int user = 0;
    NetplayServiceTable service{};
    // The value behind the pointer is never read; it only has to be non-null for the service to
    // count.
    service.user = &user;
    service.member_count = member_count;
    service.get_member = get_member;
    service.player_name_default = default_name;
    m->netplay_service = &service;
    struct Case {
        int pending_seat;
        const char* settings_name;
        const char* default_name;
        std::vector<std::pair<std::string, int>> members;
        int seat;
    };
    const Case cases[] = {
        {2, "", nullptr, {}, 3},                                  // the pending match decides
        {-1, "Ann", nullptr, {{"Bob", 0}, {"Ann", 3}}, 4},        // the member's own seat
        {-1, "Ann", nullptr, {{"Bob", 0}, {"Ann", -1}}, 2},       // no seat: the member's place
        {-1, "", "Ann", {{"Ann", 1}}, 2},                         // the service's name
        {-1, "", nullptr, {{"Ann", 1}}, 1},                       // no local name
        {-1, "Cid", nullptr, {{"Ann", 1}}, 1},                    // not in the lobby
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings_name);
        // Cases without a match leave the callback out altogether, so a null entry in the table is
        // covered too.
        service.get_pending_launch = c.pending_seat >= 0 ? pending : nullptr;
        lobby.pending_seat = c.pending_seat;
        lobby.default_name = c.default_name;
        lobby.members = c.members;
        // The name in the settings is the first choice for finding the local member; when it is
        // empty, the service's default name is used.
        std::snprintf(m->settings.player_name, sizeof m->settings.player_name, "%s", c.settings_name);
        EXPECT_EQ(player_card_netplay_seat(m), c.seat);
    }
    service.user = nullptr;
    EXPECT_EQ(player_card_netplay_seat(m), 1) << "a service without user data";
}

TEST(PlayerCard, PortTypeButtonsSetTheTypeAndRefuseAnalogOnTheKeyboard) {
    PageFrame frame;
    PageModel pm("snes", false);
    LauncherModel* m = pm.m;
    m->port_types_offered = m->analog_pads_allowed = 1;
    // Type 2 is the D-Pad and type 1 Analog, so a click on Analog that works changes the number.
    m->settings.port_type[0] = 2;
    auto card = [&] { return frame.run([&] { draw_player_card(m, pm.theme, 0, 400); }); };
    std::string shown = card();
    EXPECT_TRUE(shows(shown, "[ Analog ] [ D-Pad ]")) << shown;
    EXPECT_FALSE(shows(shown, "not assigned")) << shown;
    // The item path passes through two numeric ids inside the card before it reaches the button.
    frame.click(frame.item({"player0"}, {0, 0, "Analog"}));
    card();
    EXPECT_EQ(m->settings.port_type[0], 2) << "a keyboard player has no analog pad";
    launcher_model_set_player_source(m, 0, 2, pm.pad.instance_id, "Pad One", pad_guid);
    // A frame is drawn after the change of source, so that the button is enabled before it is
    // clicked again.
    card();
    frame.click(frame.item({"player0"}, {0, 0, "Analog"}));
    card();
    EXPECT_EQ(m->settings.port_type[0], 1);
    launcher_model_set_player_source(m, 0, 0, 0, nullptr, nullptr);
    EXPECT_TRUE(shows(card(), "not assigned"));
}

// Conflicts are found by comparing label texts across both slots of one player's actions. An
// action is named once however many of its slots match, and its own other slot is left out.
TEST(PlayStationTables, TooltipNamesTheOtherActionsHoldingTheKey) {
    ModelFixture f("psx", false);
    LauncherModel* m = f.model;
    const char* hint = "Click to rebind (key or mouse button), right-click to clear";
    // Triangle shares X with both slots of Cross, yet its tooltip names Cross a single time.
    // Action 7 has no label, and its tooltip lists no conflict with the other empty ones.
    std::snprintf(m->key_labels[1][6], 32, "X");           // Cross
    std::snprintf(m->key_labels_alternate[1][4], 32, "X"); // Triangle's alternate
    std::snprintf(m->key_labels_alternate[1][6], 32, "X"); // Cross's own alternate: not another action
    std::snprintf(m->key_labels[1][5], 32, "Z");
    struct Case {
        int action, slot;
        std::string text;
    };
    const Case cases[] = {
        {6, 0, std::string("Primary bind: X\nAlso bound to: Triangle\n") + hint},
        {4, 1, std::string("Alternate bind: X\nAlso bound to: Cross\n") + hint},
        {5, 0, std::string("Primary bind: Z\n") + hint},
        {7, 1, std::string("Alternate bind: (unbound)\n") + hint},
    };
    for (const Case& c : cases) {
        char tip[400];
        psx_key_tooltip(m, 1, c.action, c.slot, tip, sizeof tip);
        EXPECT_EQ(tip, c.text);
    }
}

TEST(PlayStationTables, CaptureAndSaveTexts) {
    PageFrame frame;
    PageModel pm("psx", false);
    LauncherModel* m = pm.m;
    auto tables = [&] { return frame.run([&] { draw_binding_tables(m, pm.theme, 0); }); };
    std::string shown = tables();
    EXPECT_TRUE(shows(shown, "KEYBOARD BINDINGS - PLAYER 1")) << shown;
    EXPECT_TRUE(shows(shown, "yellow = bound more than once")) << shown;
    // Slot 1 makes the prompt speak of an alternate key; the capture is cancelled before Save
    // Profile is clicked.
    launcher_model_begin_key_capture_slot(m, 6, 1);
    shown = tables();
    EXPECT_TRUE(shows(shown, "[ press... ]")) << shown;
    EXPECT_TRUE(shows(shown, "Map an alternate key / mouse button to Cross (Esc cancels, Backspace unbinds)")) << shown;
    launcher_model_cancel_capture(m);
    frame.click(frame.item({"cfg_binds"}, {"Save Profile"}));
    // This frame handles the click, and the next one is checked for the message.
    tables();
    EXPECT_TRUE(shows(tables(), "Input Profile Saved!"));

    launcher_model_set_player_source(m, 0, 2, pm.pad.instance_id, "Pad One", pad_guid);
    shown = tables();
    EXPECT_TRUE(shows(shown, "GAMEPAD BINDINGS - PLAYER 1")) << shown;
    EXPECT_FALSE(shows(shown, "Input Profile Saved!")) << "the pad table keeps its own time";
    // With a controller as the source, action 0 is Up and the prompt asks for a button instead of
    // a key.
    launcher_model_begin_pad_capture(m, 0);
    shown = tables();
    EXPECT_TRUE(shows(shown, "[ press a button... ]")) << shown;
    EXPECT_TRUE(shows(shown, "Map an input to Up (Esc cancels, Backspace unbinds)")) << shown;
}

TEST(GenericTable, NesPlayerSeesKeyNamesOrPadCodesAndTheAutoMapStep) {
    PageFrame frame;
    ModelFixture f("nes", true);
    LauncherModel* m = f.model;
    LauncherTheme theme{};
    launcher_theme_for_platform(theme, "NES");
    // Keys are stored as scancodes under player and action: 82 is the Up arrow and 27 the X key. B
    // gets none, so that an unbound row shows as well.
    m->settings.key_binds[0][0] = 82;  // Up
    m->settings.key_binds[0][4] = 27;  // X
    m->settings.pad_binds[0][4] = 1;   // button 0
    auto tables = [&] { return frame.run([&] { draw_binding_tables(m, theme, 0); }); };
    std::string shown = tables();
    EXPECT_TRUE(shows(shown, "INPUT BINDINGS - PLAYER 1")) << shown;
    EXPECT_TRUE(shows(shown, "Up [ Up ]") && shows(shown, "A [ X ]") && shows(shown, "B [ (unbound) ]")) << shown;
    EXPECT_TRUE(shows(shown, "[ Auto Map All ] [ Reset to Defaults ]")) << shown;

    PuiGamepadInfo pad{4, "Pad One", "", 0, 0};
    pui_set_gamepads(&pad, 1);
    launcher_model_set_player_source(m, 0, 2, 4, "Pad One", pad_guid);
    char label[48];
    // The expected text comes from the label function itself, so the check is that the table shows
    // the pad's code, however that is spelled.
    pad_code_label(1, label, sizeof label);
    shown = tables();
    EXPECT_TRUE(shows(shown, std::string("A [ ") + label + " ]")) << shown;

    // Back to the keyboard, so that the auto-map run asks for keys.
    launcher_model_set_player_source(m, 0, 1, 0, nullptr, nullptr);
    pui_set_gamepads(nullptr, 0);
    frame.click(frame.item({"cfg_binds"}, {"Auto Map All"}));
    // Starts the run; its first step is visible in the frame after this one, and the row being
    // captured one frame later still.
    tables();
    shown = tables();
    EXPECT_TRUE(shows(shown, "Auto Map 1/8 - press Up")) << shown;
    EXPECT_TRUE(shows(shown, "[ Cancel Auto Map ]")) << shown;
    EXPECT_TRUE(shows(tables(), "Up [ [ press a key... ] ]")) << "the capture shows on the next frame";
    frame.click(frame.item({"cfg_binds"}, {"Cancel Auto Map"}));
    tables();
    shown = tables();
    EXPECT_FALSE(shows(shown, "Auto Map 1/8")) << shown;
    // Cancelling the run must also end the capture it started, or the next key pressed would still
    // be bound.
    EXPECT_FALSE(m->capture.capturing);
}

}  // namespace
