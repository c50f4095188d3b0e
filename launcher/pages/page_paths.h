// Paths picked on the pages land in fixed text fields; a path cut to fit
// would name another file, so an over-long one is refused instead.
#pragma once

#include <cstddef>

#include "launcher/model/launcher_model.h"

// True for a path that fits a field of capacity bytes (its terminator
// included). Otherwise false, with a sentence in the model's status line;
// a null path (a cancelled picker) is false and says nothing.
bool page_path_fits(LauncherModel* model, const char* path, size_t capacity);
