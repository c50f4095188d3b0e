#include "window/window_layers.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/game_hooks.h"
#include "window/window_present.h"
#include "window/window_state.h"

namespace {

constexpr int slot_count = 64;
constexpr int largest_picture = 8192;

struct LayerSlot {
    SDL_Texture* texture;
    int width, height;
    uint64_t version;  // last uploaded
};

struct LayerState {
    PictureLayer layers[slot_count];
    LayerSlot slots[slot_count];
    SDL_Renderer* renderer;  // the one the slot textures belong to
    long pictures_drawn;
    long textures_created;
    bool used;  // the last draw came from layers
};
LayerState layer_state;

bool layers_switched_on() {
    static const bool on = [] {
        const char* value = std::getenv("CYC_GPU_LAYERS");
        return !(value && value[0] == '0');
    }();
    return on;
}

// The window follows a change of the layered picture's size as it follows
// its settings: a desktop fullscreen window keeps its size, an exclusive
// one leaves fullscreen for the resize, a windowed one is fitted again
// unless it already has that size.
void follow_picture_size(int width, int height) {
    WindowState& ws = window_state;
    if (!window_ensure_texture(width, height) || !ws.window) return;
    const Uint32 mode = SDL_GetWindowFlags(ws.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (mode == SDL_WINDOW_FULLSCREEN_DESKTOP) return;
    int fit_width = 0, fit_height = 0;
    window_fit_size(SDL_GetWindowDisplayIndex(ws.window), &fit_width, &fit_height);
    if (mode == SDL_WINDOW_FULLSCREEN) {
        SDL_SetWindowFullscreen(ws.window, 0);
        SDL_SetWindowSize(ws.window, fit_width, fit_height);
        SDL_SetWindowFullscreen(ws.window, SDL_WINDOW_FULLSCREEN);
    } else if (fit_width != ws.windowed_width || fit_height != ws.windowed_height) {
        SDL_SetWindowSize(ws.window, fit_width, fit_height);
        window_keep_on_screen();
    }
    ws.windowed_width = fit_width;
    ws.windowed_height = fit_height;
    SDL_RenderSetLogicalSize(ws.renderer, width, height);
    window_update_integer_scale();
}

// Textures grow in powers of two from 256 and never shrink, so a layer
// whose size moves a little does not make a new texture every frame.
int grown_side(int current, int needed) {
    int side = 256;
    while (side < needed) side *= 2;
    return side > current ? side : current;
}

bool layer_is_drawable(const PictureLayer& layer) {
    return layer.slot >= 0 && layer.slot < slot_count && layer.width > 0 && layer.height > 0 && layer.pixels &&
           layer.stride >= layer.width;
}

// Makes sure the layer's slot holds its pixels; false gives up the layers.
bool upload(const PictureLayer& layer) {
    LayerSlot& slot = layer_state.slots[layer.slot];
    bool made = false;
    if (!slot.texture || slot.width < layer.width || slot.height < layer.height) {
        const int width = grown_side(slot.width, layer.width), height = grown_side(slot.height, layer.height);
        layer_state.textures_created += 1;
        if (slot.texture) SDL_DestroyTexture(slot.texture);
        slot = {};
        slot.texture = SDL_CreateTexture(window_state.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         width, height);
        if (!slot.texture) {
            std::fprintf(stderr, "[gpu layers] texture: %s\n", SDL_GetError());
            return false;
        }
        SDL_SetTextureBlendMode(slot.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(slot.texture, SDL_ScaleModeNearest);
        slot.width = width;
        slot.height = height;
        made = true;
    }
    if (layer.version != 0 && layer.version == slot.version && !made) return true;
    const SDL_Rect part = {0, 0, layer.width, layer.height};
    if (SDL_UpdateTexture(slot.texture, &part, layer.pixels, layer.stride * 4) != 0) return false;
    slot.version = layer.version;
    return true;
}

void forget_slots() {
    for (LayerSlot& slot : layer_state.slots) slot = {};
}

void draw_layer(const PictureLayer& layer, int width, int height) {
    SDL_Renderer* r = window_state.renderer;
    const SDL_Rect clip = layer.clip_w > 0 && layer.clip_h > 0
                              ? SDL_Rect{layer.clip_x, layer.clip_y, layer.clip_w, layer.clip_h}
                              : SDL_Rect{0, 0, width, height};
    SDL_RenderSetClipRect(r, &clip);
    const float scale = layer.scale > 0 ? layer.scale : 1.0f;
    const SDL_Rect source = {0, 0, layer.width, layer.height};
    const SDL_FRect target = {layer.x, layer.y, float(layer.width) * scale, float(layer.height) * scale};
    SDL_RenderCopyF(r, layer_state.slots[layer.slot].texture, &source, &target);
}

}  // namespace

bool window_draw_layers() {
    WindowState& ws = window_state;
    LayerState& ls = layer_state;
    ls.used = false;
    const GameHooks* hooks = ws.hooks;
    if (!layers_switched_on() || !hooks || !hooks->get_layers || ws.settings.linear_filter) return false;
    int32_t width = ws.texture_width, height = ws.texture_height;
    const int32_t count = hooks->get_layers(hooks->user_data, ls.layers, slot_count, &width, &height);
    if (count < 1 || count > slot_count || width < 1 || width > largest_picture || height < 1 ||
        height > largest_picture)
        return false;
    // A layer that cannot be drawn gives the single picture before the
    // window is resized for layers it will not show.
    for (int32_t i = 0; i < count; ++i)
        if (!layer_is_drawable(ls.layers[i])) return false;
    if (width != ws.texture_width || height != ws.texture_height) follow_picture_size(width, height);
    if (ls.renderer != ws.renderer) {
        // The old renderer took its textures with it.
        forget_slots();
        ls.renderer = ws.renderer;
    }
    for (int32_t i = 0; i < count; ++i)
        if (!upload(ls.layers[i])) return false;
    SDL_SetRenderDrawColor(ws.renderer, 0, 0, 0, 255);
    SDL_RenderClear(ws.renderer);
    for (int32_t i = 0; i < count; ++i) draw_layer(ls.layers[i], width, height);
    SDL_RenderSetClipRect(ws.renderer, nullptr);
    ls.pictures_drawn += 1;
    ls.used = true;
    return true;
}

bool window_layers_used() { return layer_state.used; }

void window_layers_shutdown() {
    LayerState& ls = layer_state;
    for (LayerSlot& slot : ls.slots)
        if (slot.texture && ls.renderer == window_state.renderer) SDL_DestroyTexture(slot.texture);
    forget_slots();
    ls.renderer = nullptr;
    if (ls.pictures_drawn > 0)
        std::fprintf(stderr, "[gpu layers] %ld pictures drawn from layers, %ld layer textures created\n",
                     ls.pictures_drawn, ls.textures_created);
}
