// Runs a piece of a test in a forked child and hands back what it wrote on
// standard output and standard error: the process-wide state under test
// (the emoji backend probe, the once-only log line) starts fresh there.
#pragma once

#include <functional>
#include <string>

struct ChildOutput {
    int exit_code = -1;
    std::string out;
    std::string err;
};

ChildOutput run_in_child(const std::function<int()>& body);
