// A small driver for the line-handler fuzz target when no libFuzzer is
// linked: it starts from valid request lines (every command of the table,
// numbers in several forms, escapes) and mutates them with bytes that
// matter to the reader: newlines, NUL, quotes, backslashes, broken UTF-8,
// and runs of bytes past the line limit.
#include <random>
#include <string>
#include <vector>

#include "fuzz_tcp.h"
#include "qa/tcp_server.h"
#include "tests/fuzz_driver/fuzz_driver.h"

namespace {

const char* const seed_lines[] = {
    "{\"cmd\":\"probe\",\"id\":1,\"text\":\"a\\\"b\\\\c\\n\",\"addr\":\"0x1F\",\"on\":true}\n",
    "{\"cmd\":\"probe\",\"id\":\"7\",\"addr\":-12,\"on\":0}\n",
    "{\"cmd\":\"chat_config\",\"lines\":40,\"ms\":10,\"side\":\"right\",\"valign\":\"top\",\"show\":false}\n",
    "{\"cmd\":\"chat_state\"}\n{\"cmd\":\"chat_clear\"}\n{\"cmd\":\"help\"}\n",
    "{\"cmd\":\"chat\",\"user\":\"\xc3\xa9\",\"text\":\"\xf0\x9f\x98\x80\"}\r\n",
    "POST / HTTP/1.1\r\n\r\n{\"cmd\":\"probe\"}\n",
    "{\"cmd\":\"probe\",\"addr\":0300}\n{}\n\n{\"cmd\":\n",
};

const std::string specials[] = {"\n", std::string(1, '\0'), "\"", "\\", "\xc3", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                                "}", "{", ":", "0x", "-", "\"id\":", "\"cmd\":\"help\"", "\r"};

std::vector<uint8_t> mutate(std::string text, std::mt19937& rng) {
    const int changes = 1 + int(rng() % 4);
    for (int c = 0; c < changes; ++c) {
        const size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
        switch (rng() % 6) {
        case 0: text.insert(at, specials[rng() % std::size(specials)]); break;
        case 1:
            if (at < text.size()) text[at] = char(rng());
            break;
        case 2:
            if (at < text.size()) text.erase(at, 1 + rng() % 8);
            break;
        case 3: text.insert(at, std::string(tcp_line_limit - 8 + rng() % 16, char('a' + rng() % 26))); break;
        case 4: text += seed_lines[rng() % std::size(seed_lines)]; break;
        default: text.insert(at, text.substr(0, at)); break;
        }
    }
    return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

int main(int argc, char** argv) {
    const FuzzDriver driver{
        .name = "fuzz_tcp",
        .crash_file = "fuzz_tcp-crash.txt",
        .clock_mask = 63,
        .loaded = &fuzz_tcp_loaded,
        .prepare = [] {},
        .next_input =
            [](std::mt19937& rng) {
                // The first byte is the chunk size the target feeds with.
                std::vector<uint8_t> input{uint8_t(rng())};
                const std::vector<uint8_t> body = mutate(seed_lines[rng() % std::size(seed_lines)], rng);
                input.insert(input.end(), body.begin(), body.end());
                return input;
            },
    };
    return fuzz_driver_main(argc, argv, driver);
}
