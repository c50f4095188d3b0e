#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_mods.h"
#include "launcher/pages/display_section.h"
#include "launcher/pages/mod_pages.h"
#include "launcher/pages/page_paths.h"
#include "launcher/pages/save_rows.h"
#include "shell_stand_in.h"
#include "page_frame.h"
#include "page_host.h"

TEST(PagePaths, APathMustFitItsFieldWhole) {
    PageHost host("page_paths");
    host.nes();
    LauncherModel* model = host.model.get();
    // With the terminator, 511 characters exactly fill a 512-byte field, while 512 would leave no
    // room for it.
    const std::string fits(511, 'a'), too_long(512, 'a');
    EXPECT_TRUE(page_path_fits(model, fits.c_str(), 512));
    EXPECT_STREQ(model->status_line, "");
    EXPECT_FALSE(page_path_fits(model, nullptr, 512));
    EXPECT_STREQ(model->status_line, "");  // a cancel says nothing
    EXPECT_FALSE(page_path_fits(model, too_long.c_str(), 512));
    EXPECT_TRUE(shows(model->status_line, "512 characters; at most 511")) << model->status_line;
}

TEST(SaveRow, ShowsTheSaveAndOffersImportAndClear) {
    PageHost host("save_row");
    // The descriptor stores a bare pointer into this string, so it has to stay alive and unchanged
    // while the model is in use.
    const std::string save = (host.folder.path / "Icebrand.sav").string();
    host.descriptor.save_path = save.c_str();
    host.nes();
    LauncherModel* model = host.model.get();
    EXPECT_TRUE(save_section_visible(model));
    // The queue lives as long as the process, so leftovers would spoil the count below. This first
    // call also installs the catcher that keeps requests from running.
    shell_stand_in_picker_requests().clear();
    PageFrame frame;
    auto draw = [&] { return frame.run([&] { draw_save_row(model, pui_current_theme()); }); };
    EXPECT_TRUE(shows(draw(), "no save yet"));
    // Created between two frames: the row must notice the file without the model being rebuilt.
    host.folder.file("Icebrand.sav", std::string(8192, '\0'));
    EXPECT_TRUE(shows(draw(), "Icebrand.sav"));
    frame.click(frame.item({}, {"Import"}));
    draw();
    // An assertion that stops the test, because the next line indexes the first request.
    ASSERT_EQ(shell_stand_in_picker_requests().size(), 1u);
    EXPECT_EQ(shell_stand_in_picker_requests()[0].patterns, (std::vector<std::string>{"*.srm", "*.sav"}));
    frame.click(frame.item({}, {"Clear"}));
    // This frame carries out the press; the next one must show the save gone. Clearing keeps the
    // old bytes under the same name with ".bak" appended.
    draw();
    EXPECT_TRUE(shows(draw(), "no save yet"));
    EXPECT_TRUE(std::filesystem::exists(save + ".bak"));

    // Visibility is checked on a rebuilt model, this time with no save path at all.
    host.descriptor.save_path = nullptr;
    host.nes();
    EXPECT_FALSE(save_section_visible(host.model.get()));
}

TEST(ShaderRow, AStoredPathThatIsNoPresetShowsAsCustom) {
    PageHost host("shader_row");
    host.descriptor.shader_presets_offered = 1;
    host.nes();
    // Written into the model's own settings after the build, since that is the record the section
    // draws from.
    std::snprintf(host.model->settings.shader_preset, sizeof host.model->settings.shader_preset, "%s",
                  "/nowhere/crt.glsl");
    PageFrame frame;
    const std::string text = frame.run([&] { draw_video_section(host.model.get(), pui_current_theme()); });
    EXPECT_TRUE(shows(text, "Shader")) << text;
    EXPECT_TRUE(shows(text, "Custom"));
    EXPECT_TRUE(shows(text, "[ Browse ] [ Folder ] [ Clear ]"));
}

TEST(ModPackages, PackageModeListsSwitchesAndMovesTheSelectionOntoAUsablePackage) {
    PageHost host("mod_packages");
    host.nes();
    FakeMods mods;
    // Everything but the two package functions stays null, which is what puts the section in
    // package mode. The functions are borrowed from the fake's table and find their data through
    // user_data.
    PlinthLauncherCModProvider packages_only{};
    packages_only.user_data = &mods;
    packages_only.package_count = mods.table.package_count;
    packages_only.package_get = mods.table.package_get;
    host.model->mod_provider = &packages_only;
    for (const char* name : {"Alpha", "Beta"}) {
        ModPackageRecord p{};
        std::snprintf(p.package_id, sizeof p.package_id, "pkg.%s", name);
        std::snprintf(p.display_name, sizeof p.display_name, "%s", name);
        std::snprintf(p.version, sizeof p.version, "%s", "1.0");
        // Alpha is enabled and Beta is not, so both labels appear in one frame.
        p.enabled = name[0] == 'A';
        mods.packages.push_back(p);
    }
    // With two packages the valid indices are 0 and 1; drawing must pull 7 back to 0.
    host.model->mod_selected_package = 7;
    PageFrame frame;
    auto draw = [&] { return frame.run([&] { draw_mod_packages(host.model.get(), pui_current_theme()); }); };
    const std::string text = draw();
    EXPECT_TRUE(shows(text, "1.0  [enabled]")) << text;
    EXPECT_TRUE(shows(text, "1.0  [disabled]"));
    EXPECT_EQ(host.model->mod_selected_package, 0);
    // A search that matches neither package empties the list but must not clear the selection.
    std::snprintf(host.model->mod_search, sizeof host.model->mod_search, "%s", "zzz");
    const std::string none = draw();
    EXPECT_TRUE(shows(none, "No matching packages."));
    EXPECT_TRUE(shows(none, "Alpha"));  // the details keep the selected package
}
