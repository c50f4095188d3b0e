// The cover pictures of a disc game: image files in a folder named after
// the game's serial, fronts first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Larger files are never read as covers: a picture of that size is far
// beyond any scan and would only cost memory.
constexpr uintmax_t cover_image_max_bytes = 33554432;

// The sorted paths of the cover images of folder/key. Empty for a key that
// could name anything but one plain folder (1 to 64 characters of letters,
// digits, "-", "." and "_", not starting with "."), for a folder that
// cannot be read, and on any error; symbolic links, other file types and
// files over cover_image_max_bytes are left out.
std::vector<std::string> list_cover_images(const std::string& folder, const std::string& key);

// 0 front, 1 back, 2 disc, 3 anything else, from the file name in lower case.
int cover_image_kind(const std::string& path);
// Kind first, then the full path byte by byte.
bool cover_image_less(const std::string& a, const std::string& b);
