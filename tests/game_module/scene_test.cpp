// The wide scene and its layers: objects from the game's RAM and PRG,
// sprite groups from OAM, the canvas from the rink memory, and the layer
// stack the window draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "fake_machine.h"
#include "game/vek_capture.h"
#include "game/vek_compose.h"
#include "game/vek_frame_end.h"
#include "game/vek_layer_diagnostics.h"
#include "game/vek_layers.h"
#include "game/vek_objects.h"
#include "game/vek_options.h"
#include "game/vek_rink.h"
#include "game/vek_scene.h"
#include "game/vek_settings.h"
#include "game/vek_tracking.h"

namespace {

constexpr uint32_t rink_colour = 0xFF3050A0u;

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("XDG_DATA_HOME");
        setenv("HOME", "", 1);  // no rink file: memory only
        module_reset();
        fake_solid_tile(0x0000, 1, 1);
        fake.palette[17] = 0xFF00FF00u;
        for (int i = 0; i < 256 * 240; ++i) fake.background[i] = rink_colour;
        // Metasprite 1: two sprites side by side, at $9000 (PRG 0x1000).
        put_pointer(1, 0x9000);
        const uint8_t data[] = {2, 0, 1, 0, 0, 0, 1, 0, 8};
        std::copy(std::begin(data), std::end(data), fake.prg.begin() + 0x1000);
        in_play(300);
    }
    static void put_pointer(int id, unsigned pointer) {
        fake.prg[0x316 + 2 * id] = uint8_t(pointer);
        fake.prg[0x317 + 2 * id] = uint8_t(pointer >> 8);
    }
    static void in_play(int camera_x) {
        fake.ram[0x18] = 5;
        fake.ram[0x30] = 6;
        fake.ram[0x40] = uint8_t(camera_x);
        fake.ram[0x41] = uint8_t(camera_x >> 8);
        for (int line = 0; line < 240; ++line) fake.scroll_x[line] = uint16_t(camera_x & 511);
    }
    // Object i at world (x, y) with the game's own metasprite id.
    static void object(int i, int world_x, int world_y, uint8_t id, uint8_t attributes = 0) {
        fake.ram[0x300 + i] = id;
        fake.ram[0x336 + i] = attributes;
        fake.ram[0x3A7 + i] = uint8_t(world_x);
        fake.ram[0x3B4 + i] = uint8_t(world_x >> 8);
        fake.ram[0x3CE + i] = uint8_t(world_y);
    }
    static int32_t layers(PictureLayer* out, int32_t* width, int32_t* height) {
        vek_frame_end(0);
        vek_frame_end(0);  // the game values of the picture are one frame old
        return vek_get_layers(0, out, 64, width, height);
    }
    static int object_groups() {
        int n = 0;
        for (int k = 0; k < vek_scene.group_count; ++k) n += vek_scene.groups[k].object >= 0;
        return n;
    }
};

TEST_F(SceneTest, LayerStackOrderAndSlots) {
    object(1, 300 + 100, 60, 1, 0x20);  // behind the background
    object(2, 300 + 140, 60, 1, 0);
    fake_sprite(20, 10, 30, 1, 0);      // an unclaimed sprite: its own group
    PictureLayer out[64];
    int32_t width = 0, height = 0;
    const int32_t n = layers(out, &width, &height);
    EXPECT_EQ(width, 1472);
    EXPECT_EQ(height, 872);
    ASSERT_TRUE(vek_scene.valid);
    ASSERT_EQ(vek_scene.group_count, 3);
    std::vector<int32_t> slots;
    for (int32_t k = 0; k < n; ++k) slots.push_back(out[k].slot);
    // Back canvas, the behind group, front canvas, the others in draw order
    // (objects before sprite groups).
    const int behind = 4 + int(std::find_if(vek_scene.groups, vek_scene.groups + 3,
                                            [](const SpriteGroup& g) { return g.behind; }) - vek_scene.groups);
    ASSERT_EQ(slots.size(), 5u);
    EXPECT_EQ(slots[0], 1);
    EXPECT_EQ(slots[1], behind);
    EXPECT_EQ(slots[2], 3);
    EXPECT_EQ(vek_scene.groups[out[3].slot - 4].object, 2);
    EXPECT_EQ(vek_scene.groups[out[4].slot - 4].object, -1);
    for (int32_t k = 0; k < n; ++k) {
        EXPECT_EQ(out[k].version, vek_scene.build);
        EXPECT_EQ(out[k].scale, 4.0f);
    }
}

