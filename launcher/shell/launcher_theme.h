// The launcher's theme lives in the UI kit, which the in-game overlay draws
// with too; the launcher's sources name it from here.
#pragma once

#include "ui_kit/launcher_theme.h"
