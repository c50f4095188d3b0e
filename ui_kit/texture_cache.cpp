/*
 * Keeps one SDL texture per pixel buffer, keyed by the buffer's address, and owns them all. Each
 * get marks its entry as used; trim destroys the unmarked ones and resets the marks, so it belongs
 * after a round of drawing. A returned pointer lasts until a trim drops it, the size changes or
 * the cache is cleared.
 */
#include "ui_kit/texture_cache.h"

#include <algorithm>
#include <vector>

namespace {

struct CachedTexture {
    const uint32_t* pixels;  // the model's picture: the key
    uint64_t version;        // of the picture the texture shows
    int width, height;
    SDL_Texture* texture;
    bool used;  // asked for since the last trim
};

SDL_Renderer* cache_renderer;
std::vector<CachedTexture> cached;

}  // namespace

void texture_cache_use_renderer(SDL_Renderer* renderer) {
    // Textures belong to the renderer that made them, so they go before the switch.
    if (renderer != cache_renderer) texture_cache_clear();
    cache_renderer = renderer;
}

SDL_Texture* texture_cache_get(const uint32_t* pixels, uint64_t version, int width, int height) {
    if (!cache_renderer || !pixels) return nullptr;
    auto found = std::find_if(cached.begin(), cached.end(), [&](const CachedTexture& c) { return c.pixels == pixels; });
    // An SDL texture cannot be resized, so a new size needs a new texture.
    if (found != cached.end() && (found->width != width || found->height != height)) {
        SDL_DestroyTexture(found->texture);
        cached.erase(found);
        found = cached.end();
    }
    if (found == cached.end()) {
        SDL_Texture* texture =
            SDL_CreateTexture(cache_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
        if (!texture) return nullptr;
        // The pitch is in bytes, 4 per pixel: a row 256 wide takes 1024.
        SDL_UpdateTexture(texture, nullptr, pixels, width * 4);
        cached.push_back({pixels, version, width, height, texture, true});
        return texture;
    }
    if (found->version != version) {
        SDL_UpdateTexture(found->texture, nullptr, pixels, width * 4);
        found->version = version;
    }
    found->used = true;
    return found->texture;
}

void texture_cache_trim() {
    // Destroying comes first because erasing an entry drops its texture pointer.
    for (CachedTexture& c : cached)
        if (!c.used) SDL_DestroyTexture(c.texture);
    std::erase_if(cached, [](const CachedTexture& c) { return !c.used; });
    for (CachedTexture& c : cached) c.used = false;
}

void texture_cache_clear() {
    for (CachedTexture& c : cached) SDL_DestroyTexture(c.texture);
    cached.clear();
}
