/*
 * Resets the netplay page state to zero, then gives three match settings nonzero starting values.
 */
#include "launcher/model/netplay_page_state.h"

void netplay_page_state_defaults(NetplayPageState& state) {
    state = NetplayPageState{};
    state.input_delay = 4;
    state.input_prediction = 8;
    state.rollback_enabled = 1;
}
