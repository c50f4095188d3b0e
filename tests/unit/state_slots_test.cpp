// Save slots and thumbnails: file names, the thumbnail scaling and file
// format, saves that fail without harm, the overwrite question, and slot
// files that the machine refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "atomic_file_test_support.h"
#include "records/sha1.h"
#include "session/state_thumbnail.h"
#include "runtime_ui/states.h"
#include "state_test_support.h"

namespace {

// A state image: the state magic, then the given bytes (slots replace only
// files that start like a state).
std::vector<uint8_t> state_bytes(std::vector<uint8_t> tail) {
    // The zero-filled vector is sized first and then written in two parts; the copy takes exactly
    // 8 letters, so the string's closing zero stays out. state_bytes({9, 9}) gives 10 bytes, with
    // the tail at offset 8.
    std::vector<uint8_t> bytes(8 + tail.size());
    std::memcpy(bytes.data(), "CYCSTATE", 8);
    std::copy(tail.begin(), tail.end(), bytes.begin() + 8);
    return bytes;
}

// A host whose machine image is whatever the test puts here.
struct FakeMachine {
    std::vector<uint8_t> image = state_bytes({1, 2, 3, 4});
    std::vector<uint8_t> loaded;
    uint64_t now_ms = 10000;
};
// The hooks below are plain function pointers without a context argument, so they reach the
// machine through this global; start() resets it for each test.
FakeMachine fake;

bool fake_save(uint8_t** data, size_t* size, char*, size_t) {
    *data = static_cast<uint8_t*>(std::malloc(fake.image.size()));
    std::memcpy(*data, fake.image.data(), fake.image.size());
    *size = fake.image.size();
    return true;
}
// Accepts whatever it gets and keeps a copy, so with this hook a refused load can only come from
// the slot code.
bool fake_load(const uint8_t* data, size_t size, char*, size_t) {
    fake.loaded.assign(data, data + size);
    return true;
}
uint64_t fake_clock() { return fake.now_ms; }

// Each test gets its own scratch folder and a fresh start of the slot code. The address of the
// member images is installed in the session, so TearDown must uninstall it before the fixture is
// destroyed.
class StateSlots : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string base;
    SessionStateImages images;
    void start(bool (*save)(uint8_t**, size_t*, char*, size_t), bool (*load)(const uint8_t*, size_t, char*, size_t)) {
        fake = {};
        base = dir.file("saves/Game.cycstate");
        std::snprintf(session_state.quick_state_path, sizeof session_state.quick_state_path, "%s", base.c_str());
        images = {save, load};
        session_install_state_images(&images);
        WindowUiHost host = {};
        host.quick_state_path = session_state.quick_state_path;
        host.save_to_memory = save;
        host.load_from_memory = load;
        host.clock_ms = fake_clock;
        states_init(nullptr, host);
    }
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        start(fake_save, fake_load);
    }
    void TearDown() override {
        states_shutdown();
        session_install_state_images(nullptr);
        session_state.quick_state_path[0] = '\0';
    }
    std::string slot_file(int i) const { return states_slot_path(i); }
};

TEST(StateThumbnail, PicturesKeepTheirShapeAndFillTheRows) {
    struct Case {
        int width, height;
        ThumbnailPlacement expected;
    };
    // The thumbnail is 192 x 108. A picture narrower than that shape takes all rows and gets bars
    // at the sides: 108 x 256 / 240 = 115.2 gives width 115, and (192 - 115) / 2 = 38.5 gives x0
    // 38. Sizes round to the nearest pixel while offsets round down.
    const Case cases[] = {
        {256, 240, {38, 0, 115, 108}},
        {960, 872, {36, 0, 119, 108}},
        {512, 240, {0, 9, 192, 90}},
        {256, 49, {0, 35, 192, 37}},  // wider than 16:9
        {49, 49, {42, 0, 108, 108}},  // 108 / 49 x 49 is a hair below 108: rounded, all rows
        {98, 99, {42, 0, 107, 108}},
    };
    for (const Case& c : cases) {
        const ThumbnailPlacement p = thumbnail_placement(c.width, c.height);
        EXPECT_EQ((std::vector<int>{p.x0, p.y0, p.width, p.height}),
                  (std::vector<int>{c.expected.x0, c.expected.y0, c.expected.width, c.expected.height}))
            << c.width << "x" << c.height;
    }
    std::vector<uint32_t> picture(256 * 240, 0x00123456u);
    std::vector<uint32_t> thumb(thumbnail_pixel_count, 0);
    EXPECT_FALSE(thumbnail_scale(picture.data(), 0, 240, thumb.data()));
    ASSERT_TRUE(thumbnail_scale(picture.data(), 256, 240, thumb.data()));
    EXPECT_EQ(thumb[0], thumbnail_bar_colour);
    // Columns 0 to 37 are bar, 38 to 152 picture and 153 onwards bar, from x0 38 plus width 115.
    // The checks take the left edge in the first row and the right edge in the last, 107.
    EXPECT_EQ(thumb[37], thumbnail_bar_colour);
    EXPECT_EQ(thumb[38], 0xFF123456u);  // opaque
    EXPECT_EQ(thumb[107 * 192 + 152], 0xFF123456u);
    EXPECT_EQ(thumb[107 * 192 + 153], thumbnail_bar_colour);
}

