// Draw functions run in a window-less Dear ImGui context: each frame opens a
// full-size window, logs every text ImGui renders, and the test reads back
// the last frame's texts.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "ui_kit/launcher_theme.h"

struct ImGuiContext;

class ImGuiHarness {
public:
    ImGuiHarness();
    ~ImGuiHarness();
    // Runs the draw function in frames frames; the texts of the last one.
    std::string frames(int frames, const std::function<void()>& draw);
    const LauncherTheme& theme() const { return theme_; }

private:
    ImGuiContext* context_;
    LauncherTheme theme_{};
};

bool has_text(const std::string& log, const std::string& text);
// Every text of shown is in the frame's texts, and none of absent.
void expect_texts(const std::string& log, std::initializer_list<const char*> shown,
                  std::initializer_list<const char*> absent = {});
