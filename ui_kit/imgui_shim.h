// The few Dear ImGui names our overlay uses that later releases spell
// differently from the 1.90.1 we build against: one place to change when the
// library moves on.
#pragma once

#include <SDL.h>
#include <imgui.h>

// A bordered child window (ImGuiChildFlags_Borders in later releases).
constexpr ImGuiChildFlags imgui_child_borders = ImGuiChildFlags_Border;

// The SDL_Renderer back-end's texture id for an SDL texture (a 64-bit
// integer id in later releases, a pointer here).
inline ImTextureID imgui_texture_id(SDL_Texture* texture) { return static_cast<ImTextureID>(texture); }
