/*
 * Finds a local UDP port by test-binding an IPv4 socket, and reads or rewrites the port at the end
 * of an address text. The search walks upward from a start port and reports the first one that
 * binds, and the hosting address is built from such a search. Nothing is shared between calls.
 */
#include "launcher/model/udp_ports.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int default_port = 7777;
constexpr int default_span = 32;
constexpr int host_address_first_port = 7778;
constexpr int host_address_span = 32;
constexpr size_t host_part_limit = 63;

bool valid_port(long port) { return port >= 1 && port <= 65535; }

}  // namespace

int netplay_udp_port_free(int port) {
    // Port 0 has to be refused here, because bind would accept it by picking some free port
    // itself.
    if (!valid_port(port)) return 0;
    const int descriptor = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (descriptor < 0) return 0;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(uint16_t(port));
    const bool bound = bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(descriptor);
    return bound ? 1 : 0;
}

int netplay_find_free_udp_port(int start, int span) {
    if (!valid_port(start)) start = default_port;
    if (span <= 0) span = default_span;
    // With the defaults this tries 7777 to 7808; the sum is made in long, so a large span cannot
    // overflow int.
    for (long port = start; port < long(start) + span && port <= 65535; ++port)
        if (netplay_udp_port_free(int(port))) return int(port);
    return -1;
}

int netplay_local_host_address(char* buffer, size_t size) {
    if (!buffer || size < 16) return -1;
    const int port = netplay_find_free_udp_port(host_address_first_port, host_address_span);
    if (port < 0) return -1;
    const int length = std::snprintf(buffer, size, "0.0.0.0:%d", port);
    return length > 0 && size_t(length) < size ? 0 : -1;
}

int netplay_port_of_address(const char* text) {
    const char* colon = text ? std::strrchr(text, ':') : nullptr;
    if (!colon || !colon[1]) return default_port;
    char* end = nullptr;
    const long port = std::strtol(colon + 1, &end, 10);
    // Trailing text gives the default: "host:80x" stops at x and yields 7777.
    return *end == '\0' && valid_port(port) ? int(port) : default_port;
}

int netplay_set_address_port(char* text, size_t size, int port) {
    if (!text || size < 4 || !valid_port(port)) return -1;
    const char* colon = std::strrchr(text, ':');
    size_t host_length = colon ? size_t(colon - text) : std::strlen(text);
    if (host_length > host_part_limit) host_length = host_part_limit;
    char host[host_part_limit + 1];
    std::memcpy(host, text, host_length);
    host[host_length] = '\0';
    char result[host_part_limit + 16];
    const int length = std::snprintf(result, sizeof result, "%s:%d", host[0] ? host : "0.0.0.0", port);
    // The result is built aside, so text stays unchanged when it would not fit.
    if (length <= 0 || size_t(length) >= size) return -1;
    std::memcpy(text, result, size_t(length) + 1);
    return 0;
}
