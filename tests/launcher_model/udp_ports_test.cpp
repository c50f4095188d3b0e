/*
 * Checks the netplay port probe, the search for a free port and the helpers that read or change
 * the port in an address text. The probe and search tests use real sockets: HeldPort objects keep
 * ports busy while the functions under test try to bind them. The address helpers are checked on
 * plain strings.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "launcher/model/udp_ports.h"

namespace {

// Holds a UDP port on the loopback address, which makes the wildcard bind
// of the probe fail. Port 0 takes any free one.
struct HeldPort {
    int descriptor = -1;
    int port = 0;
    explicit HeldPort(int wanted = 0) {
        descriptor = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(wanted));
        // On failure port stays 0, which is how the tests notice it; the descriptor is still
        // closed by the destructor.
        if (bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
        socklen_t length = sizeof address;
        // With a wanted port of 0 the system picks the number during bind, so it has to be read
        // back.
        getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    // The object owns its descriptor. A copy would close it a second time, so the array below
    // builds its elements in place.
    ~HeldPort() { close(descriptor); }
};

}  // namespace

TEST(UdpPorts, ProbesSeeHeldPorts) {
    HeldPort held;
    ASSERT_GT(held.port, 0);
    EXPECT_EQ(netplay_udp_port_free(held.port), 0);
    // 0 would bind to a port of the system's choice, and 65536 does not fit 16 bits; both count as
    // not free.
    EXPECT_EQ(netplay_udp_port_free(0), 0);
    EXPECT_EQ(netplay_udp_port_free(65536), 0);
    const int found = netplay_find_free_udp_port(held.port, 50);
    EXPECT_GT(found, held.port);
    EXPECT_EQ(netplay_udp_port_free(found), 1);  // released again after the probe
}

TEST(UdpPorts, SearchNeverPassesTheLastPort) {
    // Start five below the top: only the last six ports can be tried.
    HeldPort held[6] = {HeldPort(65530), HeldPort(65531), HeldPort(65532),
                        HeldPort(65533), HeldPort(65534), HeldPort(65535)};
    bool all_held = true;
    // One port that could not be taken would give the search a different result, so the test is
    // skipped then.
    for (const HeldPort& h : held) all_held = all_held && h.port != 0;
    if (!all_held) GTEST_SKIP() << "another program uses one of the top ports";
    EXPECT_EQ(netplay_find_free_udp_port(65530, 100), -1);
}

TEST(UdpPorts, LocalHostAddress) {
    char buffer[32];
    ASSERT_EQ(netplay_local_host_address(buffer, sizeof buffer), 0);
    ASSERT_EQ(std::strncmp(buffer, "0.0.0.0:", 8), 0) << buffer;
    const int port = std::atoi(buffer + 8);
    EXPECT_GE(port, 7778);
    EXPECT_LE(port, 7809);
    char small[15];
    EXPECT_EQ(netplay_local_host_address(small, sizeof small), -1);
}

TEST(UdpPorts, AddressTexts) {
    // A port that is missing, too large or followed by letters gives 7777. In "[::1]:9" only the
    // colon after the bracket starts the port.
    const struct {
        const char* text;
        int port;
    } ports[] = {{"host:7000", 7000}, {"host:70000", 7777}, {"host:", 7777}, {"", 7777}, {nullptr, 7777},
                 {"[::1]:9", 9},      {"noport", 7777},     {"h:12x", 7777}};
    for (const auto& c : ports) EXPECT_EQ(netplay_port_of_address(c.text), c.port) << (c.text ? c.text : "(null)");
    char text[32] = "lobby.example:7777";
    EXPECT_EQ(netplay_set_address_port(text, sizeof text, 8000), 0);
    EXPECT_STREQ(text, "lobby.example:8000");
    char empty[32] = "";
    EXPECT_EQ(netplay_set_address_port(empty, sizeof empty, 1234), 0);
    EXPECT_STREQ(empty, "0.0.0.0:1234");
    char tight[8] = "abc:1";
    // "abc:65535" needs 10 bytes and there are 8, so the call fails and must leave the old text
    // whole.
    EXPECT_EQ(netplay_set_address_port(tight, sizeof tight, 65535), -1);
    EXPECT_STREQ(tight, "abc:1");
    EXPECT_EQ(netplay_set_address_port(text, sizeof text, 0), -1);
}
