// The netplay and memory-card pages drawn in a window-less ImGui context,
// without a service (this program) and with the fake services: nothing
// crashes, and the texts the pages promise are there.
#include "fake_card_service.h"
#include "imgui_frame.h"
#include "netplay_fixture.h"

#include "launcher/netplay/netplay_mode_page.h"

namespace {

class NetplayPagesDraw : public NetplayFixture {
protected:
    ImGuiHarness ui;
};

TEST_F(NetplayPagesDraw, ModePageWithoutAService) {
    without_service();
    std::string log = ui.frames(2, [&] { draw_netplay_mode_page(model, ui.theme()); });
    EXPECT_TRUE(has_text(log, "NETPLAY"));
    EXPECT_TRUE(has_text(log, "LAN / Direct IP"));
    EXPECT_TRUE(has_text(log, "Online Netplay"));
    EXPECT_TRUE(has_text(log, "Online play is not available in this build."));
    EXPECT_FALSE(has_text(log, "Signed in"));
    EXPECT_FALSE(has_text(log, "Not signed in"));
}

TEST_F(NetplayPagesDraw, ModePageWithASignedInService) {
    fake.sign_in = 2;
    fake.account_name = "Ann";
    std::string log = ui.frames(2, [&] { draw_netplay_mode_page(model, ui.theme()); });
    EXPECT_TRUE(has_text(log, "Find players on the lobby server."));
    EXPECT_TRUE(has_text(log, "Signed in as"));
    EXPECT_TRUE(has_text(log, "Ann"));
    EXPECT_TRUE(fake_called(fake, "poll"));
}

}  // namespace
