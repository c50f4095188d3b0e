// Image files (PNG, JPEG, TGA) as OpenGL textures for the launcher's
// artwork, optionally keyed on their top-left colour, and decoded RGBA
// pixels for the window icon. The launcher's GL context must be current.
#pragma once

#include <cstdint>

#include "launcher/pages/pages_shell.h"

constexpr int64_t pui_texture_max_pixels = 4096LL * 4096LL;

// Without a colour key.
PuiTexture pui_load_texture(const char* path);
// Keyed on the top-left colour; a tolerance below 0 counts as 0.
PuiTexture pui_load_texture_keyed(const char* path, int tolerance);
// A negative tolerance means no key. All zero on any failure.
PuiTexture pui_load_texture_from_file(const char* path, int tolerance);
void pui_free_texture(PuiTexture* texture);

// The image as 8-bit RGBA rows, top first, or null; free with pui_free_image.
unsigned char* pui_load_image_rgba(const char* path, int* width, int* height);
void pui_free_image(unsigned char* pixels);

// Where textures come from and go: the GL unless a backend is set (tests
// that draw pages without a GL context record the pictures instead).
struct PuiTextureBackend {
    PuiTexture (*load)(const char* path, int tolerance);
    void (*free)(uint32_t id);
};
void pui_set_texture_backend(const PuiTextureBackend* backend);

// Pixels whose largest channel distance to the first pixel's colour is at
// most tolerance get alpha 0 (their colour stays).
void pui_apply_colour_key(unsigned char* rgba, int width, int height, int tolerance);
// Whether a width x height image may become a texture where the GL allows
// max_side pixels a side.
bool pui_texture_size_allowed(int width, int height, int max_side);
