/*
 * Builds launcher models from small hand-made descriptors, settings and files, and checks what
 * initialisation leaves in them. In most tests a sandbox comes first, because initialisation looks
 * for cfg files in the working and executable folders and a stray one would change the selection.
 * The descriptor is then filled in, passed through the init helper, and the finished model
 * compared with expected values. Several tests alter the same descriptor or the same files and
 * initialise again, so their later steps depend on the earlier ones.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "launcher/model/content_verification.h"
#include "launcher/model/launcher_model.h"
#include "launcher_test_support.h"

namespace {

// The model is large: tests keep it on the heap.
std::unique_ptr<LauncherModel> init(const LaunchDescriptor* descriptor, const LauncherSettings* settings = nullptr,
                                    const char* path = nullptr) {
    // Callers hold the returned pointer for as long as they read strings out of the model. A null
    // settings, descriptor or path is passed straight on, and means that the launcher was given
    // none.
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), settings, descriptor, path);
    return model;
}

// Starts from a zeroed descriptor, so every field not set here reads as not supplied by the host.
// Tests that need one odd value change only that field and keep a valid NES game around it.
LaunchDescriptor nes_descriptor() {
    LaunchDescriptor d = {};
    d.title = "Icebrand";
    d.system_name = "NINTENDO ENTERTAINMENT SYSTEM";
    d.content_noun = "ROM";
    d.max_players = 2;
    return d;
}

// Copies the text into a std::string before the local buffer goes, so the result can outlive both
// the buffer and the model.
std::string status_line(const LauncherModel& model) {
    char text[128];
    verify_format_status_line(&model, text, sizeof text);
    return text;
}

}  // namespace

TEST(LauncherModelInit, WithoutDescriptorUsesTheBuiltInDefaults) {
    LauncherSandbox sandbox;
    const auto model = init(nullptr);
    EXPECT_STREQ(model->title, "Unknown Game");
    EXPECT_STREQ(model->content_noun, "ROM");
    EXPECT_EQ(model->max_players, 2);
    // -1 means none for slots, selections and progress, since 0 is a valid index or percentage.
    EXPECT_EQ(model->chord_slot, -1);
    EXPECT_STREQ(model->profile->id, "snes");
    EXPECT_EQ(model->settings.rewind_buffer, 50);
    EXPECT_EQ(model->settings.rewind_interval, 15);
    EXPECT_EQ(model->current_disc_slot, -1);
    EXPECT_EQ(model->job_progress, -1);
    EXPECT_EQ(model->setup_step, 1);
    EXPECT_FALSE(model->verdict.selected);
    EXPECT_EQ(status_line(*model), "No ROM loaded");
    EXPECT_STREQ(model->host_port_text, "7777");
    EXPECT_STREQ(model->endpoint_status, "Detecting...");
    EXPECT_EQ(model->selected_lobby, -1);
}

TEST(LauncherModelInit, PlayersAreClampedThenCappedByTheProfile) {
    LauncherSandbox sandbox;
    // Zero asks for the default of 2, while other values are first brought into 1..8 and then cut
    // to what the profile allows. So 12 gives 8 on the SNES, 8 gives 4 on the NES, and -3 gives 1.
    // The netplay limit follows the player count but does not drop below 2, as the -3 and GAME BOY
    // rows show.
    const struct {
        const char* system;
        int asked;
        int players;
        int netplay_limit;
    } cases[] = {{"SUPER NINTENDO", 0, 2, 2},
                 {"SUPER NINTENDO", 12, 8, 8},
                 {"SUPER NINTENDO", -3, 1, 2},
                 {"NINTENDO ENTERTAINMENT SYSTEM", 8, 4, 4},
                 {"GAME BOY", 8, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.system) + " " + std::to_string(c.asked));
        LaunchDescriptor d = {};
        d.system_name = c.system;
        d.max_players = c.asked;
        const auto model = init(&d);
        EXPECT_EQ(model->max_players, c.players);
        EXPECT_EQ(model->netplay_player_limit, c.netplay_limit);
    }
}

TEST(LauncherModelInit, SystemNamesChooseProfiles) {
    LauncherSandbox sandbox;
    // Names match whatever their case, and an empty or null name falls back to snes. A BIOS
    // request turns that fallback, and even an explicit SNES name, into psx, so the flag has to be
    // weighed together with the name.
    const struct {
        const char* system;
        bool disc_offer;
        const char* profile;
    } cases[] = {
        {"famicom disk system", false, "nes"},
        {"NINTENDO ENTERTAINMENT SYSTEM", false, "nes"},
        {"Genesis", false, "genesis"},
        {"PlayStation", false, "psx"},
        {"SUPER NINTENDO ENTERTAINMENT SYSTEM", false, "snes"},
        {"SUPER NINTENDO ENTERTAINMENT SYSTEM", true, "psx"},
        {"", false, "snes"},
        {nullptr, true, "psx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system ? c.system : "(null)");
        LaunchDescriptor d = {};
        d.system_name = c.system;
        d.needs_bios = c.disc_offer;
        EXPECT_STREQ(init(&d)->profile->id, c.profile);
    }
}

TEST(LauncherModelInit, DescriptorListsAndSlotsAreNormalised) {
    LauncherSandbox sandbox;
    LaunchDescriptor d = nes_descriptor();
    // A count is worth nothing without its array: 3 dumps with a null list must become 0, or later
    // loops would read through a null pointer. The same goes for the filters, which need both
    // names and values.
    d.known_dump_count = 3;      // with no list
    d.texture_filter_count = 4;  // names without values
    static const char* const names[] = {"A", "B", "C", "D"};
    d.texture_filter_names = names;
    d.assist_count = 2;
    // The descriptor counts chord slots from 1 and the model from 0. With two assists, 3 is out of
    // range and becomes -1, while 2, tried at the end, becomes index 1.
    d.chord_slot = 3;  // beyond the assist bindings
    // The expected count is 2: the list ends at the third slot, whose path is empty, and the
    // usable fourth and fifth slots do not count either.
    static const DiscSlotInfo slots[] = {
        {1, nullptr, "a.cue"}, {2, nullptr, "b.cue"}, {3, nullptr, ""}, {4, nullptr, "d.cue"}, {5, nullptr, "e.cue"}};
    d.disc_slots = slots;
    d.disc_slot_count = 5;
    // A range of 0..1 is raised to 2..2, so a minimum and a maximum that are both too low still
    // form a valid range. The unit of 5000 is out of bounds and falls back to 1.
    d.fast_forward_min = 0;
    d.fast_forward_max = 1;
    d.fast_forward_unit = 5000;
    const auto model = init(&d);
    EXPECT_EQ(model->known_dump_count, 0);
    EXPECT_EQ(model->known_dumps, nullptr);
    EXPECT_EQ(model->texture_filter_count, 0);
    EXPECT_EQ(model->chord_slot, -1);
    EXPECT_EQ(model->disc_slot_count, 2);
    EXPECT_EQ(model->fast_forward_min, 2);
    EXPECT_EQ(model->fast_forward_max, 2);
    EXPECT_EQ(model->fast_forward_unit, 1);
    d.chord_slot = 2;
    EXPECT_EQ(init(&d)->chord_slot, 1);
}

// Fault mended: config.ini allows depths 4..240 and intervals 1..60 and is
// rewritten after every launcher run, so init must not snap them to the
// cycler's lists.
TEST(LauncherModelInit, SettingsNormalisationKeepsRewindValuesConfigAllows) {
    LauncherSandbox sandbox;
    LaunchDescriptor d = nes_descriptor();
    // The three offers are switched on so that the bad values below are judged on their own merits
    // and not dropped because the host lacks the feature.
    d.presentation_target_offered = 1;
    d.mouse_supported = 1;
    d.vsync_offered = 1;
    // Only the zero and negative pairs are replaced by the defaults 50 and 15. The pair 75 and 30
    // and the pair 100 and 12 pass unchanged, and 240 and 60 show that the upper limits are
    // inclusive.
    const struct {
        int buffer, interval, expected_buffer, expected_interval;
    } cases[] = {{75, 30, 75, 30}, {100, 12, 100, 12}, {0, 0, 50, 15}, {240, 60, 240, 60}, {-5, -1, 50, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buffer);
        LauncherSettings s = {};
        s.rewind_buffer = c.buffer;
        s.rewind_interval = c.interval;
        // Each of these is out of range on purpose: the target 100 becomes 0, vsync mode 7 becomes
        // 1, and sensitivity 0 is raised to 0.06. The one-letter digest is not a full SHA-1 and is
        // cleared.
        s.presentation_target = 100;
        s.vsync_mode = 7;
        s.mouse_sensitivity = 0;
        s.patched_sha1[0] = 'x';
        const auto model = init(&d, &s);
        EXPECT_EQ(model->settings.rewind_buffer, c.expected_buffer);
        EXPECT_EQ(model->settings.rewind_interval, c.expected_interval);
        EXPECT_EQ(model->settings.presentation_target, 0);
        EXPECT_EQ(model->settings.vsync_mode, 1);
        EXPECT_EQ(model->settings.player_source[0], 1);
        EXPECT_EQ(model->settings.keyboard_mouse, 1);
        EXPECT_FLOAT_EQ(model->settings.mouse_sensitivity, 0.06f);
        EXPECT_EQ(model->settings.mouse_button[2], -1);
        EXPECT_STREQ(model->settings.patched_sha1, "");
    }
}

TEST(LauncherModelInit, GameFileComesFromTheArgumentOrTheCfgFiles) {
    LauncherSandbox sandbox;
    const std::string rom = sandbox.file("game.nes");
    const std::string other = sandbox.file("other.nes");
    // Both files are readable, so the checks below turn on which path is chosen and not on whether
    // a file can be opened.
    write_bytes(rom, pattern_bytes(100));
    write_bytes(other, pattern_bytes(100, 3));
    LaunchDescriptor d = nes_descriptor();

    // No argument and no cfg file: nothing selected.
    EXPECT_FALSE(init(&d)->verdict.selected);
    // An argument that does not exist is still selected and unreadable.
    auto missing = init(&d, nullptr, sandbox.file("gone.nes").c_str());
    EXPECT_TRUE(missing->verdict.selected);
    EXPECT_EQ(missing->verdict.code, verdict_unreadable);
    EXPECT_STREQ(missing->verdict.size_text, "--");
    // rom.cfg (CR LF line end) restores the selection.
    write_text(sandbox.file("rom.cfg"), rom + "\r\n");
    // The carriage return must be stripped as well as the line feed, or the path would name a file
    // that does not exist.
    EXPECT_EQ(std::string(init(&d)->verdict.path), rom);
    // A readable argument wins over the cfg file.
    EXPECT_EQ(std::string(init(&d, nullptr, other.c_str())->verdict.path), other);
    // The host's own cfg name is read first.
    write_text(sandbox.file("host.cfg"), other + "\n");
    // At this point rom.cfg still names the first game, so getting the other one proves that the
    // host's file comes earlier in the search. The relative name resolves inside the sandbox.
    d.rom_cfg_path = "host.cfg";
    EXPECT_EQ(std::string(init(&d)->verdict.path), other);
    // A stale line is passed over for disc.cfg.
    write_text(sandbox.file("host.cfg"), sandbox.file("stale.nes") + "\n");
    // Both earlier files now name a missing game, which forces the search on to disc.cfg. That
    // file has two good lines, and the first is taken.
    write_text(sandbox.file("rom.cfg"), sandbox.file("stale.nes") + "\n");
    write_text(sandbox.file("disc.cfg"), rom + "\n" + other + "\n");
    EXPECT_EQ(std::string(init(&d)->verdict.path), rom);
}

TEST(LauncherModelInit, DefaultKeyLabelsFollowTheProfileButtons) {
    LauncherSandbox sandbox;
    LaunchDescriptor d = nes_descriptor();
    const auto model = init(&d);
    const char* expected[8] = {"Up", "Down", "Left", "Right", "X", "Z", "S", "A"};
    for (int b = 0; b < 8; ++b) {
        EXPECT_STREQ(model->key_labels[0][b], expected[b]);
        EXPECT_STREQ(model->key_labels[1][b], "(unbound)");
        EXPECT_STREQ(model->pad_labels[0][b], "(unbound)");
    }
    // The NES profile has eight buttons, 0 to 7. Past them the label is empty, whereas a real
    // button without a key reads "(unbound)", as PlayStation button 12 does below.
    EXPECT_STREQ(model->key_labels[0][8], "");
    d.system_name = "PLAYSTATION";
    const auto psx = init(&d);
    EXPECT_STREQ(psx->key_labels[0][11], "RShift");
    EXPECT_STREQ(psx->key_labels[0][12], "(unbound)");
}

TEST(LauncherModelInit, AssistDefaultsFillUnboundCodes) {
    LauncherSandbox sandbox;
    static const int32_t keys[8] = {10, 11, 12, 13, 14, 15, 16, 17};
    static const int32_t pads[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    LaunchDescriptor d = nes_descriptor();
    d.assist_count = 3;
    d.assist_default_keys = keys;
    d.assist_default_pads = pads;
    LauncherSettings s = {};
    // A nonzero code counts as the player's own choice, so 99 survives while the zero codes beside
    // it take the host's defaults, such as 10 for the first.
    s.assist_key_binds[1] = 99;
    const auto model = init(&d, &s);
    EXPECT_EQ(model->settings.assist_key_binds[0], 10);
    EXPECT_EQ(model->settings.assist_key_binds[1], 99);
    EXPECT_EQ(model->settings.assist_key_binds[3], 0);  // beyond the host's count
    EXPECT_EQ(model->settings.assist_pad_binds[2], 3);
}

TEST(LauncherModelInit, PagesAndNetplayMode) {
    LauncherSandbox sandbox;
    // A lambda without captures is needed for the plain function pointer below, so the counters
    // must be static. They are cleared by hand because static values last when the test is
    // repeated in one process.
    static int changes[2];
    changes[0] = changes[1] = 0;
    NetplayServiceTable service = {};
    LaunchDescriptor d = nes_descriptor();
    d.netplay_enabled = 1;
    d.netplay_service = &service;
    d.netplay_mode_changed = [](int entered) { ++changes[entered]; };
    auto model = init(&d);
    // Page 10 does not exist and the request is ignored, not clamped, so the model stays on page
    // 0.
    launcher_model_set_page(model.get(), 10);
    EXPECT_EQ(model->page, 0);
    launcher_model_set_page(model.get(), 7);
    // Moving from page 7 to page 3 stays within netplay, so the host hears of one entry and not
    // two.
    launcher_model_set_page(model.get(), 3);
    EXPECT_EQ(changes[1], 1);
    model->netplay_launch_pending = 1;
    // A launch still pending must not survive the move to page 1, or it could fire after the
    // player has left the netplay pages.
    launcher_model_set_page(model.get(), 1);
    EXPECT_EQ(model->netplay_launch_pending, 0);
    launcher_model_set_page(model.get(), 0);
    EXPECT_EQ(changes[0], 1);
    EXPECT_EQ(model->netplay_mode_active, 0);
    // Unlike a page number, a player index is clamped: 12 opens the page for the last player,
    // index 7.
    launcher_model_open_controller_page(model.get(), 12);
    EXPECT_EQ(model->page, 2);
    EXPECT_EQ(model->selected_player, 7);
}

// Each launcher run starts its netplay pages afresh: the match settings'
// defaults, no dialog open, and nothing carried over from another run's model.
TEST(LauncherModelInit, EachRunHasItsOwnNetplayPageState) {
    LaunchDescriptor d = nes_descriptor();
    // The first model stays alive while the second is initialised, so state shared between them
    // would show up in either direction. The last check covers the way back: the first model keeps
    // its delay of 9.
    auto first = init(&d);
    first->netplay_page.input_delay = 9;
    first->netplay_page.host_dialog_open = 1;
    std::snprintf(first->netplay_page.status, sizeof first->netplay_page.status, "Could not join lobby.");
    auto second = init(&d);
    EXPECT_EQ(second->netplay_page.input_delay, 4);
    EXPECT_EQ(second->netplay_page.input_prediction, 8);
    EXPECT_EQ(second->netplay_page.rollback_enabled, 1);
    EXPECT_EQ(second->netplay_page.mode, netplay_mode_none);
    EXPECT_EQ(second->netplay_page.host_dialog_open, 0);
    EXPECT_STREQ(second->netplay_page.status, "");
    EXPECT_EQ(first->netplay_page.input_delay, 9);
}