TEST_F(SceneTest, ObjectsOffTheGamesScreenAreDrawnFromTheAnimationTables) {
    // A skater without a game id at screen x 100 is the game's to show; at
    // 300 the module draws it from its tables.
    fake.prg[0x1E030 + 4 * 1] = 0;
    fake.prg[0x1DF79 + 0] = 1;  // action 1, direction 0, frame 0 -> id 1
    fake.ram[0x49E + 3] = 1;
    object(3, 300 + 100, 60, 0);
    PictureLayer out[64];
    int32_t width = 0, height = 0;
    layers(out, &width, &height);
    EXPECT_EQ(object_groups(), 0);
    object(3, 300 + 300, 60, 0);
    layers(out, &width, &height);
    ASSERT_EQ(object_groups(), 1);
    EXPECT_EQ(vek_scene.objects[3].kind, 2);
}

TEST_F(SceneTest, ObjectsAtTheBoundsOfTheWideView) {
    ASSERT_TRUE(vek_apply_option(0, "--wide", "96"));
    struct Case {
        int screen_x;
        bool drawn;
    };
    const Case cases[] = {{-136, true}, {-137, false}, {392, true}, {393, false}};
    for (const Case& c : cases) {
        object(4, 300 + c.screen_x, 60, 1);
        PictureLayer out[64];
        int32_t width = 0, height = 0;
        layers(out, &width, &height);
        EXPECT_EQ(object_groups(), c.drawn ? 1 : 0) << c.screen_x;
    }
}

TEST_F(SceneTest, PrgPointersOutOfRangeGiveEmptyMetasprites) {
    MetaspriteSprite sprites[64];
    EXPECT_EQ(vek_metasprite(1, 0, 10, 10, false, sprites), 2);
    struct Case {
        const char* what;
        int id;
        unsigned pointer;
        size_t prg_size;
    };
    const Case cases[] = {
        {"pointer below $8000", 5, 0x7FFF, 128 * 1024},
        {"pointer above $BFFF", 5, 0xC000, 128 * 1024},
        {"pointer table beyond the PRG", 1, 0x9000, 0x317},
        {"data beyond the PRG", 1, 0x9000, 0x1000},
        {"entries cut by the PRG's end", 1, 0x9000, 0x1006},
        {"an id far beyond the table", 70000, 0x9000, 128 * 1024},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.id < 1000) put_pointer(c.id, c.pointer);
        fake.prg.resize(c.prg_size);
        EXPECT_EQ(vek_metasprite(c.id, 0, 10, 10, false, sprites), c.prg_size == 0x1006 ? 1 : 0) << c.what;
    }
    // A metasprite of more than 64 sprites is cut at 64.
    SetUp();
    fake.prg[0x1000] = 200;
    EXPECT_EQ(vek_metasprite(1, 0, 10, 10, false, sprites), 64);
}

TEST_F(SceneTest, OverlappingSpriteGroupsKeepTheirOwnership) {
    fake_solid_tile(0x0000, 2, 2);
    fake.palette[18] = 0xFFFF0000u;
    // Two groups at the same place: one behind, one in front.
    fake_sprite(0, 100, 100, 1, 0x20);
    fake_sprite(1, 100, 100, 2, 0);
    PictureLayer out[64];
    int32_t width = 0, height = 0;
    layers(out, &width, &height);
    ASSERT_EQ(vek_scene.group_count, 2);
    const SpriteGroup& front = vek_scene.groups[0].behind ? vek_scene.groups[1] : vek_scene.groups[0];
    const SpriteGroup& under = vek_scene.groups[0].behind ? vek_scene.groups[0] : vek_scene.groups[1];
    // The pixel is owned by the group drawn underneath: not drawn above.
    EXPECT_NE(under.image[0], 0u);
    EXPECT_EQ(front.image[0], 0u);
}

