// Full-size game pictures kept small in memory: stretches of equal pixels
// as one word and a count, stretches of differing pixels as they are.
// Console pictures are mostly flat areas, so a 245 KB picture packs into
// a few KB; a picture with no two equal neighbours grows by one word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PackedPicture {
    int width = 0, height = 0;  // 0 x 0: no picture
    std::vector<uint32_t> words;
};

// Packs width x height pixels (rows of width words) into out, reusing its
// storage; false (out emptied) without a picture.
bool picture_pack(const uint32_t* pixels, int width, int height, PackedPicture& out);
// The pixels again, into out (resized); false, out emptied, for a packed
// picture whose words do not give exactly width x height pixels.
bool picture_unpack(const PackedPicture& packed, std::vector<uint32_t>& out);
size_t picture_packed_bytes(const PackedPicture& packed);
