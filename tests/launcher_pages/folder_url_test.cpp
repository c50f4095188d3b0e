/*
 * Checks the step from a folder path to a file URL, first as pure text and then for folders on
 * disk. resolve_folder_for_open gives back either a URL or a message, and its URLs are compared
 * with those of folder_to_file_url.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "launcher/pages/folder_url.h"

namespace fs = std::filesystem;

TEST(FolderToFileUrl, EncodesEverythingOutsideTheUnreservedSet) {
    struct Case {
        const char* path;
        const char* url;
    };
    // The text alone decides here: a relative path just gets a leading slash, "//server" becomes
    // the host, and "b/.." is folded away. The colon of "C:/" is kept, but a lone "C:" is encoded.
    // A backslash is an ordinary character and becomes %5C.
    const Case cases[] = {
        {"/home/user/My Mods", "file:///home/user/My%20Mods"},
        {"//server/share", "file://server/share"},
        {"C:/Games", "file:///C:/Games"},
        {"C:", "file:///C%3A"},
        {"/mods/caf\xC3\xA9", "file:///mods/caf%C3%A9"},
        {"/a/./b/../c", "file:///a/c"},
        {"relative/dir", "file:///relative/dir"},
        {"/100%/x\\y", "file:///100%25/x%5Cy"},
        {"", "file:///"},
        {"/tilde~-._ok", "file:///tilde~-._ok"},
    };
    for (const Case& c : cases) EXPECT_EQ(folder_to_file_url(c.path), c.url) << c.path;
}

TEST(ResolveFolderForOpen, GivesAUrlOnlyForAnExistingFolder) {
    const fs::path scratch = fs::temp_directory_path() / "pages_folder_url_test";
    // The folder name is fixed, so leftovers of a run that was cut short are removed first.
    fs::remove_all(scratch);
    fs::create_directories(scratch / "My Mods");
    std::ofstream(scratch / "file.txt") << "x";

    // Filled beforehand to prove that a call overwrites both strings, also the one it has nothing
    // to say in.
    std::string url = "stale", message = "stale";
    EXPECT_TRUE(resolve_folder_for_open((scratch / "My Mods").c_str(), url, message));
    EXPECT_EQ(url, folder_to_file_url((scratch / "My Mods").string()));
    EXPECT_NE(url.find("My%20Mods"), std::string::npos);
    EXPECT_EQ(message, "");

    EXPECT_FALSE(resolve_folder_for_open((scratch / "file.txt").c_str(), url, message));
    // The URL of the earlier success must be gone, or a caller could open the wrong folder.
    EXPECT_EQ(url, "");
    EXPECT_EQ(message, "The selected folder does not exist.");

    EXPECT_FALSE(resolve_folder_for_open((scratch / "missing").c_str(), url, message));
    EXPECT_EQ(message, std::strerror(ENOENT));

    EXPECT_FALSE(resolve_folder_for_open("", url, message));
    EXPECT_EQ(message, "No folder selected.");
    EXPECT_FALSE(resolve_folder_for_open(nullptr, url, message));
    EXPECT_EQ(url, "");

    // A relative folder is taken against the current directory.
    const fs::path previous = fs::current_path();
    // The current directory belongs to the whole process, so it is put back right after the call
    // and before the scratch folder is deleted.
    fs::current_path(scratch);
    EXPECT_TRUE(resolve_folder_for_open("My Mods", url, message));
    fs::current_path(previous);
    EXPECT_EQ(url, folder_to_file_url((scratch / "My Mods").string()));
    fs::remove_all(scratch);
}
