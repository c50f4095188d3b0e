// picture_diff A.png B.png: "size W H" of each picture and, when the sizes
// agree, "differ N" (pixels whose largest channel difference exceeds 24)
// and "pixels N". Exit status 2 when a picture cannot be read.
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s A.png B.png\n", argv[0]);
        return 2;
    }
    int size[2][2] = {};
    unsigned char* pixels[2] = {};
    for (int i = 0; i < 2; ++i) {
        int channels = 0;
        pixels[i] = stbi_load(argv[1 + i], &size[i][0], &size[i][1], &channels, 3);
        if (!pixels[i]) {
            std::fprintf(stderr, "cannot read %s\n", argv[1 + i]);
            return 2;
        }
        std::printf("size %d %d\n", size[i][0], size[i][1]);
    }
    if (size[0][0] == size[1][0] && size[0][1] == size[1][1]) {
        const long count = long(size[0][0]) * size[0][1];
        long differ = 0;
        for (long p = 0; p < count; ++p) {
            int largest = 0;
            for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(pixels[0][p * 3 + c] - pixels[1][p * 3 + c]));
            if (largest > 24) ++differ;
        }
        std::printf("differ %ld\npixels %ld\n", differ, count);
    }
    stbi_image_free(pixels[0]);
    stbi_image_free(pixels[1]);
    return 0;
}
