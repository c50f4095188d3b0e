/*
 * Runs draw functions through real Dear ImGui frames without a window or renderer, and recovers
 * the text from the vertices they produce. ImGuiHarness sets up the context and font atlas, its
 * frames method draws and reads back, and has_text and expect_texts search the result with blanks
 * removed.
 */
#include "imgui_frame.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <map>
#include <utility>

namespace {

// Every glyph of the frame's draw data, read back from the font atlas
// coordinates of its quad, in drawing order; a gap or a new line between
// glyphs becomes a blank.
std::string drawn_text(const ImDrawData* data) {
    const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    std::map<std::pair<float, float>, const ImFontGlyph*> by_corner;
    for (const ImFontGlyph& glyph : font->Glyphs)
        if (glyph.Visible)
            by_corner[{glyph.U0, glyph.V0}] = &glyph;
    std::string text;
    // The far-off last_y makes the first glyph of a list count as a new line, so texts of
    // different draw lists don't run together.
    float last_x = 0, last_y = -1e9f;
    for (int list = 0; list < data->CmdListsCount; ++list) {
        const ImVector<ImDrawVert>& vertices = data->CmdLists[list]->VtxBuffer;
        for (int v = 0; v + 2 < vertices.Size; ++v) {
            auto found = by_corner.find({vertices[v].uv.x, vertices[v].uv.y});
            if (found == by_corner.end())
                continue;
            const ImFontGlyph& glyph = *found->second;
            // A glyph quad runs top left, top right, bottom right, bottom left. Checking the
            // opposite edges rejects other shapes that merely share a corner coordinate.
            if (vertices[v + 1].uv.x != glyph.U1 || vertices[v + 2].uv.y != glyph.V1)
                continue;
            const ImVec2 pos = vertices[v].pos;
            // The y value is the glyph's top edge, not its baseline, so a blank can land inside a
            // word. At font size 13, a gap of 7 adds none.
            if (std::fabs(pos.y - last_y) > 2 || pos.x < last_x - 1 || pos.x > last_x + ImGui::GetFontSize())
                text += ' ';
            ImWchar c = static_cast<ImWchar>(glyph.Codepoint);
            if (c < 0x80)
                text += static_cast<char>(c);
            else
                text += '?';
            last_x = vertices[v + 1].pos.x;
            last_y = pos.y;
            // Together with the loop's own step this skips the quad's four vertices.
            v += 3;
        }
        last_y = -1e9f;
    }
    return text;
}

std::string without_blanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n')
            out += c;
    return out;
}

}  // namespace

// CreateContext makes the new context current only if none is, so harnesses shouldn't overlap.
ImGuiHarness::ImGuiHarness() : context_(ImGui::CreateContext()) {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 800);
    io.DeltaTime = 1.0f / 60;
    io.Fonts->AddFontDefault();
    unsigned char* pixels;
    int width, height;
    // Builds the atlas, which NewFrame and the glyph coordinates need; the pixels go unused.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    launcher_theme_for_platform(theme_, "NES");
}

ImGuiHarness::~ImGuiHarness() { ImGui::DestroyContext(context_); }

std::string ImGuiHarness::frames(int frames, const std::function<void()>& draw) {
    std::string text;
    for (int frame = 0; frame < frames; ++frame) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoDecoration);
        draw();
        ImGui::End();
        ImGui::Render();
        text = drawn_text(ImGui::GetDrawData());
    }
    return text;
}

// Blanks are not compared: the read-back cannot tell a blank from a gap.
bool has_text(const std::string& log, const std::string& text) {
    // This is a substring search: Join is also found in Joining, which matters for absent texts.
    return without_blanks(log).find(without_blanks(text)) != std::string::npos;
}

void expect_texts(const std::string& log, std::initializer_list<const char*> shown,
                  std::initializer_list<const char*> absent) {
    for (const char* text : shown)
        EXPECT_TRUE(has_text(log, text)) << "missing: " << text;
    for (const char* text : absent)
        EXPECT_FALSE(has_text(log, text)) << "shown: " << text;
}
