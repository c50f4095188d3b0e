/*
 * Keeps UDP ports busy with bound sockets until the hold is destroyed, and derives a port base
 * from the process id.
 */
#include "netplay_fixture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

UdpPortHold::UdpPortHold(std::vector<int> ports) {
    for (int port : ports) {
        const int descriptor = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(static_cast<uint16_t>(port));
        // A port that cannot be bound is skipped silently.
        if (descriptor >= 0 && bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            descriptors_.push_back(descriptor);
        else if (descriptor >= 0)
            close(descriptor);
    }
}

UdpPortHold::~UdpPortHold() {
    for (int descriptor : descriptors_)
        close(descriptor);
}

// Bases are 50 ports apart, from 40000 to 59950: pid 1234 gives 41700.
int test_port_base() { return 40000 + static_cast<int>(getpid() % 400) * 50; }
