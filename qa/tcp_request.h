// Turning received bytes into served requests: the line splitter with its
// limits, the refusal of anything that is not a JSON object line (a
// browser's form post must never run a command), and the dispatch by name.
#pragma once

#include <cstddef>

#include "qa/tcp_server.h"

struct TcpLineReader {
    char line[tcp_line_limit + 1];
    size_t fill;
    bool overflow;    // bytes were dropped from the current line
    bool first_done;  // the connection's first line has been served
};

void tcp_reader_reset(TcpLineReader& reader);
// Serves every complete line in data; false when the connection must be
// closed (its first line is not a JSON object).
bool tcp_reader_feed(TcpLineReader& reader, const char* data, size_t length);
// Takes data up to and including its first line end and serves that line
// (ended true), or takes all of it into the pending line (ended false);
// used gets the bytes taken. False as above. The server feeds this way so
// that it can stop between two requests when a frame's budget is spent.
bool tcp_reader_feed_line(TcpLineReader& reader, const char* data, size_t length, size_t& used, bool& ended);
