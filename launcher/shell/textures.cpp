/*
 * Decodes image files with stb and turns them into GL textures, or into plain RGBA bytes for the
 * caller. The texture loaders share one path: size check, decode to four channels, optional colour
 * key, upload. A backend, once set, takes over that whole path and the freeing of textures, while
 * plain image loading does not go through it.
 */
#include "launcher/shell/textures.h"

#include <GL/gl.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Not owned: the struct must outlive its use here. Null means the GL.
const PuiTextureBackend* backend = nullptr;

int max_texture_side() {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side;
}

}  // namespace

bool pui_texture_size_allowed(int width, int height, int max_side) {
    if (width < 1 || height < 1) return false;
    // The product is taken in 64 bits so that large sides cannot overflow. 8192 x 2048 is exactly
    // at the limit and passes this line; 8192 x 2049 does not.
    if (int64_t(width) * int64_t(height) > pui_texture_max_pixels) return false;
    return std::max(width, height) <= max_side;
}

void pui_apply_colour_key(unsigned char* rgba, int width, int height, int tolerance) {
    if (!rgba || width <= 0 || height <= 0) return;
    const int key[3] = {rgba[0], rgba[1], rgba[2]};
    const int64_t count = int64_t(width) * height;
    for (int64_t i = 0; i < count; ++i) {
        unsigned char* pixel = rgba + i * 4;
        int distance = 0;
        // With key (255, 0, 255) the pixel (250, 8, 255) differs by 5, 8 and 0, so its distance is
        // 8 and it turns transparent from tolerance 8 up.
        for (int c = 0; c < 3; ++c) distance = std::max(distance, std::abs(pixel[c] - key[c]));
        if (distance <= tolerance) pixel[3] = 0;
    }
}

void pui_set_texture_backend(const PuiTextureBackend* replacement) { backend = replacement; }

PuiTexture pui_load_texture_from_file(const char* path, int tolerance) {
    if (backend) return backend->load(path, tolerance);
    if (!path || !*path) return {};
    FILE* file = std::fopen(path, "rb");
    if (!file) return {};
    int width = 0, height = 0, channels = 0;
    // The decoder is built for PNG, JPEG and TGA only (stb_units.cpp).
    const bool readable = stbi_info_from_file(file, &width, &height, &channels);
    // Tested on the header's size, before decoding, so that an oversized image costs no pixel
    // memory.
    if (!readable || !pui_texture_size_allowed(width, height, max_texture_side())) {
        std::fclose(file);
        return {};
    }
    std::fseek(file, 0, SEEK_SET);
    unsigned char* pixels = stbi_load_from_file(file, &width, &height, &channels, 4);
    std::fclose(file);
    if (!pixels) return {};
    if (tolerance >= 0) pui_apply_colour_key(pixels, width, height, tolerance);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // No mipmaps are uploaded and the GL's default minifying filter needs them; without this line
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    stbi_image_free(pixels);
    return {name, width, height};
}

PuiTexture pui_load_texture(const char* path) { return pui_load_texture_from_file(path, -1); }

PuiTexture pui_load_texture_keyed(const char* path, int tolerance) {
    return pui_load_texture_from_file(path, std::max(tolerance, 0));
}

// Clearing the id makes a second call do nothing. The id goes to the backend set now, not the one
// that loaded it, so change backends only while no texture is held.
void pui_free_texture(PuiTexture* texture) {
    if (!texture || texture->id == 0) return;
    if (backend) {
        backend->free(texture->id);
        texture->id = 0;
        return;
    }
    GLuint name = texture->id;
    glDeleteTextures(1, &name);
    texture->id = 0;
}

unsigned char* pui_load_image_rgba(const char* path, int* width, int* height) {
    if (!path || !*path) return nullptr;
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(path, &w, &h, &channels, 4);
    if (!pixels) return nullptr;
    if (w <= 0 || h <= 0) {
        stbi_image_free(pixels);
        return nullptr;
    }
    // The sizes are written on success alone, and either pointer may be null.
    if (width) *width = w;
    if (height) *height = h;
    return pixels;
}

void pui_free_image(unsigned char* pixels) {
    if (pixels) stbi_image_free(pixels);
}
