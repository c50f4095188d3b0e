#include "imgui_frame.h"

#include <imgui.h>
#include <imgui_internal.h>

ImGuiHarness::ImGuiHarness() : context_(ImGui::CreateContext()) {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 800);
    io.DeltaTime = 1.0f / 60;
    io.Fonts->AddFontDefault();
    unsigned char* pixels;
    int width, height;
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
        ImGui::LogToBuffer();
        draw();
        text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
        ImGui::Render();
    }
    return text;
}

bool has_text(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }
