// Textures of pictures that models keep as plain pixels (save-state
// thumbnails, rewind moments): the models stay free of the renderer, and
// the drawing code asks here for a texture each time it draws one.
#pragma once

#include <SDL.h>
#include <cstdint>

// The renderer the textures are made with; null makes none.
void texture_cache_use_renderer(SDL_Renderer* renderer);
// A static ARGB texture of width x height pixels (rows of width words),
// refreshed when the picture's version differs from the one it was made
// from; null when no texture can be made.
SDL_Texture* texture_cache_get(const uint32_t* pixels, uint64_t version, int width, int height);
// Releases the textures of pictures not asked for since the last trim, so
// only what is on screen keeps one.
void texture_cache_trim();
void texture_cache_clear();
