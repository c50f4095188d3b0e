// The session's slot and rewind commands on the headless machine: each
// answers with success or a sentence (a bad slot number, an empty or corrupt
// slot, no folder for saves, online play, no history), and a load or resume
// runs the state-load follow-up once; the state browser's keys reach the
// same commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "atomic_file_test_support.h"
#include "follow_up_counts.h"
#include "runtime/game_adapter.h"
#include "runtime_ui/states.h"
#include "session/session_states.h"
#include "state_test_support.h"

namespace {

using namespace follow_up_counts;

// Stands in for online play: the session asks the gate below before it touches a state, and tests
// flip this flag to close it.
bool online = false;
bool states_allowed() { return !online; }

// True if the text begins with the given words; an empty start matches any text.
bool starts_with(const char* text, const char* start) { return std::string(text).rfind(start, 0) == 0; }

// Drives the slot and rewind commands directly, without the browser. SetUp clears the session's
// slot and rewind data before it turns rewind on, and TearDown removes the gate and callbacks,
// which would otherwise stay installed for later tests.
class SessionSlotsAndRewind : public ::testing::Test {
protected:
    ScratchDir dir;

    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(power_on_frame_program());
        vek_reset();
        vek_use_hooks(&hooks);
        use_saves_folder(true);
        session_states_reset();
        states_configure_rewind(true, 8, 1);
        session_install_audio_clear(count_audio_clear);
        session_install_states_gate(states_allowed);
        online = false;
        effects = {};
    }
    void TearDown() override {
        session_states_reset();
        session_install_audio_clear(nullptr);
        session_install_states_gate(nullptr);
        session_state = SessionState{0, 1, 0, ""};
        vek_reset();
    }
    // Slot files are placed from the folder of the quick save path, so an empty path stands for
    // having no folder for saves.
    void use_saves_folder(bool on) {
        const std::string base = on ? dir.file("saves/Game.cycstate") : std::string();
        std::snprintf(session_state.quick_state_path, sizeof session_state.quick_state_path, "%s", base.c_str());
    }
    void run_frames(int count) {
        for (int i = 0; i < count; ++i) {
            cpu_run_frame();
            session_state.frame += 1;
        }
    }
    // Runs and captures the given number of frames, then zeroes the counts so that a following
    // command is measured alone.
    void capture_frames(int count) {
        for (int i = 0; i < count; ++i) {
            run_frames(1);
            ASSERT_TRUE(session_rewind_capture(session_state.frame).ok);
        }
        effects = {};
    }
    // Zero times means the command was refused or was a save; the frame counter is compared just
    // when a load or resume took place.
    void expect_follow_up(int times, const char* what) {
        EXPECT_EQ(effects.audio_cleared, times) << what << ": queued sound";
        EXPECT_EQ(effects.game_told, times) << what << ": game module";
        if (times) {
            EXPECT_EQ(session_state.frame, int64_t(machine_frame_number)) << what << ": frame counter";
        }
    }
};

TEST_F(SessionSlotsAndRewind, SlotSaveLoadAndList) {
    struct Case {
        const char* what;
        enum { save, load } command;
        int slot;
        bool folder, offline;
        bool ok;
        const char* message;  // its start
        int follow_ups;
    };
    // The rows build on each other: slot 0 is empty, then saved, then loaded. Slot numbers start
    // at 0 in the calls and at 1 in the messages, so 12 is reported as slot 13 and -1 as slot 0.
    const Case cases[] = {
        {"empty slot", Case::load, 0, true, true, false, "No readable state in this slot", 0},
        {"save", Case::save, 0, true, true, true, "", 0},
        {"load", Case::load, 0, true, true, true, "", 1},
        {"slot number too high", Case::save, 12, true, true, false, "There is no slot 13 (slots are 1 to 12)", 0},
        {"slot number below", Case::load, -1, true, true, false, "There is no slot 0 (slots are 1 to 12)", 0},
        {"no saves folder", Case::save, 1, false, true, false, "no folder for saves", 0},
        {"no saves folder", Case::load, 0, false, true, false, "no folder for saves", 0},
        {"online play", Case::save, 1, true, false, false, "Save states are unavailable during online play", 0},
        {"online play", Case::load, 0, true, false, false, "Save states are unavailable during online play", 0},
        {"another slot", Case::save, 11, true, true, true, "", 0},
    };
    for (const Case& c : cases) {
        online = false;
        // Captured while online is off, because a capture during online play is refused and drops
        // the history.
        capture_frames(2);
        use_saves_folder(c.folder);
        online = !c.offline;
        const SessionResult result = c.command == Case::save ? session_slot_save(c.slot) : session_slot_load(c.slot);
        EXPECT_EQ(result.ok, c.ok) << c.what;
        EXPECT_TRUE(starts_with(result.message, c.message)) << c.what << ": " << result.message;
        expect_follow_up(c.follow_ups, c.what);
        // Each row begins with two captured frames. A load that worked leaves none of them, while
        // a save or a refusal keeps both.
        EXPECT_EQ(states_rewind_count(), c.follow_ups ? 0u : 2u) << c.what << ": the history";
        // Drops the two frames so the next row counts from nothing again; the slot files on disk
        // stay.
        session_states_reset();
    }
    use_saves_folder(true);
    online = false;
    // Slots 0 and 11 were saved; the refused saves to slot 1 must have left no file, which gives 2
    // of 12.
    const SessionResult listed = session_slot_list();
    EXPECT_TRUE(listed.ok);
    EXPECT_STREQ(listed.message, "2 of 12 slots hold a state");
    EXPECT_TRUE(session_slot(0)->exists);
    EXPECT_FALSE(session_slot(1)->exists);
    EXPECT_TRUE(session_slot(11)->exists);
    // The valid numbers end at 11, and one past the end gives null instead of an entry.
    EXPECT_EQ(session_slot(12), nullptr);
}

