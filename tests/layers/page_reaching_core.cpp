// A launcher page that reaches past the session into the CPU core: must not
// compile (tests/layers).
#include "settings/window_settings.h"
#include "core/bus.h"
