#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/pages/game_panel.h"
#include "launcher/pages/pak_cards.h"
#include "shell_stand_in.h"
#include "launcher/pages/solar_section.h"
#include "page_frame.h"
#include "page_host.h"

namespace {

// The paths handed to fake_cover, in load order. The length of the list after a load is also the
// ID of that texture.
std::vector<std::string> loaded_covers;

PuiTexture fake_cover(const char* path) {
    loaded_covers.push_back(path);
    // A name with "huge" in it gives 6000 x 6000, or 36 million pixels, against 14,000 for the
    // others; that is enough to break the gallery's budget without a real image.
    const bool huge = std::string(path).find("huge") != std::string::npos;
    return {uint32_t(loaded_covers.size()), huge ? 6000 : 100, huge ? 6000 : 140};
}

}  // namespace

TEST(MemcardSlot, CountsUsedBlocksAndOffersANewCard) {
    PageHost host("memcard");
    host.descriptor.system_name = "PLAYSTATION";
    host.build();
    // Bit n stands for block n + 1: 0x4001 has bits 0 and 14 set, hence "2 / 15" below.
    host.model->memcard_block_mask[0] = 0x4001;  // blocks 1 and 15
    host.model->memcard_checked[0] = 1;
    // Drops requests left by earlier tests, so that the count of one below belongs to this click.
    shell_stand_in_picker_requests().clear();
    PageFrame frame;
    auto draw = [&] { return frame.run([&] { draw_memcard_slot(host.model.get(), pui_current_theme(), 0); }); };
    const std::string text = draw();
    EXPECT_TRUE(shows(text, "2 / 15")) << text;
    EXPECT_TRUE(shows(text, "Memory Card 1"));
    frame.click(frame.item({}, {0, "New"}));
    draw();
    ASSERT_EQ(shell_stand_in_picker_requests().size(), 1u);
    EXPECT_EQ(shell_stand_in_picker_requests()[0].kind, picker_save_file);
    EXPECT_EQ(shell_stand_in_picker_requests()[0].filter_label, "PS1 memory card (.mcd)");
}

TEST(TransferPaks, AtMostFourCardsInAsManyColumnsAsFit) {
    PageHost host("tpak");
    host.descriptor.system_name = "NINTENDO 64";
    host.descriptor.tpak_section_offered = 1;
    host.descriptor.pak_count = 4;
    host.descriptor.max_players = 4;
    for (int port = 0; port < 4; ++port) host.settings.tpak_state[port] = 1;
    host.build();
    ASSERT_TRUE(tpak_section_visible(host.model.get()));
    // Window width and the number of columns expected at it.
    const std::pair<float, int> widths[] = {{500, 1}, {700, 2}};
    for (const auto& [width, columns] : widths) {
        PageFrame frame(width, 900);
        const std::string text = frame.run([&] { draw_tpak_section(host.model.get(), pui_current_theme()); });
        EXPECT_TRUE(shows(text, "PLAYER 4 - TRANSFER PAK")) << text;
        EXPECT_TRUE(shows(text, "No cartridge"));
        ImGuiWindow* first = frame.window({"pk0"});
        ImGuiWindow* second = frame.window({"pk1"});
        ASSERT_TRUE(first && second);
        // Cards at the same height stand side by side, so the heights must be equal just when two
        // columns are expected.
        EXPECT_EQ(second->Pos.y == first->Pos.y, columns == 2) << width;
    }
    // One port at -1 leaves the section on show; it goes away only once all four are at -1. The
    // host is built again after each change.
    host.settings.tpak_state[0] = -1;
    host.build();
    EXPECT_TRUE(tpak_section_visible(host.model.get()));
    for (int port = 1; port < 4; ++port) host.settings.tpak_state[port] = -1;
    host.build();
    EXPECT_FALSE(tpak_section_visible(host.model.get()));
}

