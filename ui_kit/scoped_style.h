// ImGui style pushes that undo themselves: a scope pushes what it names and
// pops exactly as many when it ends, so a push added to a list can never
// leave ImGui's style stacks unbalanced.
#pragma once

#include <imgui.h>

class ScopedStyle {
public:
    ScopedStyle() = default;
    ScopedStyle(const ScopedStyle&) = delete;
    ScopedStyle& operator=(const ScopedStyle&) = delete;
    ~ScopedStyle() { pop(); }

    // Ends the scope's styles early (before drawing what must not have them).
    void pop() {
        ImGui::PopStyleColor(colours);
        ImGui::PopStyleVar(vars);
        colours = vars = 0;
    }

    ScopedStyle& colour(ImGuiCol which, const ImVec4& value) {
        ImGui::PushStyleColor(which, value);
        ++colours;
        return *this;
    }
    ScopedStyle& var(ImGuiStyleVar which, float value) {
        ImGui::PushStyleVar(which, value);
        ++vars;
        return *this;
    }
    ScopedStyle& var(ImGuiStyleVar which, const ImVec2& value) {
        ImGui::PushStyleVar(which, value);
        ++vars;
        return *this;
    }

private:
    int colours = 0;
    int vars = 0;
};
