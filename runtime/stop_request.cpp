#include "runtime/stop_request.h"

#include <csignal>

namespace {

volatile sig_atomic_t requested_by;

void note_signal(int signal_number) { requested_by = signal_number; }

void set_handlers(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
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
