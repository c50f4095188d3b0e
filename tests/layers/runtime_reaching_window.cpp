// A runtime service that reaches up into the window: must not compile
// (tests/layers).
#include "runtime/cheats.h"
#include "window/window_ops.h"