TEST_F(SceneTest, TooManyUnclaimedSpritesLeaveOnlyStatusSprites) {
    object(1, 300 + 100, 60, 1);
    for (int e = 0; e < 12; ++e) fake_sprite(e, 20 * e, 150, 1, 0);
    fake_sprite(40, 8, 20, 1, 3);  // a status sprite
    PictureLayer out[64];
    int32_t width = 0, height = 0;
    layers(out, &width, &height);
    int sprite_groups = 0;
    for (int k = 0; k < vek_scene.group_count; ++k) sprite_groups += vek_scene.groups[k].object < 0;
    EXPECT_EQ(sprite_groups, 1);
    EXPECT_EQ(object_groups(), 1);
}

// The canvas reads the rink memory at a world column and its mirror; both
// reach far past the memory's 1024 columns at the rink's ends.
TEST_F(SceneTest, CanvasColumnsBeyondTheRinkStayEmpty) {
    ASSERT_TRUE(vek_apply_option(0, "--wide", "128"));
    for (int camera_x : {0, 768}) {
        in_play(camera_x);
        for (int y = 0; y < rink_rows; ++y)
            for (int x = 0; x < rink_columns; ++x) vek_rink.state[y][x] = x % 7 == 0 ? rink_opaque : rink_empty;
        vek_rink.loaded = true;
        PictureLayer out[64];
        int32_t width = 0, height = 0;
        ASSERT_GT(layers(out, &width, &height), 0);
        ASSERT_TRUE(vek_scene.rink_known);
        EXPECT_EQ(vek_scene.width, 720);
    }
}

TEST_F(SceneTest, SmoothOffHasNoCanvas) {
    ASSERT_TRUE(vek_apply_option(0, "--smooth", "0"));
    PictureLayer out[64];
    int32_t width = 0, height = 0;
    ASSERT_EQ(layers(out, &width, &height), 1);
    EXPECT_EQ(out[0].slot, 0);
    EXPECT_EQ(out[0].x, 64.0f * 4 - 8 * 4);
    EXPECT_EQ(vek_scene.canvas_rows, 0);
}

TEST_F(SceneTest, PaintedLayersMatchTheComposedPictureWithoutTheWideView) {
    ASSERT_TRUE(vek_apply_option(0, "--wide", "0"));
    for (int e = 0; e < 10; ++e) fake_sprite(e, 12 * e + 3, 40 + 9 * e, 1, e % 3 == 0 ? 0x20 : 0);
    for (int i = 0; i < 256 * 240; i += 3) fake.opaque[i] = 1;
    vek_frame_end(0);
    vek_frame_end(0);
    vek_current_capture();
    vek_prepare_scene();
    PictureLayer out[64];
    int32_t width = 0, height = 0;
    const int32_t n = vek_wide_layers(out, 64, 1, &width, &height);
    ASSERT_GT(n, 0);
    const std::vector<uint32_t> ours = vek_paint_layers(out, n, width, height);
    vek_active.present_scale = 1;
    int32_t cw = 0, ch = 0;
    const uint32_t* composed = vek_compose_picture(&cw, &ch);
    ASSERT_EQ(cw, width);
    ASSERT_EQ(ch, height);
    int differing = 0;
    for (size_t i = 0; i < ours.size(); ++i) differing += ((ours[i] ^ composed[i]) & 0xFFFFFF) != 0;
    EXPECT_EQ(differing, 0);
}

}  // namespace

