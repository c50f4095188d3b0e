// The launcher's confirmations and small forms: each modal belongs to a
// request flag of the model, opens while the flag is set and closes once
// the flag is found cleared.
#pragma once

#include "launcher/model/launcher_model.h"
#include "ui_kit/launcher_theme.h"

void draw_launcher_dialogs(LauncherModel* model, const LauncherTheme& theme);
