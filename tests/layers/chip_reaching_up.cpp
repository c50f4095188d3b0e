// A chip that reaches up into the runtime: must not compile (tests/layers).
#include "runtime/cheats.h"
#include "video_audio/ppu.h"
