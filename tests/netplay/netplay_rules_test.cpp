// The pure tables and rules of the netplay pages: error texts, report
// reasons, the network settings file's text, the host's port and address
// checks, and the automatic input delay and prediction.
#include "launcher/netplay/lobby_match_rules.h"
#include "launcher/netplay/netplay_network_settings.h"
#include "launcher/netplay/netplay_texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Looks up each code and checks both whether a row exists and what it holds. A code outside the
// table, an empty one or a null one must give a null row, not a default row.
TEST(NetplayTexts, LobbyErrorRows) {
    struct Case {
        const char* code;
        bool found;
        LobbyErrorEffect effect;
        const char* text_start;
    } cases[] = {
        {"name_rejected", true, LobbyErrorEffect::name_rejected, "That name can't be used."},
        {"lobby_name_rejected", true, LobbyErrorEffect::lobby_name_rejected, "That lobby name can't be used."},
        {"need_players", true, LobbyErrorEffect::status, "Need two players before starting."},
        {"peer_needs_files", true, LobbyErrorEffect::status, "Cannot start yet: a player has not selected the files"},
        {"cooldown", true, LobbyErrorEffect::cooldown, "Matchmaking: %s"},
        {"relay_unavailable", false, LobbyErrorEffect::status, ""},  // a start refusal, worded elsewhere
        {"Need_players", false, LobbyErrorEffect::status, ""},       // byte-exact
        {"", false, LobbyErrorEffect::status, ""},
        {nullptr, false, LobbyErrorEffect::status, ""},
    };
    for (const Case& c : cases) {
        const LobbyErrorRow* row = lobby_error_row(c.code);
        ASSERT_EQ(row != nullptr, c.found) << (c.code ? c.code : "null");
        // Rows with found set to false end here, after the assertion above has confirmed the null.
        // Their effect and text_start are fillers that are not compared.
        if (!row)
            continue;
        EXPECT_EQ(row->effect, c.effect) << c.code;
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // prefix test and the wording after text_start may change freely.
        EXPECT_EQ(std::string(row->text).rfind(c.text_start, 0), 0u) << row->text;
    }
}

// The index returned is used to subscript the table directly, so it has to be in range for every
// int. Indexes 0, 4 and 6 are kept, while 7, 9, -1 and the lowest int fall back to entry 0,
// "harassment". The lowest int is written as a subtraction because 2147483648 does not fit in an
// int.
TEST(NetplayTexts, ReportReasonIndexStaysInTheTable) {
    struct Case {
        int index;
        const char* code;
    } cases[] = {{0, "harassment"}, {4, "spam"}, {6, "other"}, {7, "harassment"},
                 {9, "harassment"}, {-1, "harassment"}, {-2147483647 - 1, "harassment"}};
    for (const Case& c : cases)
        EXPECT_STREQ(report_reasons[report_reason_index(c.index)].code, c.code) << c.index;
    EXPECT_STREQ(report_reasons[6].label, "Something else");
}

TEST(NetworkSettingsFile, ParseLines) {
    struct Case {
        const char* text;
        // An empty string here means that no line set the field. For "lobby_url=a=b\rjunk" the key
        // ends at the first '=', so the value keeps its second one and becomes "a=b" once the text
        // from the CR on is dropped.
        NetplayNetworkSettingsValues expected;
    } cases[] = {
        {"lobby_url=wss://lobby.example/\npreferred_ip=192.0.2.4\npreferred_port=7777\n",
         {"wss://lobby.example/", "192.0.2.4", "7777"}},
        {"preferred_port=7790\r\n", {"", "", "7790"}},                    // CR LF line end
        {"lobby_url=\npreferred_ip=10.0.0.2", {"", "10.0.0.2", ""}},      // empty value ignored, no final LF
        {"lobby_url =x\n lobby_url=y\nLOBBY_URL=z\n", {"", "", ""}},      // keys are byte-exact
        {"# comment\nnoequals\n\n=7\nother=1\n", {"", "", ""}},
        {"preferred_port=1\npreferred_port=2\n", {"", "", "2"}},          // the later line wins
        {"lobby_url=a=b\rjunk\n", {"a=b", "", ""}},                       // cut at the first CR
    };
    for (const Case& c : cases) {
        NetplayNetworkSettingsValues values = netplay_network_settings_parse(c.text);
        EXPECT_EQ(values.lobby_url, c.expected.lobby_url) << c.text;
        EXPECT_EQ(values.preferred_ip, c.expected.preferred_ip) << c.text;
        EXPECT_EQ(values.preferred_port, c.expected.preferred_port) << c.text;
    }
}