TEST(CoverGallery, FrontsFirstWithinThePictureBudgetAndArrowsWrapAround) {
    PageHost host("gallery");
    host.descriptor.system_name = "PLAYSTATION";
    for (const char* name : {"zz.png", "back.png", "front.jpg", "huge_disc.png", "disc.tga"})
        host.folder.file(std::string("art/SLUS-00001/") + name);
    host.descriptor.artwork_base = nullptr;
    host.build(host.folder.file("game.cue").string());
    // The serial names the folder below the artwork folder in which the covers are looked for.
    std::snprintf(host.model->disc_serial, sizeof host.model->disc_serial, "%s", "SLUS-00001");
    // Kept in a named string so that the characters behind c_str() last for the whole test.
    const std::string art = (host.folder.path / "art").string();
    host.model->artwork_base = art.c_str();
    loaded_covers.clear();
    shell_stand_in_freed_textures().clear();
    shell_stand_in_set_texture_loader(fake_cover);
    PageFrame frame;
    auto draw = [&] { return frame.run([&] { draw_game_panel(host.model.get(), pui_current_theme(), false); }); };
    const std::string first = draw();
    // Five files are loaded, but the huge one is dropped, which leaves four to page through.
    EXPECT_TRUE(shows(first, "1 / 4")) << first;
    ASSERT_EQ(loaded_covers.size(), 5u);
    // front, back, then the discs by path (the huge one first), then the rest
    EXPECT_TRUE(shows(loaded_covers[0], "front.jpg"));
    // Both names belong to the disc group, where "d" sorts before "h": disc.tga is loaded third
    // and huge_disc.png fourth.
    EXPECT_TRUE(shows(loaded_covers[2], "disc.tga"));
    EXPECT_TRUE(shows(loaded_covers[3], "huge_disc.png"));
    // The fourth load has ID 4, the huge picture. zz.png comes after it and is still kept, so one
    // oversized cover does not end the loading.
    EXPECT_EQ(shell_stand_in_freed_textures(), std::vector<uint32_t>{4});  // over the budget: released at once
    // Going back from the first cover must land on the fourth, and going on from there on the
    // first again.
    frame.click(frame.item({"game"}, {"##cover_previous"}));
    draw();
    EXPECT_TRUE(shows(draw(), "4 / 4"));
    frame.click(frame.item({"game"}, {"##cover_next"}));
    draw();
    EXPECT_TRUE(shows(draw(), "1 / 4"));

    // A new game releases the old covers.
    std::snprintf(host.model->disc_serial, sizeof host.model->disc_serial, "%s", "SLUS-99999");
    EXPECT_TRUE(shows(draw(), "No readable cover images in this folder."));
    // The huge cover freed earlier plus the four that were on show.
    EXPECT_EQ(shell_stand_in_freed_textures().size(), 5u);

    // The end of a launcher run releases the covers and forgets the game:
    // the next run loads them again into its own GL context.
    std::snprintf(host.model->disc_serial, sizeof host.model->disc_serial, "%s", "SLUS-00001");
    draw();
    ASSERT_EQ(loaded_covers.size(), 10u);
    // Cleared after the draw, because that draw has freed the huge cover again; only the four kept
    // ones may be counted next.
    shell_stand_in_freed_textures().clear();
    game_panel_clear_cover_cache();
    EXPECT_EQ(shell_stand_in_freed_textures().size(), 4u);
    draw();
    // The serial has not changed, so these five new loads show that the clearing also forgot which
    // game was on show.
    EXPECT_EQ(loaded_covers.size(), 15u);
    // The loader is shared, so the fake one must not stay in place for later tests.
    shell_stand_in_set_texture_loader(nullptr);
}

TEST(SolarSection, EditorsStoreOnSaveOrEnterAndFixedHoldsALevel) {
    PageHost host("solar");
    host.descriptor.system_name = "GAME BOY ADVANCE";
    host.descriptor.solar_sensor = 1;
    host.build();
    LauncherModel* model = host.model.get();
    PageFrame frame;
    auto draw = [&] { return frame.run([&] { draw_solar_section(model, pui_current_theme()); }); };
    const std::string text = draw();
    EXPECT_TRUE(shows(text, "SOLAR SENSOR"));
    EXPECT_TRUE(shows(text, "(not set — sensor stays dark)")) << text;
    EXPECT_TRUE(shows(text, "900 W/m"));  // never set: shown as 900

    // The first draw handles the click on Edit and the second shows the open editor; Cancel is
    // treated the same way and must leave the postal code empty.
    frame.click(frame.item({"solar"}, {"Edit"}));
    draw();
    EXPECT_TRUE(shows(draw(), "Save"));
    frame.click(frame.item({"solar"}, {"Cancel"}));
    draw();
    EXPECT_FALSE(shows(draw(), "Cancel"));
    EXPECT_STREQ(model->settings.solar_postal_code, "");

    frame.click(frame.item({"solar"}, {"Fixed"}));
    draw();
    EXPECT_EQ(model->settings.solar_fixed, 1);
    EXPECT_TRUE(shows(draw(), "/ 8"));
    host.descriptor.solar_sensor = 0;
    host.build();
    // Asks the host for its model again, as the pointer in model was taken before this build.
    EXPECT_FALSE(solar_section_visible(host.model.get()));
}
