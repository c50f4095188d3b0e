/*
 * Keeps one page state for the whole process, tied to the model pointer last asked for. The status
 * functions go through the same lookup, so they too can switch the state to another model.
 */
#include "launcher/netplay/netplay_records.h"

#include <cstdarg>
#include <cstdio>

namespace {

NetplayPageState page_state;
const LauncherModel* page_state_model = nullptr;

}  // namespace

void netplay_page_state_defaults(NetplayPageState& state) {
    state = NetplayPageState{};
    state.input_delay = 4;
    state.input_prediction = 8;
    state.rollback_enabled = 1;
}

NetplayPageState& netplay_page_state(const LauncherModel* model) {
    // A change of pointer discards everything, status text included; repeated calls with the same
    // pointer keep the edits made through the returned reference.
    if (model != page_state_model) {
        page_state_model = model;
        netplay_page_state_defaults(page_state);
    }
    return page_state;
}

const NetplayServiceTable* netplay_service(const LauncherModel* model) {
    return model && model->netplay_available ? model->netplay_service : nullptr;
}

void netplay_set_status(LauncherModel* model, const char* format, ...) {
    NetplayPageState& state = netplay_page_state(model);
    va_list args;
    va_start(args, format);
    std::vsnprintf(state.status, sizeof state.status, format, args);
    va_end(args);
}

const char* netplay_status(const LauncherModel* model) { return netplay_page_state(model).status; }
