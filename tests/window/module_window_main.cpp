// The runtime with the game module's own hooks record, on any cartridge, with
// the clock slowed under ThreadSanitizer (slow_clock.h): in-between pictures
// then come late and frames run on the emulation thread while the main
// thread asks the module for its layers and pictures.
#include "entry/runtime_main.h"
#include "game/vek_hooks.h"
#include "game/vek_machine.h"
#include "runtime/game_adapter.h"
#include "slow_clock.h"

namespace {

void (*module_phase)(uint64_t user, double phase);

void delayed_phase(uint64_t user, double phase) {
    slow_clock_picture_delay();
    module_phase(user, phase);
}

}  // namespace

int main(int argc, char** argv) {
    vek_use_machine(vek_runtime_machine());
    GameHooks* hooks = vek_module_hooks();
    module_phase = hooks->set_subframe_phase;
    hooks->set_subframe_phase = delayed_phase;
    vek_use_hooks(hooks);
    return runtime_main(argc, argv);
}
