// The default build carries no game module: its hooks record is empty, so
// the runtime runs every cartridge with its own defaults. The game build
// replaces this file with the game's own record.
#include "runtime/game_hooks.h"

namespace {
const GameHooks empty_game_hooks = {};
}

const GameHooks* vek_game_hooks() { return &empty_game_hooks; }
