// In-between picture schedule arithmetic and the thread pinning plan over a
// made-up CPU topology.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atomic_file_test_support.h"
#include "window/inbetween.h"
#include "window/thread_pin.h"
#include "window/window_pacing.h"

namespace {

TEST(InbetweenSchedule, PhasesByPresentRate) {
    const uint64_t frequency = 1000000000;  // nanosecond ticks
    const uint64_t paced = uint64_t(paced_5994_period * frequency);
    const uint64_t machine = uint64_t(0.016639267339780495 * frequency);
    const struct {
        uint32_t rate;
        uint64_t period;
        std::vector<double> phases;
    } cases[] = {
        {60, machine, {}},
        // Not a multiple of 60: unpaced, and its one picture at 1/90 s would
        // start less than half an interval before the next frame.
        {90, machine, {}},
        {120, paced, {0.4995}},
        {144, paced, {0.41625}},
        {240, paced, {0.24975, 0.4995, 0.74925}},
    };
    for (const auto& c : cases) {
        const std::vector<double> phases = inbetween_phases(frequency, c.rate, c.period);
        ASSERT_EQ(phases.size(), c.phases.size()) << c.rate;
        for (size_t i = 0; i < phases.size(); ++i) EXPECT_NEAR(phases[i], c.phases[i], 0.0001) << c.rate;
    }
}

// A sysfs-like tree: per CPU its package, core and L3 id.
struct Topology {
    ScratchDir dir;
    void cpu(int n, int package, int core, int l3) {
        const std::string base = dir.file("cpu" + std::to_string(n));
        std::filesystem::create_directories(base + "/topology");
        std::filesystem::create_directories(base + "/cache/index3");
        std::ofstream(base + "/topology/physical_package_id") << package << "\n";
        std::ofstream(base + "/topology/core_id") << core << "\n";
        std::ofstream(base + "/cache/index3/id") << l3 << "\n";
    }
    ThreadPinPlan plan(int count) {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        for (int n = 0; n < count; ++n) CPU_SET(n, &allowed);
        return thread_pin_plan_for(allowed, dir.path().c_str());
    }
};

TEST(ThreadPinPlan, FourCoresEightThreads) {
    Topology t;
    for (int n = 0; n < 8; ++n) t.cpu(n, 0, n % 4, 0);  // CPUs n and n + 4 share core n % 4
    const ThreadPinPlan plan = t.plan(8);
    EXPECT_TRUE(plan.pinned);
    EXPECT_EQ(plan.message, "[cyc threads] emulation on CPU 1, main on CPUs 0,2,3,4,6,7 (same L3, 4 cores; CYC_PIN=0 "
                            "turns this off)\n");
}

TEST(ThreadPinPlan, TwoCores) {
    Topology t;
    t.cpu(0, 0, 0, 0);
    t.cpu(1, 0, 1, 0);
    const ThreadPinPlan plan = t.plan(2);
    EXPECT_TRUE(plan.pinned);
    EXPECT_EQ(plan.message, "[cyc threads] emulation on CPU 1, main on CPUs 0 (same L3, 2 cores; CYC_PIN=0 turns this "
                            "off)\n");
}

TEST(ThreadPinPlan, OneCorePerL3GroupIsNotPinned) {
    Topology t;
    t.cpu(0, 0, 0, 0);
    t.cpu(1, 0, 1, 1);
    const ThreadPinPlan plan = t.plan(2);
    EXPECT_FALSE(plan.pinned);
    EXPECT_EQ(plan.message, "[cyc threads] fewer than 2 cores available: threads not pinned\n");
    Topology two_threads_one_core;
    two_threads_one_core.cpu(0, 0, 0, 0);
    two_threads_one_core.cpu(1, 0, 0, 0);
    EXPECT_FALSE(two_threads_one_core.plan(2).pinned);
}

TEST(ThreadPinPlan, WithoutTopologyFilesEachCpuIsACore) {
    Topology empty;  // no files: each CPU its own core, all in package 0
    const ThreadPinPlan plan = empty.plan(3);
    EXPECT_TRUE(plan.pinned);
    EXPECT_EQ(plan.message, "[cyc threads] emulation on CPU 1, main on CPUs 0,2 (same L3, 3 cores; CYC_PIN=0 turns "
                            "this off)\n");
}

}  // namespace
