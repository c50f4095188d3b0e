// Thread pinning (CYC_PIN): the emulation thread on one logical CPU of the
// second core of the L3 group with the most cores, the main thread on every
// CPU of that group outside the emulation's core.
#pragma once

#include <sched.h>
#include <string>

struct ThreadPinPlan {
    bool pinned;
    cpu_set_t emulation;
    cpu_set_t main;
    int cores;            // cores of the chosen L3 group
    std::string message;  // the "[cyc threads]" line, with its newline
};

// The plan for these allowed CPUs, from the topology under sysfs_root
// ("/sys/devices/system/cpu" on a real machine).
ThreadPinPlan thread_pin_plan_for(const cpu_set_t& allowed, const char* sysfs_root);
// Pins the calling thread: 1 emulation, 0 main. Makes the plan (and prints
// its line) on first use.
void thread_pin_current(int which);
