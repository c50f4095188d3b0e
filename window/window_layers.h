// The game's layered picture: up to 64 layers, each uploaded to a texture
// slot of its own and drawn at its position and scale inside its clip.
#pragma once

// Draws the game's layers when it offers them, the layer drawing is on
// (CYC_GPU_LAYERS not starting with '0') and linear filtering is off; the
// picture size becomes the layers' size. False when nothing was drawn from
// layers: the caller then draws the single picture.
bool window_draw_layers();
// Whether the last draw came from layers.
bool window_layers_used();
// Destroys the layer textures and reports how much the layers were used.
void window_layers_shutdown();
