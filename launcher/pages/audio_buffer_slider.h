// The low-latency audio buffer target: 20 to 180 ms in 5 ms steps, shown
// as a slider over 33 positions with a word on how safe the value is.
#pragma once

constexpr int audio_buffer_min_ms = 20;
constexpr int audio_buffer_max_ms = 180;
constexpr int audio_buffer_step_ms = 5;
constexpr int audio_buffer_default_ms = 70;
constexpr int audio_buffer_last_position = (audio_buffer_max_ms - audio_buffer_min_ms) / audio_buffer_step_ms;

struct AudioBufferPosition {
    int position;     // 0..32
    const char* tag;  // "Experimental / Unstable", "Experimental", "Recommended", "More reserve"
};

constexpr AudioBufferPosition audio_buffer_position(int value_ms) {
    if (value_ms < audio_buffer_min_ms) return {0, "Experimental"};
    if (value_ms > audio_buffer_max_ms) return {audio_buffer_last_position, "More reserve"};
    const int position = value_ms / audio_buffer_step_ms - audio_buffer_min_ms / audio_buffer_step_ms;
    if (value_ms == audio_buffer_min_ms) return {position, "Experimental / Unstable"};
    if (value_ms < audio_buffer_default_ms) return {position, "Experimental"};
    if (value_ms == audio_buffer_default_ms) return {position, "Recommended"};
    return {position, "More reserve"};
}

constexpr int audio_buffer_value_at(int position) { return audio_buffer_min_ms + audio_buffer_step_ms * position; }

// The slider and its "Reset to Defaults" button under the ImGui id given;
// true when value_ms changed (the reset reports a change even when the
// value already was the default).
bool draw_audio_buffer_slider(const char* id, int* value_ms);
