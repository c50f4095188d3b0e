/*
 * Hands a whole batch of PNGs to the Python decoder through one shell pipe and cuts the merged
 * stdout and stderr into a report at each "end" line. The pixels are read back separately from the
 * .rgb file named after each PNG.
 */
#include "png_decoder_client.h"

#include <cstdio>
#include <fstream>
#include <iterator>

std::vector<std::string> png_decode_independently(const std::vector<std::string>& pngs) {
    std::string command = "python3 '" PNG_DECODER "'";
    for (const std::string& png : pngs) command += " '" + png + "' '" + png + ".rgb'";
    std::vector<std::string> reports(1);
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return {"cannot run python3"};
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        if (std::string(line) == "end\n") reports.emplace_back();
        else reports.back() += line;
    }
    pclose(pipe);
    // Each "end" opens a fresh entry, so two files leave three entries and the last is dropped.
    reports.pop_back();
    return reports;
}

std::vector<uint8_t> png_decoded_rgb(const std::string& png) {
    std::ifstream in(png + ".rgb", std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
