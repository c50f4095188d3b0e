/*
 * Tests the bridge that carries launcher settings to and from a config.ini for one named system.
 * Import reads the file into the settings and ignores values it cannot accept; export writes back
 * just the values that differ from a baseline. The descriptor names the system and the file, and
 * says which optional settings are offered. Each test works on a real file in its own scratch
 * folder, written by import and read back by written.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "launcher/model/launch_descriptor.h"
#include "launcher/snes/snes_config_bridge.h"
#include "scratch_folder.h"

namespace {

struct SnesBridge : ::testing::Test {
    ScratchFolder folder{"kit_snes_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())};
    // Declared after the folder because it is built from it. The descriptor holds a pointer into
    // this string, so the string must not change during a test.
    std::string config = (folder.path / "config.ini").string();
    LaunchDescriptor descriptor{};
    LauncherSettings settings{};

    void SetUp() override {
        descriptor.system_name = "Super Nintendo";
        descriptor.config_path = config.c_str();
        // Known starting values, so a setting that import refuses can be told from one it has set.
        settings.window_scale = 2;
        settings.linear_filter = 0;
        settings.vsync_mode = 1;
    }
    void import(const std::string& text) {
        folder.file("config.ini", text);
        pui_snes_config_import(&settings, &descriptor);
    }
    std::string written() const {
        std::ifstream in(config);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(SnesBridge, ValuesAreReadByTheirKindAndRange) {
    struct Case {
        const char* lines;
        // A pointer to member lets one table check different fields of the settings.
        int32_t LauncherSettings::*field;
        int32_t expected;
    };
    // These two are offered so that their rows can take effect. Frame blending is not, which is
    // why its row stays at 0 although the value is valid.
    descriptor.display_aspect_offered = 1;
    descriptor.vsync_offered = 1;
    // A refused value leaves what was there before: of 5, 7 and x the last good one, 7, remains.
    // Section names and words are matched without regard to case, and a number must fill the whole
    // value, apart from a comment after it.
    const Case cases[] = {
        {"[graphics]\nwindowscale = 4\n", &LauncherSettings::window_scale, 4},
        {"windowscale = 4\n[Graphics]\n", &LauncherSettings::window_scale, 2},  // before any section
        {"[Graphics]\nWindowScale=9\n", &LauncherSettings::window_scale, 2},
        {"[Graphics]\nWindowScale=3x\n", &LauncherSettings::window_scale, 2},
        {"[Graphics]\nWindowScale=+3\n", &LauncherSettings::window_scale, 3},
        {"[Graphics]\nWindowScale=3 ; three\n", &LauncherSettings::window_scale, 3},
        {"[Graphics]\nWindowScale=5\nWindowScale=7\nWindowScale=x\n", &LauncherSettings::window_scale, 7},
        {"[Graphics]\nLinearFiltering=TRUE\n", &LauncherSettings::linear_filter, 1},
        {"[Graphics]\nLinearFiltering=2\n", &LauncherSettings::linear_filter, 0},
        {"[Graphics]\nLinearFiltering=yes\n", &LauncherSettings::linear_filter, 0},
        {"[Graphics]\nVSync=false\n", &LauncherSettings::vsync_mode, 2},
        {"[Graphics]\nVSync=Adaptive\n", &LauncherSettings::vsync_mode, 3},
        {"[Graphics]\nOutputMethod=1\n", &LauncherSettings::video_backend, 0},
        {"[Graphics]\nOutputMethod=opengl\n", &LauncherSettings::video_backend, 2},
        {"[Graphics]\nDisplayAspect=SquareFrame\n", &LauncherSettings::aspect_index, 2},
        {"[Graphics]\nFrameBlend=1\n", &LauncherSettings::frame_blending, 0},  // not offered
        {"[Graphics\nWindowScale=4\n", &LauncherSettings::window_scale, 2},    // no "]": no section
        {"; [Graphics]\n[Sound]\nWindowScale=4\n", &LauncherSettings::window_scale, 2},
    };
    for (const Case& c : cases) {
        // Starts each row afresh, or a value set by an earlier row could pass for this row's
        // result.
        settings = LauncherSettings{};
        settings.window_scale = 2;
        import(c.lines);
        EXPECT_EQ(settings.*c.field, c.expected) << c.lines;
    }
}

TEST_F(SnesBridge, TextValuesKeepCommentCharactersAndMustFit) {
    import("[Controller]\nGuidP1 = " + std::string(40, 'a') + "\nGuidP2 = " + std::string(39, 'b') +
           "\n[Graphics]\nShader = crt;scan#lines.glslp\n");
    // A text that does not fit is dropped whole rather than cut: 40 characters leave the field
    // empty, while 39 are kept in full.
    EXPECT_STREQ(settings.gamepad_guid[0], "");
    EXPECT_EQ(std::string(settings.gamepad_guid[1]), std::string(39, 'b'));
    EXPECT_STREQ(settings.shader_preset, "");  // shaders not offered
    descriptor.shader_presets_offered = 1;
    import("[Graphics]\nShader = crt;scan#lines.glslp\n");
    // Unlike the number with a comment in the table above, a text keeps its semicolon and hash,
    // since file names may contain them.
    EXPECT_STREQ(settings.shader_preset, "crt;scan#lines.glslp");
}

TEST_F(SnesBridge, ALineLongerThanTheBufferIsSkippedWhole) {
    import("[Graphics]\nShader=" + std::string(3000, 'x') + "WindowScale=5\nWindowScale=6\n");
    // The first line runs to 7 + 3000 + 13 = 3020 characters. The 6 shows that reading picks up
    // again at the next line and that the section is still in force.
    EXPECT_EQ(settings.window_scale, 6);
}

TEST_F(SnesBridge, OnlyChangedValuesAreWrittenInTheirWords) {
    descriptor.vsync_offered = 1;
    descriptor.display_aspect_offered = 1;
    folder.file("config.ini", "[Graphics]\nWindowScale = 2\n; kept comment\n");
    // Export compares against this copy. With both equal, the file must come back byte for byte,
    // comment included.
    LauncherSettings baseline = settings;
    pui_snes_config_export(&settings, &baseline, &descriptor);
    EXPECT_EQ(written(), "[Graphics]\nWindowScale = 2\n; kept comment\n");  // nothing changed

    LauncherSettings changed = baseline;
    changed.vsync_mode = 2;
    changed.aspect_index = 2;
    changed.video_backend = 1;
    changed.window_scale = 12;  // out of range: not written
    changed.player_source[1] = 2;
    // A line break inside a value would start a new line in the file, so this text must not be
    // written at all, as checked below for GuidP1.
    std::snprintf(changed.gamepad_guid[0], sizeof changed.gamepad_guid[0], "with\nbreak");
    pui_snes_config_export(&changed, &baseline, &descriptor);
    const std::string text = written();
    // The words differ from the launcher's numbers: vsync mode 2 is written as 0, and import reads
    // false back as 2.
    EXPECT_NE(text.find("VSync = 0"), std::string::npos) << text;
    EXPECT_NE(text.find("DisplayAspect = 1:1"), std::string::npos);
    EXPECT_NE(text.find("OutputMethod = SDL-Software"), std::string::npos);
    // The refused 12 leaves the old line in place instead of being pulled into range.
    EXPECT_NE(text.find("WindowScale = 2"), std::string::npos);
    EXPECT_NE(text.find("SourceP2 = 2"), std::string::npos);
    // One changed setting writes two keys: the source for the second player, and the switch that
    // enables that gamepad.
    EXPECT_NE(text.find("EnableGamepad2 = true"), std::string::npos);
    EXPECT_EQ(text.find("GuidP1"), std::string::npos);
    EXPECT_NE(text.find("; kept comment"), std::string::npos);
}

TEST_F(SnesBridge, AnotherSystemIsLeftAlone) {
    descriptor.system_name = "NES";
    import("[Graphics]\nWindowScale=4\n");
    EXPECT_EQ(settings.window_scale, 2);
    LauncherSettings changed = settings;
    changed.window_scale = 5;
    pui_snes_config_export(&changed, &settings, &descriptor);
    // The scale of 5 differs from the baseline, so it is the system's name alone that keeps export
    // from writing.
    EXPECT_EQ(written(), "[Graphics]\nWindowScale=4\n");
    descriptor.system_name = nullptr;
    pui_snes_config_import(&settings, &descriptor);
    pui_snes_config_import(nullptr, &descriptor);
    // The file still says 4, so a scale of 2 shows that a null system name also stops the import.
    // The call with null settings simply has to return.
    EXPECT_EQ(settings.window_scale, 2);
}

}  // namespace
