/*
 * Reads core and cache numbers for the allowed CPUs, groups the CPUs by shared L3 cache and turns
 * the best group into two CPU masks, one per thread. The planning function changes no thread, so
 * it can run against any directory laid out like sysfs. thread_pin_current builds the plan once,
 * keeps it for the process and applies one of its masks to whichever thread calls it.
 */
#include "window/thread_pin.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// CPUs numbered 256 and up are left out of the plan and of the printed lists.
constexpr int scanned_cpus = 256;

// A non-negative decimal number from a sysfs file, or -1.
long read_number(const char* root, int cpu, const char* leaf) {
    char path[512];
    std::snprintf(path, sizeof path, "%s/cpu%d/%s", root, cpu, leaf);
    FILE* file = std::fopen(path, "r");
    if (!file) return -1;
    long value = -1;
    if (std::fscanf(file, "%ld", &value) != 1) value = -1;
    std::fclose(file);
    return value;
}

// The keys include the package number because core and cache numbers can repeat between packages:
// core 3 of package 0 has key 3, core 3 of package 1 has key 65539.
struct Cpu {
    int number;
    long core_key;
    long l3_key;
};

std::string cpu_list(const cpu_set_t& set) {
    std::string text;
    // The length limit keeps a list to at most 503 characters, so two lists and the fixed text fit
    // the 1200-byte message line.
    for (int cpu = 0; cpu < scanned_cpus && text.size() < 500; ++cpu) {
        if (!CPU_ISSET(cpu, &set)) continue;
        if (!text.empty()) text += ",";
        text += std::to_string(cpu);
    }
    return text;
}

ThreadPinPlan not_pinned(const char* line) {
    ThreadPinPlan plan = {};
    plan.message = line;
    return plan;
}

}  // namespace

ThreadPinPlan thread_pin_plan_for(const cpu_set_t& allowed, const char* root) {
    const char* fewer = "[cyc threads] fewer than 2 cores available: threads not pinned\n";
    std::vector<Cpu> cpus;
    for (int cpu = 0; cpu < scanned_cpus; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        long package = read_number(root, cpu, "topology/physical_package_id");
        if (package < 0) package = 0;
        const long core = read_number(root, cpu, "topology/core_id");
        const long l3 = read_number(root, cpu, "cache/index3/id");
        // Without a core number the CPU counts as a core of its own; without an L3 number the
        // whole package counts as one group.
        cpus.push_back({cpu, core >= 0 ? package * 65536 + core : cpu, l3 >= 0 ? package * 65536 + l3 : package});
    }
    if (cpus.empty()) return not_pinned(fewer);
    // The L3 group with the most distinct cores; the first on a tie.
    long best_l3 = 0;
    int best_cores = 0;
    std::vector<long> seen_l3;
    for (const Cpu& c : cpus) {
        bool seen = false;
        for (long key : seen_l3) seen = seen || key == c.l3_key;
        if (seen) continue;
        seen_l3.push_back(c.l3_key);
        // Counts cores, not CPUs: four CPUs with core keys 0, 0, 1, 1 make two.
        std::vector<long> cores;
        for (const Cpu& d : cpus) {
            if (d.l3_key != c.l3_key) continue;
            bool known = false;
            for (long key : cores) known = known || key == d.core_key;
            if (!known) cores.push_back(d.core_key);
        }
        if (int(cores.size()) > best_cores) {
            best_cores = int(cores.size());
            best_l3 = c.l3_key;
        }
    }
    if (best_cores < 2) return not_pinned(fewer);
    std::vector<Cpu> group;
    for (const Cpu& c : cpus)
        if (c.l3_key == best_l3) group.push_back(c);
    // The group is in ascending CPU order, so this finds the first CPU outside the first one's
    // core. At least two cores are known to exist, so the pointer is set. With core pairs 0/4,
    // 1/5, 2/6 and 3/7 the emulation gets CPU 1 and the main thread 0, 2, 3, 4, 6 and 7.
    const Cpu* emulation = nullptr;
    for (const Cpu& c : group) {
        if (c.core_key != group.front().core_key) {
            emulation = &c;
            break;
        }
    }
    ThreadPinPlan plan = {};
    plan.pinned = true;
    plan.cores = best_cores;
    CPU_ZERO(&plan.emulation);
    CPU_ZERO(&plan.main);
    CPU_SET(emulation->number, &plan.emulation);
    // The emulation core's other hyper-threads stay idle.
    for (const Cpu& c : group)
        if (c.core_key != emulation->core_key) CPU_SET(c.number, &plan.main);
    char line[1200];
    std::snprintf(line, sizeof line,
                  "[cyc threads] emulation on CPU %s, main on CPUs %s (same L3, %d cores; CYC_PIN=0 turns this off)\n",
                  cpu_list(plan.emulation).c_str(), cpu_list(plan.main).c_str(), plan.cores);
    plan.message = line;
    return plan;
}

void thread_pin_current(int which) {
    // These have no lock of their own, so the first call must finish before another thread makes
    // one.
    static bool made = false;
    static ThreadPinPlan plan = {};
    if (!made) {
        made = true;
        const char* pin = std::getenv("CYC_PIN");
        cpu_set_t allowed;
        // Any value starting with 0 turns pinning off. If the affinity query fails, the plan stays
        // unpinned with an empty message and nothing is printed.
        if (pin && pin[0] == '0') {
            plan = not_pinned("[cyc threads] CYC_PIN=0: threads not pinned\n");
        } else if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
            plan = thread_pin_plan_for(allowed, "/sys/devices/system/cpu");
        }
        if (!plan.message.empty()) std::fputs(plan.message.c_str(), stderr);
    }
    if (!plan.pinned) return;
    const cpu_set_t& set = which ? plan.emulation : plan.main;
    if (sched_setaffinity(0, sizeof set, &set) != 0)
        std::fprintf(stderr, "[cyc threads] could not pin the %s thread\n", which ? "emulation" : "main");
}
