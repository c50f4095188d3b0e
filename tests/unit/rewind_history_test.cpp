// The snapshot store's table rules, the packed full-size pictures, and the
// rewind history: capacity and interval limits, capture timing, eviction by
// count and by bytes, a frame number that goes backwards, and resuming.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "session/picture_pack.h"
#include "session/snapshot_store.h"
#include "runtime_ui/states.h"

namespace {

// The buffer comes from malloc and the tests never free it themselves: it passes to the snapshot
// store, or through save_frame to the code that asked for an image.
uint8_t* bytes_of(size_t size, uint8_t fill) {
    auto* data = static_cast<uint8_t*>(std::malloc(size));
    std::memset(data, fill, size);
    return data;
}

TEST(SnapshotStore, PutReplacesEvictsTheLowestKeyAndRemovesNewer) {
    // The requested capacity is a wish: 0 is turned into 40 and 1000 is cut to 512, so a caller
    // has to read the real figure back.
    SnapshotStore* store = snapshot_store_create(0);
    EXPECT_EQ(snapshot_store_capacity(store), 40u);
    snapshot_store_free(store);
    store = snapshot_store_create(1000);
    EXPECT_EQ(snapshot_store_capacity(store), 512u);
    snapshot_store_free(store);

    store = snapshot_store_create(3);
    // An empty store answers 0 for both ends, so a key of 0 does not by itself tell an empty store
    // from one that holds key 0.
    EXPECT_EQ(snapshot_store_oldest_key(store), 0u);
    EXPECT_EQ(snapshot_store_newest_key(store), 0u);
    EXPECT_FALSE(snapshot_store_put(store, 1, nullptr, 4));
    ASSERT_TRUE(snapshot_store_put(store, 20, bytes_of(4, 1), 4));
    ASSERT_TRUE(snapshot_store_put(store, 10, bytes_of(4, 2), 4));
    ASSERT_TRUE(snapshot_store_put(store, 20, bytes_of(8, 3), 8));  // same key: replaced
    EXPECT_EQ(snapshot_store_count(store), 2u);
    size_t size = 0;
    EXPECT_EQ(snapshot_store_get(store, 20, &size)[0], 3);
    EXPECT_EQ(size, 8u);
    // Key 10 is written again after key 20, so write order and key order disagree. When key 40
    // arrives at the full table, 10 still leaves, which shows that eviction goes by the lowest key
    // and not by the oldest write.
    ASSERT_TRUE(snapshot_store_put(store, 10, bytes_of(4, 4), 4));
    ASSERT_TRUE(snapshot_store_put(store, 30, bytes_of(4, 5), 4));
    ASSERT_TRUE(snapshot_store_put(store, 40, bytes_of(4, 6), 4));  // full: key 10 gives way
    // The size still holds 8 from the earlier lookup, so this also proves that a miss resets it to
    // 0.
    EXPECT_EQ(snapshot_store_get(store, 10, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(snapshot_store_oldest_key(store), 20u);
    EXPECT_EQ(snapshot_store_newest_key(store), 40u);
    // The bound itself is kept: with keys 20, 30 and 40 stored, 30 and 40 go and 20 stays.
    EXPECT_EQ(snapshot_store_remove_newer(store, 20), 2u);
    EXPECT_EQ(snapshot_store_count(store), 1u);
    snapshot_store_free(store);

    // Two entries share the lowest key: the later one in the table gives way.
    store = snapshot_store_create(3);
    snapshot_store_put(store, 5, bytes_of(4, 1), 4);
    snapshot_store_put(store, 6, bytes_of(4, 2), 4);
    snapshot_store_put(store, 7, bytes_of(4, 3), 4);
    // Storing a key twice replaces the entry, so a duplicate has to be written straight into the
    // table. The keys are then 5, 6, 5, and key 9 must take index 2 while index 0 keeps its 5.
    store->entries[2].key = 5;
    snapshot_store_put(store, 9, bytes_of(4, 9), 4);
    EXPECT_EQ(store->entries[0].key, 5u);
    EXPECT_EQ(store->entries[2].key, 9u);
    snapshot_store_free(store);
}

// A picture of width x height whose pixel i is pixel(i).
template <typename Pixel>
std::vector<uint32_t> picture_of(int width, int height, Pixel pixel) {
    std::vector<uint32_t> out(size_t(width) * size_t(height));
    for (size_t i = 0; i < out.size(); ++i) out[i] = pixel(i);
    return out;
}

// No two neighbours alike: packing cannot shrink it.
std::vector<uint32_t> noise(int width, int height) {
    // Neighbouring products differ by 2654435761 modulo 2^32. Setting the lowest bit shifts that
    // gap by at most 1, so two neighbours can never become equal.
    return picture_of(width, height, [](size_t i) { return uint32_t(i * 2654435761u) | 1u; });
}

TEST(PicturePack, PicturesComeBackAsTheyWereAndFlatAreasShrink) {
    struct Case {
        const char* what;
        int width, height;
        std::vector<uint32_t> pixels;
        size_t words;  // packed
    };
    // A repeat costs two words (count and pixel), a literal stretch one word plus its pixels. One
    // colour is a single repeat across all rows, hence 2. In 7 3 3 3 9 the single 7 takes 2 words,
    // the run of threes 2 and the single 9 another 2, hence 6. The stripes make 16 runs of 8
    // pixels, hence 32. A run of two is not worth splitting a literal stretch for, so 1 1 2 2
    // takes 1 + 4 words.
    const Case cases[] = {
        {"one colour", 256, 240, picture_of(256, 240, [](size_t) { return 0xFF0000FFu; }), 2},
        {"no two neighbours alike", 256, 240, noise(256, 240), 256 * 240 + 1},
        {"pairs stay in the literal stretch", 4, 1, {1, 1, 2, 2}, 5},
        {"a run between two single pixels", 5, 1, {7, 3, 3, 3, 9}, 6},
        {"one pixel", 1, 1, {5}, 2},
        {"rows of stripes 8 wide", 64, 2, picture_of(64, 2, [](size_t i) { return uint32_t(i / 8 % 2); }), 32},
    };
    for (const Case& c : cases) {
        PackedPicture packed;
        ASSERT_TRUE(picture_pack(c.pixels.data(), c.width, c.height, packed)) << c.what;
        EXPECT_EQ(packed.words.size(), c.words) << c.what;
        // The three old values must vanish: unpacking replaces the contents of the vector and does
        // not append to them.
        std::vector<uint32_t> back = {1, 2, 3};
        ASSERT_TRUE(picture_unpack(packed, back)) << c.what;
        EXPECT_EQ(back, c.pixels) << c.what;
    }
    PackedPicture none;
    // Words are put in beforehand so that the refusal can be seen to clear them.
    none.words = {1, 2};
    EXPECT_FALSE(picture_pack(nullptr, 4, 4, none));
    EXPECT_TRUE(none.words.empty());
    EXPECT_EQ(none.width, 0);
}

TEST(PicturePack, WordsThatDoNotMakeThePictureAreRefused) {
    // The top bit of a count word marks a repeat, followed by one pixel; without it, that many
    // literal pixels follow. The picture below is 2 x 2, so a valid stream yields exactly 4 pixels
    // and uses up its words, as 0x80000004, 9 would. The stream with the leading 0 also adds up to
    // 4 pixels, but an empty stretch is refused in its own right.
    const std::vector<uint32_t> streams[] = {
        {},                               // nothing
        {0x80000004u},                    // a repeat without its pixel
        {3, 1, 2},                        // a literal stretch cut short
        {0x80000003u, 9},                 // one pixel too few
        {0x80000005u, 9},                 // one pixel too many
        {0x80000004u, 9, 1},              // a word left over
        {0, 0x80000004u, 9},              // an empty stretch
        {0xFFFFFFFFu, 9},                 // a count far beyond the picture
    };
    for (const std::vector<uint32_t>& words : streams) {
        PackedPicture packed;
        packed.width = 2;
        packed.height = 2;
        packed.words = words;
        // The leftover pixel shows that a refusal empties the output, so a caller cannot mistake
        // old or half-decoded pixels for a picture.
        std::vector<uint32_t> out = {1};
        EXPECT_FALSE(picture_unpack(packed, out)) << words.size();
        EXPECT_TRUE(out.empty());
    }
    PackedPicture empty;
    std::vector<uint32_t> out;
    EXPECT_FALSE(picture_unpack(empty, out));
}

// A machine whose image is its frame number, padded to image_size bytes.
struct FakeMachine {
    int64_t frame = 0;
    // This must stay at least 8, because save_frame copies the 64-bit frame number into the start
    // of the image.
    size_t image_size = 64;
    // No test uses frame -1, so this value means that load_frame has not run since SetUp.
    int64_t loaded_frame = -1;
};
// The machine is a global because the image callbacks receive no user pointer through which they
// could find it.
FakeMachine machine;

// The image is a fresh malloc buffer that is left to the caller. Its first 8 bytes hold the frame
// number and the rest is zero, so image_size alone sets how much of the byte budget a capture
// uses.
bool save_frame(uint8_t** data, size_t* size, char*, size_t) {
    *data = bytes_of(machine.image_size, 0);
    std::memcpy(*data, &machine.frame, sizeof machine.frame);
    *size = machine.image_size;
    return true;
}
// Loading records which frame came back but leaves machine.frame alone, so a test that goes on
// after a resume has to set the frame itself.
bool load_frame(const uint8_t* data, size_t, char*, size_t) {
    std::memcpy(&machine.loaded_frame, data, sizeof machine.loaded_frame);
    return true;
}
int64_t host_frame() { return machine.frame; }

const SessionStateImages frame_images = {save_frame, load_frame};

class RewindHistory : public ::testing::Test {
protected:
    // The same pair of callbacks is installed twice, as the session's image functions and in the
    // window host. The machine is reset first so that no frame or image size carries over from the
    // test before.
    void SetUp() override {
        machine = {};
        session_install_state_images(&frame_images);
        WindowUiHost host = {};
        host.save_to_memory = save_frame;
        host.load_from_memory = load_frame;
        host.frame = host_frame;
        host.quick_state_path = "/nonexistent/Game.cycstate";
        // The tests build on these figures: a moment every 4 frames and room for 100. run_to(36),
        // for instance, leaves frames 0, 4, 8 and so on to 36, which is ten entries.
        states_configure_rewind(true, 100, 4);
        states_init(nullptr, host);
    }
    // The states are shut down while the image functions are still in place, and those are removed
    // afterwards.
    void TearDown() override {
        states_shutdown();
        session_install_state_images(nullptr);
    }
    // Each frame is offered, and the capture call itself decides whether the interval has passed.
    // The loop starts at the current frame and ends one beyond the last, so the frame is set back
    // afterwards; a second run_to therefore offers that frame again.
    void run_to(int64_t last) {
        for (; machine.frame <= last; ++machine.frame) states_capture_rewind(machine.frame);
        machine.frame = last;
    }
    // Index 0 is the oldest moment, so the list comes out in rising frame order.
    std::vector<int64_t> frames() const {
        std::vector<int64_t> out;
        for (size_t i = 0; i < states_rewind_count(); ++i) out.push_back(states_rewind_frame(i));
        return out;
    }
};

TEST_F(RewindHistory, SettingsAreClampedAndAnUnchangedCallKeepsTheHistory) {
    run_to(8);
    EXPECT_EQ(frames(), (std::vector<int64_t>{0, 4, 8}));
    // These are the settings from SetUp, so nothing is dropped. The next call changes them, and
    // that empties the history.
    states_configure_rewind(true, 100, 4);
    EXPECT_EQ(states_rewind_count(), 3u);
    states_configure_rewind(true, 3, 0);  // stored as 4 and 1
    EXPECT_EQ(states_rewind_count(), 0u);
    machine.frame = 0;
    // With interval 1 all ten frames from 0 to 9 are captured, and capacity 4 keeps the last four.
    run_to(9);
    EXPECT_EQ(frames(), (std::vector<int64_t>{6, 7, 8, 9}));
    states_configure_rewind(true, 300, 90);  // 240 and 60
    machine.frame = 0;
    // An interval of 90 would have given 0 and 90; the moments at 60 and 120 show that it was cut
    // to 60.
    run_to(130);
    EXPECT_EQ(frames(), (std::vector<int64_t>{0, 60, 120}));
    // Capacity and interval equal the stored values, so the switch is the one thing that changes.
    // Frame 500 is far beyond the interval after 120, yet no capture is due.
    states_configure_rewind(false, 240, 60);
    EXPECT_FALSE(states_rewind_due(500));
}

TEST_F(RewindHistory, TheByteBudgetEvictsTheOldest) {
    machine.image_size = size_t(40) << 20;
    run_to(16);  // five captures of 40 MiB: only three fit in 128 MiB
    EXPECT_EQ(frames(), (std::vector<int64_t>{8, 12, 16}));
    // One byte over 64 MiB is too much for a single image, although the whole budget is 128 MiB.
    // The capture is refused before anything is evicted for it, so the three older moments
    // survive.
    machine.image_size = (size_t(64) << 20) + 1;
    machine.frame = 20;
    states_capture_rewind(20);
    EXPECT_STREQ(states_status_text(), "Rewind snapshot exceeds the memory limit");
    EXPECT_EQ(states_rewind_count(), 3u);
}

TEST_F(RewindHistory, EachMomentKeepsThePictureGivenBeforeItAndTheBudgetCountsIt) {
    run_to(0);
    // One moment is stored at this point, so this is the cost of a moment without a picture and
    // serves as the unit for the sums below.
    const size_t without_picture = states_rewind_bytes();
    const std::vector<uint32_t> picture = noise(256, 240);
    states_capture_rewind_picture(picture.data(), 256, 240);
    machine.frame = 4;
    states_capture_rewind(4);
    const size_t with_picture = states_rewind_bytes();
    // The noise picture cannot shrink, so the new moment must cost at least a plain moment plus
    // 61440 pixels of 4 bytes, or 245760 bytes.
    EXPECT_GE(with_picture - without_picture, without_picture + picture.size() * 4);
    // The next moment was given no picture of its own.
    machine.frame = 8;
    states_capture_rewind(8);
    // The total grows by exactly one plain moment: a picture is used up by the capture that
    // follows it and is not attached again.
    EXPECT_EQ(states_rewind_bytes(), with_picture + without_picture);

    // Pictures share the byte budget with the machine images: three
    // 44.6 MB images fit in 128 MiB, but not with their 245 KB pictures.
    machine.image_size = 44600000;
    for (int64_t frame = 12; frame <= 20; frame += 4) {
        states_capture_rewind_picture(picture.data(), 256, 240);
        machine.frame = frame;
        states_capture_rewind(frame);
    }
    // Three images take 133800000 of 134217728 bytes, which leaves 417728. Three pictures need
    // over 737000, so storing frame 20 pushes out frame 12 as well as the small early moments.
    EXPECT_EQ(frames(), (std::vector<int64_t>{16, 20}));
}

TEST_F(RewindHistory, TimeGoingBackwardsStartsAfresh) {
    run_to(12);
    machine.frame = 5;
    states_capture_rewind(5);
    // Frames 0 and 4 lie before 5 and still go: a step backwards clears the whole history, not
    // just the moments after the new frame.
    EXPECT_EQ(frames(), (std::vector<int64_t>{5}));
}

TEST_F(RewindHistory, ResumingDropsTheNewerMoments) {
    run_to(36);  // ten entries
    ASSERT_EQ(states_rewind_count(), 10u);
    ASSERT_TRUE(states_open_panel(true));
    EXPECT_EQ(states_panel_mode(), STATE_PANEL_REWIND);
    EXPECT_FALSE(states_rewind_due(40));  // no captures while the panel is open
    char json[256];
    states_status_json(json, sizeof json);
    EXPECT_STREQ(json, "\"state_panel\":\"rewind\",\"state_slot\":1,\"rewind_count\":10,\"rewind_frame\":36,"
                       "\"rewind_enabled\":true");
    // Going back a hundred steps from the newest of ten entries stops at the oldest one, frame 0,
    // and does not wrap.
    states_move_selection(-100);
    states_resume_rewind();
    EXPECT_EQ(machine.loaded_frame, 0);
    // The resumed moment itself is kept; the nine after it belong to a future that no longer
    // happens.
    EXPECT_EQ(frames(), (std::vector<int64_t>{0}));
    EXPECT_EQ(states_panel_mode(), STATE_PANEL_CLOSED);
    EXPECT_STREQ(states_status_text(), "Resumed from rewind");
    // The last capture was at 36. If the interval still counted from there, frame 4 would be
    // refused or taken for time going backwards.
    machine.frame = 3;
    EXPECT_FALSE(states_rewind_due(3));
    EXPECT_TRUE(states_rewind_due(4));  // the interval counts from the resumed moment
}

TEST_F(RewindHistory, ThePanelOpensClosesAndReports) {
    char json[256];
    states_status_json(json, sizeof json);
    EXPECT_STREQ(json, "\"state_panel\":\"closed\",\"state_slot\":1,\"rewind_count\":0,\"rewind_frame\":-1,"
                       "\"rewind_enabled\":true");
    ASSERT_TRUE(states_open_panel(false));
    EXPECT_STREQ(states_status_text(), "Save-state browser opened");
    // The slot starts at 1, so one step back reaches 0, and 20 steps on stop at 11. Slots run from
    // 0 to 11 without wrapping.
    states_move_selection(-1);
    EXPECT_EQ(states_selected_slot(), 0);
    states_move_selection(20);
    EXPECT_EQ(states_selected_slot(), 11);
    ASSERT_TRUE(states_open_panel(false));  // the same view again closes it
    EXPECT_EQ(states_panel_mode(), STATE_PANEL_CLOSED);
    EXPECT_STREQ(states_status_text(), "Closed without loading a state");
    states_shutdown();
    // A host without save, load and frame callbacks is what the panel reports as online play. The
    // earlier shutdown is needed to replace the host from SetUp, and TearDown then shuts down a
    // second time.
    WindowUiHost offline = {};
    states_init(nullptr, offline);
    EXPECT_FALSE(states_open_panel(true));
    EXPECT_STREQ(states_status_text(), "Save states and rewind are unavailable during online play");
}

}  // namespace
