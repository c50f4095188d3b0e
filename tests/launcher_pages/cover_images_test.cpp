/*
 * Checks which files of a cover folder are listed, in what order, and which folder keys are
 * accepted. The listing tests build real folders, links and files in a ScratchFolder; the last
 * test feeds bare paths to the two functions that sort covers into groups and compare them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/pages/cover_images.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Strips the folders, so that the expected lists do not depend on where the scratch folder lies.
std::vector<std::string> names(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& p : paths) out.push_back(fs::path(p).filename().string());
    return out;
}

}  // namespace

TEST(CoverImages, FrontsFirstThenBacksThenDiscsThenTheRest) {
    ScratchFolder folder("covers");
    // The mixed upper and lower case shows that case does not matter for the words or the
    // extensions. cover.gif must be missing from the result, as its type is not accepted.
    for (const char* name : {"zz.png", "disc.tga", "Back.png", "front.jpg", "a_FRONT_2.JPEG", "cover.gif"})
        folder.file(std::string("SLUS-00123/") + name);
    // The link, the folder and the oversized file have "front" in their names and a valid
    // extension, so each would show up among the fronts if it were not filtered out.
    fs::create_symlink(folder.path / "SLUS-00123" / "zz.png", folder.path / "SLUS-00123" / "link_front.png");
    fs::create_directories(folder.path / "SLUS-00123" / "front_folder.png");
    // 40 MiB (sparse): beyond the size any cover may have.
    fs::resize_file(folder.file("SLUS-00123/huge_front.png"), 40u << 20);

    EXPECT_EQ(names(list_cover_images(folder.path.string(), "SLUS-00123")),
              (std::vector<std::string>{"a_FRONT_2.JPEG", "front.jpg", "Back.png", "disc.tga", "zz.png"}));
}

TEST(CoverImages, KeysThatCouldNameAnythingButOneFolderGiveNothing) {
    ScratchFolder folder("cover_keys");
    folder.file("x/front.png");
    folder.file(".hidden/front.png");
    const std::string base = folder.path.string();
    // Proves that the folder itself can be read, so the empty results below come from the keys.
    EXPECT_EQ(list_cover_images(base, "x").size(), 1u);
    // 65 characters is one too many, as 64 pass below. ".hidden" exists and "x/../x" would lead to
    // a real folder, so both must be turned down by their spelling alone.
    for (const std::string& key : {std::string(65, 'a'), std::string(".hidden"), std::string("x/../x"),
                                   std::string("a b"), std::string(""), std::string("caf\xC3\xA9")})
        EXPECT_TRUE(list_cover_images(base, key).empty()) << key;
    EXPECT_TRUE(list_cover_images(base, std::string(64, 'a')).empty());  // valid, but no such folder
    EXPECT_TRUE(list_cover_images((folder.path / "missing").string(), "x").empty());
}

TEST(CoverImages, KindAndOrder) {
    EXPECT_EQ(cover_image_kind("/a/front/back.png"), 1);  // the file name decides, not the folder
    // With two words in a name, front wins over disc, and back wins over disc in the next line.
    EXPECT_EQ(cover_image_kind("Disc_Front.png"), 0);
    EXPECT_EQ(cover_image_kind("BACKDISC.png"), 1);
    EXPECT_EQ(cover_image_kind("label.png"), 3);
    // The group is compared before the path, so a front in /z still comes ahead of a back in /a.
    EXPECT_TRUE(cover_image_less("/z/front.png", "/a/back.png"));
    EXPECT_TRUE(cover_image_less("/a/x.png", "/b/x.png"));
    // A path is not less than itself, which sorting with this comparison relies on.
    EXPECT_FALSE(cover_image_less("/a/x.png", "/a/x.png"));
}
