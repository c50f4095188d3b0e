// Every way of loading a state runs the session's one follow-up: the quick
// load the menu asks for, the QA server's load_state, a slot of the state
// browser (F7/F8) and the headless --load-state each empty the rewind
// history, drop the queued sound and tell the game module, once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "atomic_file_test_support.h"
#include "follow_up_counts.h"
#include "entry/session_start.h"
#include "qa/tcp_commands.h"
#include "runtime/cyc_state.h"
#include "runtime/game_adapter.h"
#include "runtime_ui/states.h"
#include "session/session_states.h"
#include "session/session.h"
#include "state_test_support.h"
#include "window/quick_state.h"

namespace {

using namespace follow_up_counts;

// Sets up the routes a state can be loaded by, with counting hooks for the sound and the game
// module. The state file is saved right after power-on, so a later load always goes back to an
// earlier frame than the one the test has reached.
class SessionStateLoad : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string quick_path;

    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(power_on_frame_program());
        // Clears earlier hooks before the counting ones go in, so that a load is not reported to
        // leftovers from another test.
        vek_reset();
        vek_use_hooks(&hooks);
        quick_path = dir.file("Game.cycstate");
        std::snprintf(session_state.quick_state_path, sizeof session_state.quick_state_path, "%s",
                      quick_path.c_str());
        WindowUiHost host = {};
        host.quick_state_path = session_state.quick_state_path;
        host.frame = window_host_frame;
        host.save_to_memory = state_save_memory;
        // The browser gets the session's loader here, not the bare machine one, so loads through
        // it pass through the follow-up.
        host.load_from_memory = session_load_state_memory;
        states_init(nullptr, host);
        states_configure_rewind(true, 8, 1);
        session_install_audio_clear(count_audio_clear);
        char error[256] = "";
        ASSERT_TRUE(state_save_file(quick_path.c_str(), error, sizeof error)) << error;
    }
    void TearDown() override {
        states_shutdown();
        session_install_audio_clear(nullptr);
        // The session state is global and holds the quick save path of this scratch folder, so it
        // is reset for the next test.
        session_state = SessionState{0, 1, 0, ""};
        vek_reset();
    }

    // Some frames of rewind history, and the counts back to zero.
    void play_a_little() {
        for (int i = 0; i < 3; ++i) {
            cpu_run_frame();
            session_state.frame += 1;
            states_capture_rewind(session_state.frame);
        }
        // An empty history here would make the later check for an emptied history prove nothing.
        ASSERT_GT(states_rewind_count(), 0u);
        effects = {};
    }
    void expect_one_follow_up(const char* route) {
        EXPECT_EQ(states_rewind_count(), 0u) << route << ": rewind history";
        EXPECT_EQ(effects.audio_cleared, 1) << route << ": queued sound";
        EXPECT_EQ(effects.game_told, 1) << route << ": game module";
        // Playing moved the counter three frames on, so it can match the machine again only if the
        // load set it back.
        EXPECT_EQ(session_state.frame, machine_frame_number) << route << ": frame counter";
    }
};

TEST_F(SessionStateLoad, EveryRouteRunsTheSameFollowUp) {
    play_a_little();
    EXPECT_TRUE(window_quick_load());  // the menu's Load state (the host's load_state)
    expect_one_follow_up("menu");

    // The route before has just emptied the history, so it is filled again and the counts zeroed
    // for this one.
    play_a_little();
    const std::string request = "{\"cmd\":\"load_state\",\"path\":\"" + quick_path + "\"}";
    tcp_load_state(1, request.c_str());
    expect_one_follow_up("QA load_state");

    // The slot is saved before playing, so loading it really moves the machine back.
    states_save_slot();
    play_a_little();
    states_load_slot();
    expect_one_follow_up("state browser slot");
}

TEST_F(SessionStateLoad, HeadlessLoadStateRunsTheSameFollowUp) {
    play_a_little();
    const std::string rom = dir.file("state_frames.nes");
    const std::vector<uint8_t> image = read_test_program("state_frames.nes");
    // The headless start opens its program by path, so the image is written out as a real file
    // first.
    FILE* file = std::fopen(rom.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(image.data(), 1, image.size(), file);
    std::fclose(file);
    RuntimeSession run = {};
    run.options.headless = true;
    run.options.rom_path = rom.c_str();
    run.options.frames = 1;
    run.options.load_state = quick_path.c_str();
    ASSERT_EQ(session_load_and_start(run), run_on);
    // Zeroed after the start, so that just the follow-up run by the headless loop is counted.
    effects = {};
    EXPECT_EQ(headless_run(run), 0);
    EXPECT_EQ(states_rewind_count(), 0u);
    EXPECT_EQ(effects.audio_cleared, 1);
    EXPECT_EQ(effects.game_told, 1);
}

TEST_F(SessionStateLoad, ARefusedLoadRunsNoFollowUp) {
    play_a_little();
    // The path names no file, so the load fails and must leave history, sound and game module
    // alone.
    const SessionResult loaded = session_load_state_file(dir.file("missing.cycstate").c_str());
    EXPECT_FALSE(loaded.ok);
    EXPECT_NE(loaded.message[0], '\0');
    EXPECT_GT(states_rewind_count(), 0u);
    EXPECT_EQ(effects.audio_cleared, 0);
    EXPECT_EQ(effects.game_told, 0);
}

TEST_F(SessionStateLoad, ARewindResumeKeepsTheHistory) {
    play_a_little();
    const size_t before = states_rewind_count();
    uint8_t* data = nullptr;
    size_t size = 0;
    char error[256] = "";
    ASSERT_TRUE(state_save_memory(&data, &size, error, sizeof error)) << error;
    // The memory loader is the one a rewind resume uses. It clears the sound and tells the game
    // module, but must not empty the history, because the player may want to step back further.
    EXPECT_TRUE(session_load_state_memory(data, size, error, sizeof error)) << error;
    // The save allocated this buffer and the caller has to free it.
    std::free(data);
    EXPECT_EQ(states_rewind_count(), before);
    EXPECT_EQ(effects.audio_cleared, 1);
    EXPECT_EQ(effects.game_told, 1);
}

}  // namespace
