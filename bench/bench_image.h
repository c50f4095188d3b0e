// The benchmarks' one way of reading a cartridge image: the runtime's own
// input checks, and an empty result (with the reason printed) when the file
// is missing or refused, so a benchmark skips what is not there.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "records/input_file.h"

inline std::vector<uint8_t> bench_read_image(const std::string& path) {
    std::vector<uint8_t> bytes;
    InputProblem problem;
    if (!input_read_all(path.c_str(), image_file_cap, bytes, problem))
        std::fprintf(stderr, "%s: %s\n", path.c_str(), problem.reason);
    return bytes;
}
