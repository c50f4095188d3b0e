/*
 * Polls controller state for a gamepad binding capture, either ending its release wait or binding
 * a held D-pad direction, after which the capture moves on to its next target or stops.
 */
#include "launcher/shell/pad_capture_duty.h"

#include <SDL.h>

#include <algorithm>

#include "launcher/bindings/binds_capture.h"
#include "launcher/bindings/binds_front.h"
#include "launcher/bindings/binds_paths.h"
#include "launcher/model/player_input.h"
#include "launcher/shell/gamepads.h"

namespace {

bool every_listed_pad_idle() {
    int count = 0;
    const PuiGamepadInfo* pads = pui_gamepads(&count);
    for (int i = 0; i < count; ++i)
        if (!pui_gamepad_is_idle(pads[i].instance_id)) return false;
    return true;
}

}  // namespace

void pui_gamepad_capture_duty(LauncherModel* model) {
    if (!model) return;
    const BindingCaptureState& capture = model->capture;
    if (!capture.capturing || !capture.on_gamepad || capture.shortcut_capture) return;
    const int player = std::clamp(int(model->selected_player), 0, 7);
    const int32_t device = binds_player_device(model, player);
    if (capture.wait_for_release) {
        // With no controller assigned to the player, all listed ones must be idle; an empty list
        // counts as idle, so the wait also ends with nothing connected.
        if (device >= 0) end_release_wait_when_idle(model, device, false, device);
        else if (every_listed_pad_idle()) model->capture.wait_for_release = 0;
        return;
    }
    const int target = capture.target;
    if (device < 0 || target < 0 || target > 3 || !binds_console_is(model, "psx")) return;
    // SDL orders the D-pad buttons up, down, left, right from 11, so target 2 tests bit 13, left.
    const int button = SDL_CONTROLLER_BUTTON_DPAD_UP + target;
    if (!(pui_gamepad_buttons(device) & (1u << button))) return;
    binds_set_pad_binding(model, player + 1, target, 1, button, 0);
    if (capture.map_all) launcher_model_capture_next(model);
    else launcher_model_cancel_capture(model);
}
