/*
 * Draws the buffer slider and its reset button, converting between milliseconds and slider
 * positions with the helpers in the header. Both controls write straight to the caller's value,
 * and saving it is left to the caller.
 */
#include "launcher/pages/audio_buffer_slider.h"

#include <imgui.h>

#include <cstdio>

#include "launcher/pages/pages_shell.h"

bool draw_audio_buffer_slider(const char* id, int* value_ms) {
    // The text is built before the slider runs, so it shows the value from before this frame's
    // drag. A value between two steps rounds down for the position only: 72 ms sits at 72 / 5 - 4
    // = 10 and still reads 72 ms.
    const AudioBufferPosition at = audio_buffer_position(*value_ms);
    char text[96];
    std::snprintf(text, sizeof text, "%d ms - %s", *value_ms, launcher_text(at.tag));
    bool changed = false;
    ImGui::PushID(id);
    int position = at.position;
    if (ImGui::SliderInt("##slider", &position, 0, audio_buffer_last_position, text,
                         ImGuiSliderFlags_NoInput | ImGuiSliderFlags_AlwaysClamp)) {
        *value_ms = audio_buffer_value_at(position);
        changed = true;
    }
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", launcher_text("20-180 ms target in 5 ms steps. Next game start only. 70 ms: "
                                              "Recommended/default. Below 70 ms: Experimental; 20 ms: unstable. "
                                              "Above 70 ms: more buffer reserve. This is not measured speaker "
                                              "latency."));
    if (ImGui::SmallButton(launcher_text("Reset to Defaults"))) {
        *value_ms = audio_buffer_default_ms;
        changed = true;
    }
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", launcher_text("Reset Audio Buffer to 70 ms. Applies at the next game start; other "
                                              "settings are unchanged."));
    ImGui::PopID();
    return changed;
}
