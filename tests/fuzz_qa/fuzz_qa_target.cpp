// Feeds the bytes through the line reader to the machine's QA handlers
// (RAM, cheats, save states, the ring dump) and the chat commands, on a
// machine powered once with a small program of our own. The file commands
// run only on bare names, so a mutated path never leaves the scratch folder;
// the numbers and strings of every request reach the handlers as sent.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cartridge/cart_loader.h"
#include "core/frame_runner.h"
#include "fuzz_qa.h"
#include "machine/machine.h"
#include "qa/tcp_commands.h"
#include "qa/tcp_request.h"
#include "records/input_file.h"
#include "runtime/cheats.h"

unsigned long long fuzz_qa_handled = 0;

namespace {

// A path argument the handler may use here: absent, or a bare name.
bool stays_here(const char* line) {
    const char* at = json_find_key(line, "path");
    if (!at) return true;
    char path[1024];
    if (!json_get_string(line, "path", path, sizeof path)) return true;  // refused by the handler itself
    return !std::strchr(path, '/') && std::strcmp(path, "..") != 0;
}

template <TcpHandler handler>
void in_scratch(int32_t id, const char* line) {
    if (!stays_here(line)) return tcp_reply_error(id, "fuzz: paths stay in the scratch folder");
    fuzz_qa_handled += 1;
    handler(id, line);
}

template <TcpHandler handler>
void counted(int32_t id, const char* line) {
    fuzz_qa_handled += 1;
    handler(id, line);
}

void set_up() {
    std::vector<uint8_t> program;
    InputProblem problem;
    if (!input_read_all(FUZZ_QA_PROGRAM, image_file_cap, program, problem) ||
        !cart_load_image(program.data(), program.size())) {
        std::fprintf(stderr, "fuzz_qa: cannot load %s\n", FUZZ_QA_PROGRAM);
        std::exit(2);
    }
    machine_power_on(0);
    cpu_run_frame();
    tcp_register_command("read_ram", nullptr, counted<tcp_read_ram>);
    tcp_register_command("write_ram", nullptr, counted<tcp_write_ram>);
    tcp_register_command("cheat", nullptr, counted<tcp_cheat>);
    tcp_register_command("ring_dump", nullptr, in_scratch<tcp_ring_dump>);
    tcp_register_command("save_state", nullptr, in_scratch<tcp_save_state>);
    tcp_register_command("load_state", nullptr, in_scratch<tcp_load_state>);
    chat_register_commands();
    tcp_register_help();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        set_up();
        ready = true;
    }
    static TcpLineReader reader;
    tcp_reader_reset(reader);
    tcp_reader_feed(reader, reinterpret_cast<const char*>(data), size);
    // Holds set by one input must not pile up over the run.
    static CheatCommand unhold_all;
    static const bool parsed = [] {
        char error[96];
        return cheat_parse("UNHOLD ALL", unhold_all, error, sizeof error);
    }();
    if (parsed) cheat_apply_now(unhold_all);
    return 0;
}
