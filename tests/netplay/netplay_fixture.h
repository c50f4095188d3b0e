// A launcher model with the fake netplay service installed, fresh page state
// and fresh process state for each test, and the model states the pages ask
// about (a playable selection, netplay offered, busy UDP ports).
#pragma once

#include "fake_netplay_service.h"
#include "launcher/model/console_profile.h"
#include "launcher/model/moderation.h"
#include "launcher/netplay/netplay_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// UDP ports held bound on every IPv4 address for the life of the record.
class UdpPortHold {
public:
    explicit UdpPortHold(std::vector<int> ports);
    ~UdpPortHold();
    UdpPortHold(const UdpPortHold&) = delete;
    UdpPortHold& operator=(const UdpPortHold&) = delete;

private:
    std::vector<int> descriptors_;
};

// A base port of this test process's own, away from the launcher's defaults,
// so tests running side by side do not hold each other's ports.
int test_port_base();

class NetplayFixture : public ::testing::Test {
protected:
    std::unique_ptr<LauncherModel> owned = std::make_unique<LauncherModel>();
    LauncherModel* model = owned.get();
    FakeNetplay fake;
    NetplayPageState* state = nullptr;
    std::vector<std::string> moderated;

    void SetUp() override {
        netplay_actions_reset_process_state();
        fake_netplay_install(fake);
        model->netplay_available = 1;
        model->netplay_service = &fake.table;
        model->content_noun = "ROM";
        model->selected_lobby = -1;
        model->max_players = 2;
        can_play(true);
        state = &model->netplay_page;
        netplay_page_state_defaults(*state);
    }
    void TearDown() override {
        for (const std::string& id : moderated)
            moderation_set(id.c_str(), "", 0);
    }
    void without_service() {
        model->netplay_available = 0;
        model->netplay_service = nullptr;
    }
    // A selection the launcher may play (a readable file with nothing to
    // verify it against), or none.
    void can_play(bool playable) {
        model->verdict.selected = playable;
        std::snprintf(model->verdict.path, sizeof model->verdict.path, "%s", playable ? "/roms/game.nes" : "");
        std::snprintf(model->verdict.size_text, sizeof model->verdict.size_text, "%s", playable ? "0.25 MB" : "--");
    }
    // Netplay is refused for a disc system without an accepted disc.
    void can_netplay(bool offered) { model->profile = offered ? nullptr : console_profile_by_id("psx"); }
    void moderate(const char* id, int level) {
        moderated.push_back(id);
        moderation_set(id, id, level);
    }
    std::string status() const { return state->status; }
};
