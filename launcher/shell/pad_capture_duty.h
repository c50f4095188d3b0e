// The gamepad capture's work that no SDL event starts, run once a frame
// after the controllers were polled: a capture waiting for the controller to
// be let go ends its wait once the player's controller is idle, and on the
// PlayStation a D-pad direction already held when its capture starts is
// taken without waiting for another press.
#pragma once

#include "launcher/model/launcher_model.h"

void pui_gamepad_capture_duty(LauncherModel* model);