TEST(NetworkSettingsFile, TextRoundTripsAndKeepsOneLineAValue) {
    std::string text = netplay_network_settings_text("wss://lobby/", "192.0.2.9", "7800");
    EXPECT_EQ(text, "lobby_url=wss://lobby/\npreferred_ip=192.0.2.9\npreferred_port=7800\n");
    // Parsing the text just written ties the two functions together: a key spelled differently in
    // one of them would come back empty.
    NetplayNetworkSettingsValues back = netplay_network_settings_parse(text);
    EXPECT_EQ(back.lobby_url, "wss://lobby/");
    EXPECT_EQ(back.preferred_ip, "192.0.2.9");
    EXPECT_EQ(back.preferred_port, "7800");

    // A value with a line break (from the service) cannot add a line.
    text = netplay_network_settings_text("u", "1.2.3.4\nlobby_url=evil", nullptr);
    EXPECT_EQ(text, "lobby_url=u\npreferred_ip=1.2.3.4\npreferred_port=\n");
}

TEST(NetworkSettingsFile, WriteCreatesTheFolderOrSaysWhyNot) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    std::string root = ::testing::TempDir() + "netplay_write_" + std::to_string(::getpid());
    std::string folder = root + "/saves/netplay";
    std::string path = folder + "/network settings";
    char msg[256] = "";
    // Two missing levels, saves and netplay, have to be created below root. The assertion is fatal
    // because the blocked case further down needs root to exist.
    ASSERT_TRUE(netplay_network_settings_write(folder.c_str(), path.c_str(), "lobby_url=x\n", msg, sizeof msg));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "lobby_url=x\n");

    // A file where the folder should be: nothing is written, and the sentence says where.
    std::string blocked = root + "/blocked";
    // The temporary stream closes at the end of this statement, so the plain file is in place
    // before the write is tried.
    std::ofstream(blocked) << "not a folder";
    std::string blocked_path = blocked + "/network settings";
    EXPECT_FALSE(netplay_network_settings_write(blocked.c_str(), blocked_path.c_str(), "x", msg, sizeof msg));
    // The message must name the full path of the file, not just the folder. Searching for a part
    // of it leaves the rest of the sentence free.
    EXPECT_NE(std::string(msg).find("Could not save the network settings to \"" + blocked_path + "\""),
              std::string::npos)
        << msg;
}

// A valid port is one to five digits with a value from 1 to 65535, with no sign or space. Leading
// zeros count towards the length: "00080" passes, but "000080" is refused although both mean 80.
TEST(HostLobbyChecks, PortText) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {{"1", true},      {"7777", true},   {"65535", true},  {"65536", false}, {"0", false},
                 {"-1", false},    {"+80", false},   {" 80", false},   {"80 ", false},   {"", false},
                 {nullptr, false}, {"00080", true},  {"000080", false}, {"99999999999", false}};
    for (const Case& c : cases)
        EXPECT_EQ(netplay_port_text_valid(c.text), c.valid) << (c.text ? c.text : "null");
}

TEST(HostLobbyChecks, AdvertisedAddress) {
    EXPECT_TRUE(netplay_advertised_address_usable("192.0.2.1"));
    EXPECT_FALSE(netplay_advertised_address_usable(""));
    EXPECT_FALSE(netplay_advertised_address_usable(nullptr));
    // Being non-empty is not enough: status words standing in the address's place must be refused
    // too.
    EXPECT_FALSE(netplay_advertised_address_usable("Unavailable"));
    EXPECT_FALSE(netplay_advertised_address_usable("Detecting..."));
}

// With rollback the delay climbs in steps at latencies 50, 80, 120, 160 and 200, going 4, 5, 7, 8,
// 9, 10 and staying at 10. Without it, 33 still gives 4, 34 gives 5, and large values stop at 20.
// The largest int must also give 20, so the arithmetic may not overflow, and a negative latency
// gets the minimum of 4.
TEST(MatchStartRules, AutomaticDelayAndPrediction) {
    struct Case {
        int latency;
        bool rollback;
        int delay;
    } cases[] = {
        {0, true, 4},    {49, true, 4},   {50, true, 5},    {79, true, 5},   {80, true, 7},   {119, true, 7},
        {120, true, 8},  {130, true, 8},  {159, true, 8},   {160, true, 9},  {199, true, 9},  {200, true, 10},
        {5000, true, 10}, {0, false, 4},  {1, false, 4},    {33, false, 4},  {34, false, 5},  {130, false, 7},
        {700, false, 20}, {2147483647, false, 20}, {-5, false, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(netplay_auto_input_delay(c.latency, c.rollback), c.delay) << c.latency << " " << c.rollback;

    // Prediction is worked out from the delay, not the latency. These rows fit delay plus 4, held
    // between 6 and 16: 8 gives 12, 0 gives 6 instead of 4, and 20 gives 16 instead of 24.
    struct Prediction {
        int delay;
        int prediction;
    } predictions[] = {{8, 12}, {4, 8}, {0, 6}, {12, 16}, {20, 16}};
    for (const Prediction& p : predictions)
        EXPECT_EQ(netplay_auto_input_prediction(p.delay), p.prediction) << p.delay;
}

}  // namespace