// A slot file cut short or changed by hand is refused whole: the machine
// stays as it was and no follow-up runs.
TEST_F(SessionSlotsAndRewind, ACorruptSlotIsRefusedWithTheLoadersSentence) {
    ASSERT_TRUE(session_slot_save(0).ok);
    const std::vector<uint8_t> good = *read_file_bytes(states_slot_path(0));
    capture_frames(1);
    // The hash is taken after one more frame, so a partly loaded slot would show up as a changed
    // machine.
    const std::string before = hash_line(machine_frame_number);
    // The first cut drops the last 9 bytes, leaving nearly the whole file; the second leaves just
    // its first 8 bytes. The loader has to refuse both before it changes anything.
    for (const size_t cut : {size_t(9), good.size() - 8}) {
        const std::vector<uint8_t> bad(good.begin(), good.end() - std::ptrdiff_t(cut));
        std::FILE* f = std::fopen(states_slot_path(0).c_str(), "wb");
        std::fwrite(bad.data(), 1, bad.size(), f);
        std::fclose(f);
        const SessionResult loaded = session_slot_load(0);
        EXPECT_FALSE(loaded.ok) << cut;
        EXPECT_NE(loaded.message[0], '\0') << cut;
        EXPECT_EQ(hash_line(machine_frame_number), before) << cut;
        expect_follow_up(0, "corrupt slot");
        EXPECT_EQ(states_rewind_count(), 1u) << "the history stays";
    }
}

TEST_F(SessionSlotsAndRewind, RewindCaptureAndResume) {
    // With no history even position 0 is refused, and the follow-up must not run.
    const SessionResult none = session_rewind_resume(0);
    EXPECT_FALSE(none.ok);
    EXPECT_STREQ(none.message, "No rewind history yet");
    expect_follow_up(0, "no history");

    capture_frames(5);
    ASSERT_EQ(states_rewind_count(), 5u);
    // Position 0 is the oldest moment, so 1 is the second of the five.
    const int64_t second = states_rewind_frame(1);
    const SessionResult resumed = session_rewind_resume(1);
    EXPECT_TRUE(resumed.ok) << resumed.message;
    expect_follow_up(1, "resume");
    EXPECT_EQ(session_state.frame, second);
    // Resuming at position 1 keeps positions 0 and 1 and drops 2 to 4, so new play continues from
    // there.
    EXPECT_EQ(states_rewind_count(), 2u) << "the moments after it are dropped, the ones before kept";

    effects = {};
    // 99 is brought down to the newest position, now 1, so nothing lies after it and the count
    // stays at 2.
    EXPECT_TRUE(session_rewind_resume(99).ok) << "past the end: the newest";
    expect_follow_up(1, "resume the newest");
    EXPECT_EQ(states_rewind_count(), 2u);

    online = true;
    EXPECT_STREQ(session_rewind_resume(0).message, "Save states are unavailable during online play");
    // A capture during online play is refused and the history is gone afterwards, so nothing from
    // before can be resumed once play is offline again.
    const SessionResult refused = session_rewind_capture(session_state.frame + 1);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(states_rewind_count(), 0u) << "online play keeps no history";
    online = false;

    states_configure_rewind(false, 8, 1);
    const SessionResult off = session_rewind_capture(session_state.frame + 1);
    EXPECT_FALSE(off.ok);
    EXPECT_STREQ(off.message, "Rewind is disabled");
    // With rewind off no capture is due, however many frames have gone by.
    EXPECT_FALSE(session_rewind_due(session_state.frame + 100));
}

// The browser's keys call the same commands: a slot load and a rewind
// resume each run the follow-up once, the load emptying the history and
// the resume keeping it.
TEST_F(SessionSlotsAndRewind, TheBrowserReachesTheSameCommands) {
    WindowUiHost host = {};
    host.quick_state_path = session_state.quick_state_path;
    host.save_to_memory = state_save_memory;
    host.load_from_memory = session_load_state_memory;
    states_init(nullptr, host);
    // Saved before the frames are captured, so the slot holds an earlier moment than the one the
    // machine is at when it loads.
    states_save_slot();
    EXPECT_STREQ(states_status_text(), "State saved");
    capture_frames(3);
    states_load_slot();
    EXPECT_STREQ(states_status_text(), "State loaded");
    expect_follow_up(1, "browser slot load");
    EXPECT_EQ(states_rewind_count(), 0u);

    capture_frames(3);
    ASSERT_TRUE(states_open_panel(true));
    // The panel opens on the newest of the three moments. One step back selects position 1, so
    // resuming there drops one moment and leaves two.
    states_move_selection(-1);
    states_resume_rewind();
    EXPECT_STREQ(states_status_text(), "Resumed from rewind");
    expect_follow_up(1, "browser rewind resume");
    EXPECT_EQ(states_rewind_count(), 2u);
    // A resume that worked also closes the panel, so play goes on at once.
    EXPECT_EQ(states_panel_mode(), STATE_PANEL_CLOSED);
    states_shutdown();
}

}  // namespace
