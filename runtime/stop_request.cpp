#include "runtime/stop_request.h"

#include <csignal>

#include "records/atomic_file.h"

namespace {

volatile sig_atomic_t requested_by;

// The first request is noted and the run ends at the next frame; a second
// one ends the process at once, without leaving a half-written file's
// temporary behind.
void note_signal(int signal_number) {
    if (!requested_by) {
        requested_by = signal_number;
        return;
    }
    atomic_write_abandon();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void set_handlers(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

void stop_request_arm() {
    requested_by = 0;
    set_handlers(note_signal);
}

void stop_request_disarm() { set_handlers(SIG_DFL); }

int stop_request_signal() { return requested_by; }
