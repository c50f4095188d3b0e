// The game build's hooks record: the game module on the runtime's machine.
// Only game executables link this unit; the default build keeps the empty
// record of game_hooks_default.cpp.
#include "runtime/game_hooks.h"
#include "game/vek_hooks.h"
#include "game/vek_machine.h"

const GameHooks* vek_game_hooks() {
    vek_use_machine(vek_runtime_machine());
    return vek_module_hooks();
}
