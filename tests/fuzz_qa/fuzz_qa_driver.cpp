// A small driver for the QA handler target when no libFuzzer is linked: it
// starts from valid requests of every handler and mutates the values that
// the handlers range-check (numbers near the edges of 16, 32 and 64 bits,
// negative and hexadecimal forms, long strings and escapes).
#include <random>
#include <string>
#include <vector>

#include "fuzz_qa.h"
#include "tests/fuzz_driver/fuzz_driver.h"

namespace {

const char* const seed_lines[] = {
    "{\"cmd\":\"read_ram\",\"id\":1,\"addr\":768,\"len\":4}",
    "{\"cmd\":\"read_ram\",\"addr\":\"0xFFFF\",\"len\":1}",
    "{\"cmd\":\"write_ram\",\"addr\":\"0x300\",\"val\":90}",
    "{\"cmd\":\"cheat\",\"text\":\"HOLD 0301 77\"}",
    "{\"cmd\":\"cheat\",\"text\":\"POKE 0302 11\"}",
    "{\"cmd\":\"ring_dump\",\"path\":\"ring.txt\",\"first\":0,\"last\":5}",
    "{\"cmd\":\"save_state\",\"path\":\"s.state\"}",
    "{\"cmd\":\"load_state\",\"path\":\"s.state\"}",
    "{\"cmd\":\"save_state\",\"path\":\"caf\\u00e9\\t.state\"}",
    "{\"cmd\":\"chat_config\",\"lines\":40,\"ms\":10,\"side\":\"right\"}",
    "{\"cmd\":\"help\"}",
};

const std::string numbers[] = {"0",          "-1",         "65535",       "65536",      "4096",
                               "4097",       "2147483647", "-2147483648", "4294967295", "4294967296",
                               "9223372036854775807", "-9223372036854775808", "9223372036854775808",
                               "0x7FFFFFFFFFFFFFFF", "\"0x10\"", "1e3", "00", "-0"};
const std::string strings[] = {"\\u0000", "\\ud800", "\\udc00\\ud800", "\\u00e9", "\\\\", "\\\"", "\\/",
                               "\\x", "\\", std::string(1100, 'p'), "..", "a/b"};

std::string mutate(std::string text, std::mt19937& rng) {
    const int changes = 1 + int(rng() % 3);
    for (int c = 0; c < changes; ++c) {
        // A number value after a ':' is swapped whole for an edge value.
        std::vector<size_t> colons;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == ':') colons.push_back(i);
        if (colons.empty()) break;
        const size_t at = colons[rng() % colons.size()] + 1;
        size_t end = at;
        if (end < text.size() && text[end] == '"') {
            end = text.find('"', end + 1);
            end = end == std::string::npos ? text.size() : end + 1;
        } else {
            while (end < text.size() && text[end] != ',' && text[end] != '}') ++end;
        }
        switch (rng() % 4) {
        case 0:
        case 1: text.replace(at, end - at, numbers[rng() % std::size(numbers)]); break;
        case 2: text.replace(at, end - at, "\"" + strings[rng() % std::size(strings)] + "\""); break;
        default:
            if (!text.empty()) text[rng() % text.size()] = char(rng());
            break;
        }
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const FuzzDriver driver{
        .name = "fuzz_qa",
        .crash_file = "fuzz_qa-crash.txt",
        .clock_mask = 15,
        .loaded = &fuzz_qa_handled,
        .prepare = [] {},
        .next_input =
            [](std::mt19937& rng) {
                std::string lines;
                for (int n = 1 + int(rng() % 4); n > 0; --n)
                    lines += mutate(seed_lines[rng() % std::size(seed_lines)], rng) + "\n";
                return std::vector<uint8_t>(lines.begin(), lines.end());
            },
    };
    return fuzz_driver_main(argc, argv, driver);
}