namespace {

TEST(SceneOwnership, MapCellsOutsideTheMapAreRefused) {
    struct Case {
        int x, y;
        bool inside;
    };
    const Case cases[] = {{-32, -33, true}, {287, 270, true}, {-33, 0, false}, {288, 0, false},
                          {0, -34, false},  {0, 271, false},  {320, 313, false}, {-1000, 1000, false}};
    for (const Case& c : cases) {
        int* cell = nullptr;
        EXPECT_EQ(vek_scene_owner_cell(c.x, c.y, &cell), c.inside) << c.x << "," << c.y;
    }
}

// Between frames the picture uses only what the frame end prepared.
TEST(InBetweenPictures, NeverCaptureTheMachine) {
    module_reset();
    ASSERT_TRUE(vek_apply_option(0, "--present-rate", "240"));
    vek_frame_end(0);
    PictureLayer layers[64];
    int32_t width = 0, height = 0;
    fake.machine_reads = 0;
    for (double phase : {0.25, 0.5, 0.75}) {
        vek_set_subframe_phase(0, phase);
        EXPECT_GT(vek_get_layers(0, layers, 64, &width, &height), 0);
        EXPECT_NE(vek_get_picture(0, &width, &height), nullptr);
    }
    EXPECT_EQ(fake.machine_reads, 0);
    vek_mark_stale();  // nothing prepared for this frame
    EXPECT_EQ(vek_get_layers(0, layers, 64, &width, &height), 0);
    EXPECT_EQ(fake.machine_reads, 0);
}

}  // namespace

namespace {

// The switches are read once per process: the case runs in a freshly
// started child (the threadsafe style runs the test program again), which
// leaves its files in a folder of its own.
TEST_F(SceneTest, EnvironmentSwitchesWritePicturesAndTraces) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder = ::testing::TempDir() + "/vek_switches";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto child = [&] {
            if (chdir(folder.c_str()) != 0) std::exit(3);
            setenv("VEK_WIDE_SHOT", "2", 1);
            setenv("VEK_MOTION_TRACE", "motion.txt", 1);
            setenv("VEK_RINK_DUMP", "1x", 1);
            setenv("VEK_LAYER_CHECK", "1", 1);
            vek_apply_option(0, "--present-rate", "120");
            object(1, 300 + 100, 60, 1);
            for (int f = 0; f < 4; ++f) vek_frame_end(0);  // wide shots at frames 2 and 4
            vek_state.frame = 599;
            vek_frame_end(0);  // learns the rink at frame 600 and dumps it
            vek_apply_option(0, "--wide", "0");
            vek_apply_option(0, "--present-rate", "0");
            PictureLayer layers[64];
            int32_t width = 0, height = 0;
            for (int check = 1; check <= 10; ++check) {
                vek_state.frame = 60 * check;
                vek_get_layers(0, layers, 64, &width, &height);
            }
            std::fflush(nullptr);
            std::exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0),
        "\\[vek wide\\] shot 2 mode 6: 0 OAM sprites not claimed by an object\n"
        "\\[vek wide\\] shot 4 mode 6: 0 OAM sprites not claimed by an object\n"
        "(.|\n)*\\[vek layers\\] 10 checks, 0 with differences\n");
    namespace fs = std::filesystem;
    EXPECT_TRUE(fs::exists(folder + "/wide_00002.png"));
    EXPECT_TRUE(fs::exists(folder + "/wide_00004.png"));
    EXPECT_TRUE(fs::exists(folder + "/rink_memory.png"));
    std::ifstream trace(folder + "/motion.txt");
    std::string line;
    int lines = 0;
    while (std::getline(trace, line)) {
        ++lines;
        if (lines == 6) {
            EXPECT_EQ(line, "2 0.25 6 236.000 1:400.000,60.000");
        }
    }
    EXPECT_EQ(lines, 4 * 5);  // four phases a frame end
    EXPECT_TRUE(fs::exists(folder + "/wide_00600.png"));
}

}  // namespace
