/*
 * Turns a text script into a list of timed controller states and plays them on a virtual joystick
 * that it attaches to SDL. Starting parses the script and then attaches; attaching alone gives
 * commands a device without a script. After that the frame loop calls virtual_pad_step, which
 * moves a cursor through the list. The list, the cursor and the device are file-wide, so a process
 * has one such controller, and the setters do nothing while it is not attached.
 */
#include "window/virtual_pad.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>

#include "records/input_file.h"
#include "window/controllers.h"

namespace {

std::vector<VirtualPadStep> script;
size_t next_step = 0;
int steps_applied = 0;
SDL_Joystick* device = nullptr;

bool apply_token(const char* token, VirtualPadStep& step) {
    int32_t code;
    if (!binding_parse_pad(token, &code)) return false;
    // Button codes start at 1 and become bit code - 1. Axis codes come in pairs, the odd one being
    // the positive end: 102 sets axis 1 to -32768 and 103 sets it to 32767. Above pad_code_chord
    // the remainder is itself a button mask, so pad_code_chord + 3 presses buttons 0 and 1.
    if (code >= 1 && code <= binding_button_count) step.buttons |= 1u << (code - 1);
    else if (code >= pad_code_axis_first && code <= pad_code_axis_last)
        step.axes[code / 2 - 50] = code & 1 ? int16_t(32767) : int16_t(-32768);
    else if (code > pad_code_chord) step.buttons |= uint32_t(code - pad_code_chord);
    return true;
}

bool attach_device() {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    // SDL refuses a description whose version field does not match.
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = binding_axis_count;
    desc.nbuttons = binding_button_count;
    desc.nhats = 0;
    desc.name = "Corvane virtual controller";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    // Attaching only registers the device; the button and axis setters need the opened handle.
    device = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (!device) {
        std::fprintf(stderr, "virtual controller: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace

bool virtual_pad_parse(FILE* file, const char* name, std::vector<VirtualPadStep>& steps, FILE* errors) {
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        char* text = line;
        while (*text == ' ' || *text == '\t') ++text;
        if (!*text || *text == '\r' || *text == '\n' || *text == '#') continue;
        char* end = nullptr;
        const long long frame = std::strtoll(text, &end, 10);
        // A line that does not begin with an unsigned number is skipped, not reported; only an
        // unknown input name makes the parse fail.
        if (end == text || *text == '-' || *text == '+') continue;
        // Each step starts from nothing pressed and all axes at 0, so it is the complete state and
        // not a change: a button left out of the next step is released there.
        VirtualPadStep step = {};
        step.frame = frame;
        char* saved = nullptr;
        for (char* token = strtok_r(end, " \t\r\n", &saved); token; token = strtok_r(nullptr, " \t\r\n", &saved)) {
            // A lone dash ends the list, so "120 -" lets go of everything at frame 120.
            if (std::strcmp(token, "-") == 0) break;
            if (!apply_token(token, step)) {
                if (errors) std::fprintf(errors, "%s: unknown controller input %s\n", name, token);
                return false;
            }
        }
        steps.push_back(step);
    }
    return true;
}

bool virtual_pad_start(const char* path) {
    // Like every script: a regular file of bounded size, opened without
    // blocking (a device would be read forever, a FIFO would hang the start).
    InputProblem problem;
    FILE* file = input_open(path, script_file_cap, problem);
    if (!file) {
        if (problem.missing) std::fprintf(stderr, "cannot read %s\n", path);
        else std::fprintf(stderr, "cannot read %s: %s\n", path, problem.reason);
        return false;
    }
    const bool parsed = virtual_pad_parse(file, path, script, stderr);
    std::fclose(file);
    return parsed && virtual_pad_attach();
}

bool virtual_pad_attach() {
    if (device) return true;
    if (!attach_device()) return false;
    std::printf("[cyc input] virtual controller attached (%d steps)\n", int(script.size()));
    // The new device shows up as a controller once SDL has seen its events.
    SDL_PumpEvents();
    window_open_controllers();
    return true;
}

void virtual_pad_set_button(int button, bool down) {
    if (device) SDL_JoystickSetVirtualButton(device, button, down ? 1 : 0);
}

void virtual_pad_step(int64_t frame) {
    if (!device) return;
    bool applied = false;
    // Catches up on every step that is due, and the last one applied wins. Steps are taken in file
    // order: one for frame 5 listed after one for frame 10 waits until frame 10.
    while (next_step < script.size() && script[next_step].frame <= frame) {
        const VirtualPadStep& step = script[next_step++];
        for (int b = 0; b < binding_button_count; ++b) SDL_JoystickSetVirtualButton(device, b, Uint8(step.buttons >> b & 1));
        for (int a = 0; a < binding_axis_count; ++a) SDL_JoystickSetVirtualAxis(device, a, step.axes[a]);
        steps_applied += 1;
        applied = true;
    }
    if (applied) std::printf("[cyc input] f=%ld virtual controller step %d\n", long(frame), steps_applied);
}

void virtual_pad_close() {
    if (device) SDL_JoystickClose(device);
    // With the handle null the setters fall silent and a later attach can make a new device.
    device = nullptr;
}