TEST(StateThumbnail, Sha1MatchesKnownDigests) {
    auto hex = [](const Sha1Digest& d) {
        std::string s;
        char b[3];
        for (uint8_t v : d) std::snprintf(b, sizeof b, "%02x", v), s += b;
        return s;
    };
    EXPECT_EQ(hex(sha1_of("", 0)), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(hex(sha1_of("abc", 3)), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // 56 bytes plus SHA-1's marker byte and 8-byte length make 65, one more than a 64-byte block,
    // so the padding needs a second block.
    const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(hex(sha1_of(two_blocks.data(), two_blocks.size())), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

TEST_F(StateSlots, SlotFilesSitBesideTheQuickState) {
    EXPECT_EQ(states_slot_path(0), dir.file("saves/Game.slot01.cycstate"));
    EXPECT_EQ(states_slot_path(11), dir.file("saves/Game.slot12.cycstate"));
}

TEST_F(StateSlots, SavedSlotsCarryAThumbnailThatMustMatch) {
    states_save_slot();  // before any picture: the slot but no thumbnail
    EXPECT_STREQ(states_status_text(), "State saved");
    EXPECT_TRUE(states_slot_exists(0));
    EXPECT_FALSE(read_file_bytes(slot_file(0) + ".thumb"));
    std::vector<uint32_t> picture(256 * 240, 0xFF804020u);
    states_capture_thumbnail(picture.data(), 256, 240);
    states_select_slot(1);
    states_save_slot();
    const auto thumb = read_file_bytes(slot_file(1) + ".thumb");
    ASSERT_TRUE(thumb);
    // 20 bytes of SHA-1, then 192 x 108 pixels of 4 bytes: 20 + 82944.
    ASSERT_EQ(thumb->size(), 82964u);
    // The digest is of the slot's state bytes and not of the picture, which ties a thumbnail to
    // the state saved with it.
    const Sha1Digest digest = sha1_of(fake.image.data(), fake.image.size());
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), thumb->begin()));
    // Offset 172 is the first picture pixel of row 0: 20 digest bytes, then 38 bar pixels of 4
    // bytes. The colour 0xFF804020 lies there low byte first, so blue 0x20 leads and alpha comes
    // fourth.
    EXPECT_EQ((*thumb)[20 + 4 * 38], 0x20);  // B, G, R, A
    EXPECT_EQ((*thumb)[20 + 4 * 38 + 3], 0xFF);
    EXPECT_TRUE(states_slot_thumbnail_valid(1));
    // Edited by hand, cut short or grown: the picture is dropped, the slot stays.
    struct Case {
        const char* what;
        bool edit_slot;
        long thumb_size;
    };
    for (const Case c : {Case{"slot edited", true, 82964}, Case{"thumb short", false, 82963},
                         Case{"thumb long", false, 82965}}) {
        states_save_slot();
        if (c.edit_slot) {
            ASSERT_TRUE(write_file_text(slot_file(1), "edited"));
        }
        std::vector<uint8_t> bytes = *read_file_bytes(slot_file(1) + ".thumb");
        // In the first case this is the true size, so the thumbnail is written back unchanged; the
        // others lose the last byte or gain a zero.
        bytes.resize(size_t(c.thumb_size));
        std::FILE* f = std::fopen((slot_file(1) + ".thumb").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        states_refresh_slot(1);
        EXPECT_TRUE(states_slot_exists(1)) << c.what;
        EXPECT_FALSE(states_slot_thumbnail_valid(1)) << c.what;
    }
}

TEST_F(StateSlots, AnOccupiedSlotAsksBeforeItIsOverwritten) {
    states_request_save();  // empty: saved at once
    EXPECT_STREQ(states_status_text(), "State saved");
    fake.image = state_bytes({9, 9});
    states_request_save();
    EXPECT_STREQ(states_status_text(), "Press again to overwrite");
    EXPECT_EQ(read_file_bytes(slot_file(0)), state_bytes({1, 2, 3, 4}));
    fake.now_ms += state_overwrite_window_ms + 1;  // too late: asks again
    states_request_save();
    EXPECT_STREQ(states_status_text(), "Press again to overwrite");
    // The late press asked anew, so the window runs from that press; a press exactly
    // state_overwrite_window_ms later still counts.
    fake.now_ms += state_overwrite_window_ms;
    states_request_save();
    EXPECT_STREQ(states_status_text(), "State saved");
    EXPECT_EQ(read_file_bytes(slot_file(0)), state_bytes({9, 9}));
    // The slot is occupied, so this press asks. The clock stands still from here on, so only the
    // change of slot can make the last press ask instead of save.
    states_request_save();  // moving away and back forgets the question
    states_select_slot(1);
    states_select_slot(0);
    states_request_save();
    EXPECT_STREQ(states_status_text(), "Press again to overwrite");
}

TEST_F(StateSlots, AFailedSaveKeepsTheOldSlotAndLeavesNoTemporaryFile) {
    std::vector<uint32_t> picture(256 * 240, 0xFF00FF00u);
    states_capture_thumbnail(picture.data(), 256, 240);
    states_save_slot();
    const std::string folder = dir.file("saves");
    // 200008 bytes, well over the 100000-byte limit used below, so the write has to break off
    // partway.
    fake.image = state_bytes(std::vector<uint8_t>(200000, 7));
    {  // A folder the user cannot write to.
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        // A child process keeps the dropped rights away from the rest of the test. It returns 0
        // for the expected message, 1 for another and 3 if its setup failed.
        const int status = run_in_child([&] {
            // Root may write despite mode 0555, so without this the save could succeed.
            if (!drop_root_in_child()) return 3;
            states_save_slot();
            return std::string(states_status_text()) == "Could not write this save slot" ? 0 : 1;
        });
        EXPECT_EQ(status, 0);
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    }
    {  // The disk fills up halfway through the slot.
        const int status = run_in_child([&] {
            if (!limit_file_size_in_child(100000)) return 3;
            states_save_slot();
            return std::string(states_status_text()) == "Could not write this save slot" ? 0 : 1;
        });
        EXPECT_EQ(status, 0);
    }
    EXPECT_EQ(read_file_bytes(slot_file(0)), state_bytes({1, 2, 3, 4}));
    // Directory order is unspecified, hence the sort. A temporary file left by either failure
    // would be an extra name here.
    auto names = dir.entries(folder);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Game.slot01.cycstate", "Game.slot01.cycstate.thumb"}));
}

// A slot that links to another file (the cartridge image) or holds
// something else is never replaced by a state, even after the second press.
TEST_F(StateSlots, ASlotThatIsNotAStateIsNotReplaced) {
    std::filesystem::create_directories(dir.file("saves"));
    const std::vector<uint8_t> image = {'N', 'E', 'S', 0x1A, 2, 1, 0, 0};
    const std::string cartridge = dir.file("game.nes");
    {
        std::ofstream out(cartridge, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }
    ASSERT_EQ(symlink(cartridge.c_str(), slot_file(0).c_str()), 0);
    states_request_save();
    fake.now_ms += 10;
    states_request_save();
    EXPECT_NE(std::string(states_status_text()).find("exists and is not a save state: it was not replaced"),
              std::string::npos)
        << states_status_text();
    EXPECT_EQ(read_file_bytes(cartridge), image);
}

TEST_F(StateSlots, UnreadableSlotsLoadNothing) {
    states_load_slot();
    std::filesystem::create_directories(dir.file("saves"));
    EXPECT_STREQ(states_status_text(), "No readable state in this slot");
    ASSERT_TRUE(write_file_text(slot_file(0), ""));
    states_load_slot();
    EXPECT_STREQ(states_status_text(), "No readable state in this slot");
    ASSERT_TRUE(write_file_text(slot_file(0), "x"));  // one byte: the machine decides
    // Loading does not look for the state magic itself: fake_load accepts the byte and the status
    // follows its answer.
    states_load_slot();
    EXPECT_STREQ(states_status_text(), "State loaded");
    EXPECT_EQ(fake.loaded, (std::vector<uint8_t>{'x'}));
}

// A crafted or stale slot goes through the whole state check before any
// byte of the machine changes.
TEST_F(StateSlots, ACraftedSlotLeavesTheMachineAsItWas) {
    // Swaps the fakes from SetUp for the real state functions, so real images meet the real
    // checks.
    start(state_save_memory, state_load_memory);
    ASSERT_TRUE(power_on_frame_program());
    for (int i = 0; i < 3; ++i) cpu_run_frame();
    states_save_slot();
    ASSERT_STREQ(states_status_text(), "State saved");
    std::vector<uint8_t> good = *read_file_bytes(slot_file(0));
    // Two more frames move the machine away from the saved state, so a load that went through
    // would show in the hash line.
    for (int i = 0; i < 2; ++i) cpu_run_frame();
    const std::string before = hash_line(machine_frame_number);
    std::vector<uint8_t> crafted = good;
    // A section starts with a 4-byte tag and then its length, so offset 4 after the file header
    // hits the length.
    crafted[sizeof(CycStateHeader) + 4] ^= 0xFF;  // the first section's length
    std::vector<uint8_t> stale = good;
    stale[20] ^= 0x55;  // another layout
    for (const auto& bytes : {crafted, stale, std::vector<uint8_t>(good.begin(), good.end() - 9)}) {
        std::FILE* f = std::fopen(slot_file(0).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        states_load_slot();
        EXPECT_STRNE(states_status_text(), "State loaded");
        // The line covers the trace hash, memory, registers, cycle count and hardware state.
        EXPECT_EQ(hash_line(machine_frame_number), before);
    }
}

}  // namespace
