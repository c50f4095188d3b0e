// The pages drawn on an ImGui context without a window: nothing crashes
// with every kind of model, and Auto Map walks the actions in order.
#include "launcher/bindings/binding_pages.h"
#include "launcher/bindings/binds_capture.h"
#include "launcher/bindings/binds_front.h"
#include "launcher/bindings/binds_theme.h"
#include "launcher/shell/gamepads.h"
#include "launcher/model/player_input.h"

#include "model_fixture.h"
#include "temp_files.h"

#include <SDL.h>
#include <imgui.h>
#include <unistd.h>

namespace {

// Runs ImGui with no window or renderer: frames are built and then discarded, so drawing code can
// run inside a plain unit test. Each test gets a fresh context and the NES theme.
class ImGuiFrames : public ::testing::Test {
protected:
    void SetUp() override {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280, 800);
        // A null name keeps ImGui from writing its layout file into the working directory.
        io.IniFilename = nullptr;
        unsigned char* pixels;
        int w, h;
        // Called for its side effect of building the font atlas, which a renderer backend would
        // normally do; NewFrame needs it. The pixels are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        launcher_theme_for_platform(theme, "NES");
    }
    void TearDown() override { ImGui::DestroyContext(); }

    // Runs draw inside one window of one complete ImGui frame. Tests call it repeatedly, because a
    // page may act on input only when it is next drawn.
    template <typename Draw>
    void frame(Draw draw) {
        // ImGui requires a positive time step, and there is no platform backend here to set one.
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        ImGui::SetNextWindowSize(ImVec2(1200, 760));
        ImGui::Begin("page");
        draw();
        ImGui::End();
        ImGui::Render();
    }

    void all_pages(LauncherModel* m) {
        frame([&] {
            draw_controller_section(m, theme);
            draw_controller_config_section(m, theme);
            draw_camera_bindings(m, theme);
            draw_hotkeys_section(m, theme);
            draw_assist_controls(m, theme);
            if (input_section_visible(m)) draw_input_section(m, theme);
        });
    }

    LauncherTheme theme{};
};

TEST_F(ImGuiFrames, EveryPageDrawsForEveryConsoleWithAndWithoutPads) {
    TempFolder tmp;
    static const char* const shortcut_names[8] = {"Rewind", "States", "Turbo", "Toggle",
                                                  "Save",   "Load",   "Shot",  "Menu"};
    // Both pads share a guid on purpose, as two pads of the same model do, so the pages must cope
    // with entries that differ only in id and name.
    PuiGamepadInfo pads[2] = {{4, "Pad One", "03000000aa", 0, 0}, {7, "Gamepad", "03000000aa", 1, 2.0f}};
    for (const char* console : {"nes", "psx", "gb", "n64", "snes"}) {
        for (int with_pads = 0; with_pads < 2; ++with_pads) {
            SCOPED_TRACE(std::string(console) + (with_pads ? " with pads" : ""));
            ModelFixture f(console, std::string(console) == "nes");
            LauncherModel* m = f.model;
            m->max_players = 4;
            m->assist_count = 8;
            m->assist_names = shortcut_names;
            m->zapper_present = 1;
            m->fast_forward_unit = 10;
            m->fast_forward_min = 10;
            m->fast_forward_max = 50;
            std::string config_path = tmp.path("config.ini"),
                        bindings_path = tmp.path(std::string(console) + ".binds");  // binds_load keeps the pointers
            binds_load(m, config_path.c_str(), bindings_path.c_str());
            pui_set_gamepads(with_pads ? pads : nullptr, with_pads ? 2 : 0);
            // Gives player 0 the first pad; the 4, the name and the guid repeat that pad's entry
            // above.
            if (with_pads) launcher_model_set_player_source(m, 0, 2, 4, "Pad One", "03000000aa");
            all_pages(m);
            launcher_model_begin_key_capture(m, 1);
            // Set by hand on top of the player capture, so the pages are also drawn while they
            // wait for a key. Both are undone before the next model.
            m->capture.hotkey_capture = 1;
            all_pages(m);
            launcher_model_cancel_capture(m);
            m->capture.hotkey_capture = 0;
        }
    }
    // The gamepad list is shared state, so it is emptied for the tests that follow.
    pui_set_gamepads(nullptr, 0);
}

// Each step takes two moves: drawing the tables starts a capture for the current action, then the
// key event stores its scancode and moves on. I, K and J fill actions 0, 1 and 2, and the fourth
// frame waits on action 3.
TEST_F(ImGuiFrames, AutoMapWalksTheActionsAndEscapeStopsIt) {
    ModelFixture f("nes", true);
    LauncherModel* m = f.model;
    auto_map_step = 0;
    auto_map_player = 0;
    const SDL_Scancode keys[8] = {SDL_SCANCODE_I, SDL_SCANCODE_K, SDL_SCANCODE_J,      SDL_SCANCODE_L,
                                  SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_RETURN, SDL_SCANCODE_TAB};
    for (int step = 0; step < 3; ++step) {
        frame([&] { draw_binding_tables(m, theme, 0); });
        ASSERT_TRUE(m->capture.capturing);
        EXPECT_EQ(m->capture.target, step);
        EXPECT_EQ(controller_config_capture_index, step);
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = keys[step];
        e.key.keysym.sym = SDL_SCANCODE_TO_KEYCODE(keys[step]);
        EXPECT_EQ(binds_handle_capture_event(m, &e), 1);
        EXPECT_EQ(m->settings.key_binds[0][step], keys[step]);
    }
    frame([&] { draw_binding_tables(m, theme, 0); });
    EXPECT_EQ(m->capture.target, 3);
    // A click during the capture reaches the page ("Cancel Auto Map").
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = 1;
    // A result of 0 means the event was not consumed, so the caller still passes it on to ImGui; 1
    // means the capture took it.
    EXPECT_EQ(binds_handle_capture_event(m, &click), 0);
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    escape.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_EQ(binds_handle_capture_event(m, &escape), 1);
    EXPECT_EQ(auto_map_step, -1);
    // Escape ends the walk at once, but the page's own capture state is checked only after one
    // more draw.
    frame([&] { draw_binding_tables(m, theme, 0); });
    EXPECT_FALSE(m->capture.capturing);
    EXPECT_EQ(controller_config_capture_index, -1);
    // The cancelled action keeps its empty binding; Escape is not stored as a key.
    EXPECT_EQ(m->settings.key_binds[0][3], 0);
}

}  // namespace
