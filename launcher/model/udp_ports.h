// Probes for a free local UDP port for netplay hosting (bound and released
// at once, never kept), and edits of "host:port" address texts.
#pragma once

#include <cstddef>

int netplay_udp_port_free(int port);
int netplay_find_free_udp_port(int start, int span);
int netplay_local_host_address(char* buffer, size_t size);
int netplay_port_of_address(const char* text);
int netplay_set_address_port(char* text, size_t size, int port);
