// A launcher model with the fake netplay service installed, fresh page state
// and fresh process state for each test.
#pragma once

#include "fake_netplay_service.h"
#include "model_stand_ins.h"
#include "launcher/netplay/netplay_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class NetplayFixture : public ::testing::Test {
protected:
    std::unique_ptr<LauncherModel> owned = std::make_unique<LauncherModel>();
    LauncherModel* model = owned.get();
    FakeNetplay fake;
    NetplayPageState* state = nullptr;

    void SetUp() override {
        model_stand_ins_reset();
        netplay_actions_reset_process_state();
        fake_netplay_install(fake);
        model->netplay_available = 1;
        model->netplay_service = &fake.table;
        model->content_noun = "ROM";
        model->selected_lobby = -1;
        state = &netplay_page_state(model);
        netplay_page_state_defaults(*state);
    }
    void without_service() {
        model->netplay_available = 0;
        model->netplay_service = nullptr;
    }
    std::string status() const { return state->status; }
};
