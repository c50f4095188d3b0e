/*
 * Checks the text report built from the performance counters, along with the address grouping and
 * bus counting that feed it. Most of the report tests capture the text with hr_report_into and
 * then reduce it in one of two ways: to a skeleton with its numbers masked, which fixes the
 * layout, or to a map of named values, which fixes the arithmetic. The counters carry over from
 * one test to the next, so value checks take a copy or a report before the scripted accesses and
 * compare differences. Reloading the machine before a fixture test restores the main context but
 * does not zero the counts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/clock.h"
#include "core/cpu_read.h"
#include "core/perf_counters.h"
#include "test_machine.h"
#include "video_audio/ppu.h"

namespace {

std::string capture_report() {
    // The buffer holds 65536 bytes. A report that was cut to fit would return 65535, so a length
    // strictly below that shows the whole text was captured.
    std::vector<char> buffer(1 << 16);
    const size_t length = hr_report_into(buffer.data(), buffer.size());
    EXPECT_LT(length, buffer.size() - 1) << "the report outgrew the test's buffer";
    return std::string(buffer.data(), length);
}

// "HR_io_read 2002=3 ..." -> {"HR_io_read.2002": 3, ...}; "HR_x disabled 1 2 ..."
// -> {"HR_x.disabled.0": 1, "HR_x.disabled.1": 2, ...}.
std::map<std::string, uint64_t> parse_report(const std::string& report) {
    std::map<std::string, uint64_t> values;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string head, word;
        words >> head;
        // These rows carry bare numbers without names, so a value is keyed by its reason and its
        // position in the row. The heading line starts with HR_reason_x_ppu, which does not match
        // here.
        if (head == "HR_x") {
            std::string reason;
            words >> reason;
            for (int column = 0; words >> word; ++column)
                values[head + "." + reason + "." + std::to_string(column)] = std::stoull(word);
            continue;
        }
        while (words >> word) {
            // Words without an equals sign are dropped, so the HR_reason_x_ppu heading adds
            // nothing to the map.
            const size_t equals = word.find('=');
            if (equals != std::string::npos)
                values[head + "." + word.substr(0, equals)] = std::stoull(word.substr(equals + 1));
        }
    }
    return values;
}

// The report's own lines, before the picture and sound units' lines, with
// every number replaced by N.
std::string report_skeleton(const std::string& report) {
    std::istringstream lines(report);
    std::string line, out;
    static const std::regex value("=[0-9]+");
    static const std::regex column(" [0-9]+");
    while (std::getline(lines, line)) {
        // Reading stops at the first line of either unit, so report lines that follow it are left
        // out of the skeleton even if they have another prefix.
        if (line.rfind("HR_ppu", 0) == 0 || line.rfind("HR_apu", 0) == 0) break;
        line = std::regex_replace(line, value, "=N");
        // Bare numbers are masked in these rows alone. Applied to the other lines, the pattern
        // would also eat register names: " 2002=N" would become " N=N".
        if (line.rfind("HR_x ", 0) == 0) line = std::regex_replace(line, column, " N");
        out += line + "\n";
    }
    return out;
}

class PerfReport : public ::testing::Test {
protected:
    // A fresh power-on leaves the main context current with no saved contexts, so a test that
    // stopped halfway cannot shift the next one's cycles to another handler.
    void SetUp() override { test_machine_load(test_program({})); }
};

}  // namespace

TEST_F(PerfReport, EveryLineHasItsFixedForm) {
    hr_count_access(BusKind::ram_r, 0x0010);  // at least one reason row
    const std::string skeleton = report_skeleton(capture_report());
    const std::string head =
        "HR_frames frames=N nmi=N irq=N\n"
        "HR_guest instructions=N main=N nmi=N irq=N cycles_main=N cycles_nmi=N cycles_irq=N\n"
        "HR_full cycles=N ctx_main=N ctx_nmi=N ctx_irq=N dma=N dma_oam=N\n"
        "HR_full_site none=N ram_r=N ram_w=N rom_fold=N fetch_rom=N code_ram=N io_r=N io_w=N watch_w=N "
        "fetch_interp=N\n"
        "HR_full_reason disabled=N int_pending=N observer=N tick_not_1=N board=N irq_line=N mmc3_irq_out=N "
        "nmi_edge=N nmi_input=N apu_oamdma=N apu_dmc=N apu_frameirq=N apu_other=N ppu_blank=N ppu_general=N "
        "ppu_unknown=N ppu_idle_end=N ppu_mmc3_a12=N ppu_line_249=N ppu_limit_nonzero=N\n"
        "HR_io_read 2002=N 2007=N ppu_other=N 4015=N 4016_7=N apu_io_other=N 4020_5fff=N 6000_7fff=N rom_8000=N "
        "ram=N\n"
        "HR_io_write w2000=N w2001=N w2002=N w2003=N w2004=N w2005=N w2006=N w2007=N w4014=N wapu_regs=N w4016=N "
        "w4018_5fff=N w6000_7fff=N w8000=N w8001=N wa000=N wa001=N wc000=N wc001=N we000=N we001=N\n"
        "HR_interval cycles=N ctx_main=N ctx_nmi=N ctx_irq=N end_limit=N end_io_read=N end_io_write=N "
        "end_cs_other=N end_other=N\n"
        "HR_interval_len_log2 b0=N b1=N b2=N b3=N b4=N b5=N b6=N b7=N b8=N b9=N b10=N b11=N b12=N b13=N b14=N "
        "b15=N b16=N\n"
        "HR_reason_x_ppu (rows: primary reason; cols: ppu blank general unknown idle_end mmc3_a12 line_249 "
        "limit_nonzero)\n";
    // This must be an assertion that ends the test, because the substr call below throws when the
    // skeleton is shorter than the expected head.
    ASSERT_EQ(skeleton.substr(0, head.size()), head);
    // Then one row per reason with a non-zero total, seven columns each.
    std::istringstream rows(skeleton.substr(head.size()));
    std::string row;
    bool disabled_seen = false;
    while (std::getline(rows, row)) {
        // The whole row has to match, so an eighth column fails as surely as a missing one.
        EXPECT_TRUE(std::regex_match(row, std::regex("HR_x [a-z0-9_]+( N){7}"))) << row;
        disabled_seen |= row == "HR_x disabled N N N N N N N";
    }
    EXPECT_TRUE(disabled_seen);
}

TEST_F(PerfReport, DerivedTotalsFollowTheCountedCycles) {
    const auto before = parse_report(capture_report());
    // The column comes from the picture unit's present state. It is read before the accesses are
    // counted and used to build the expected HR_x key, so the test does not depend on one
    // particular column.
    const int column = ppu_interval_class();
    for (int i = 0; i < 3; ++i) hr_count_access(BusKind::io_r, 0x2002);
    hr_count_access(BusKind::io_w, 0xE001);
    hr_count_access(BusKind::io_w, 0x4014);
    hr_count_access(BusKind::ram_r, 0x0300);
    hr_count_access(BusKind::ram_w, 0x0300);
    hr_count_access(BusKind::fetch_interp, 0x8000);
    hr_count_access(BusKind::watch_w, 0x0200);
    hr_count_dma_cycles(true);
    // The counting calls do not move the clock, so time is advanced by hand. Nine counted accesses
    // and one DMA cycle make these ten cycles, which is why the full total is 9 while the main
    // context is charged 10.
    clock_bus.hw.cycles += 10;
    hr.frames += 1;
    // The first index picks the length bucket and the second the cause that ended the interval:
    // [3][0] shows up as b3 and end_limit, [5][4] as b5 and end_other.
    hr.intervals[3][0] += 1;
    hr.intervals[5][4] += 2;
    // Entering the NMI handler closes the main context's span, so the ten cycles and one
    // instruction go to main. No time passes before the capture, so the handler's own cycle count
    // stays unchanged.
    hr_enter_context(0xFFFA);
    const auto after = parse_report(capture_report());
    hr_leave_context();

    // Nine accesses are counted, yet disabled rises by only 2: the RAM read and the RAM write get
    // a reason, while the I/O, interpreter fetch and watched write cycles do not.
    const std::map<std::string, uint64_t> expected_changes = {
        {"HR_frames.frames", 1},
        {"HR_frames.nmi", 1},
        {"HR_guest.instructions", 1},
        {"HR_guest.main", 1},
        {"HR_guest.cycles_main", 10},
        {"HR_full.cycles", 9},
        {"HR_full.ctx_main", 9},  // ten cycles, one of them DMA
        {"HR_full.dma", 1},
        {"HR_full.dma_oam", 1},
        {"HR_full_site.io_r", 3},
        {"HR_full_site.io_w", 2},
        {"HR_full_site.ram_r", 1},
        {"HR_full_site.ram_w", 1},
        {"HR_full_site.fetch_interp", 1},
        {"HR_full_site.watch_w", 1},
        {"HR_full_reason.disabled", 2},
        {"HR_io_read.2002", 3},
        {"HR_io_write.we001", 1},
        {"HR_io_write.w4014", 1},
        {"HR_interval.end_limit", 1},
        {"HR_interval.end_other", 2},
        {"HR_interval_len_log2.b3", 1},
        {"HR_interval_len_log2.b5", 2},
        {"HR_x.disabled." + std::to_string(column), 2},
    };
    // Keys without an expected change must stay still, which catches an access counted in a second
    // place. A key absent from the first report counts as zero, since a reason row is printed only
    // once its total is non-zero.
    for (const auto& [key, value] : after) {
        const auto old = before.find(key);
        const uint64_t change = value - (old == before.end() ? 0 : old->second);
        const auto wanted = expected_changes.find(key);
        EXPECT_EQ(change, wanted == expected_changes.end() ? 0 : wanted->second) << key;
    }
    // The loop above sees only keys that were printed, so an expected key missing from the report
    // would go unnoticed without this check.
    for (const auto& [key, value] : expected_changes) EXPECT_TRUE(after.count(key)) << key;
}

TEST_F(PerfReport, CaptureIsCutToTheBufferAndStaysTerminated) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    // Sixteen bytes leave room for fifteen characters and the terminator. The return value is the
    // length kept, not the length of the full report.
    EXPECT_EQ(hr_report_into(buffer, sizeof buffer), 15u);
    EXPECT_STREQ(buffer, "HR_frames frame");

    // With a single byte there is room for the terminator alone, so the length is 0.
    char one = 'x';
    EXPECT_EQ(hr_report_into(&one, 1), 0u);
    EXPECT_EQ(one, '\0');
    // A null buffer or a zero size yields 0, and the zero-size call leaves the earlier text in
    // place.
    EXPECT_EQ(hr_report_into(nullptr, 100), 0u);
    EXPECT_EQ(hr_report_into(buffer, 0), 0u);
    EXPECT_STREQ(buffer, "HR_frames frame");

    // Text printed after the capture goes back to standard output.
    const std::string full = capture_report();
    EXPECT_EQ(full.rfind("HR_frames frames=", 0), 0u);
}

TEST(PerfIoGroups, AddressesMapToTheirRegisterGroups) {
    struct Row {
        uint16_t address;
        const char* read_group;
        const char* write_group;
    };
    // The rows sit on the edges of the ranges and on mirrors. Below 0x4000 the low three bits
    // choose the write register, so 0x3FFA maps to 2002 and even 0x1FFF maps to 2007. From 0x8000
    // the write group depends on the 8 KiB block and on whether the address is odd: 0xBFFE gives
    // a000, 0xDFFF gives c001.
    const Row rows[] = {
        {0x0000, "ram", "2000"},        {0x1FFF, "ram", "2007"},
        {0x2002, "2002", "2002"},       {0x3FFA, "2002", "2002"},
        {0x2007, "2007", "2007"},       {0x3FFF, "2007", "2007"},
        {0x2000, "ppu_other", "2000"},  {0x2004, "ppu_other", "2004"},
        {0x4000, "apu_io_other", "apu_regs"}, {0x4014, "apu_io_other", "4014"},
        {0x4015, "4015", "apu_regs"},   {0x4016, "4016_7", "4016"},
        {0x4017, "4016_7", "apu_regs"}, {0x4018, "apu_io_other", "4018_5fff"},
        {0x401F, "apu_io_other", "4018_5fff"}, {0x4020, "4020_5fff", "4018_5fff"},
        {0x5FFF, "4020_5fff", "4018_5fff"}, {0x6000, "6000_7fff", "6000_7fff"},
        {0x7FFF, "6000_7fff", "6000_7fff"}, {0x8000, "rom_8000", "8000"},
        {0x9FFF, "rom_8000", "8001"},   {0xA000, "rom_8000", "a000"},
        {0xBFFE, "rom_8000", "a000"},   {0xA001, "rom_8000", "a001"},
        {0xC000, "rom_8000", "c000"},   {0xDFFF, "rom_8000", "c001"},
        {0xE000, "rom_8000", "e000"},   {0xFFFF, "rom_8000", "e001"},
    };
    for (const Row& row : rows) {
        // The group functions return indexes into the name tables, so comparing names also catches
        // a table whose order no longer matches the indexes.
        EXPECT_STREQ(hr_io_read_group_names[hr_io_read_group(row.address)], row.read_group) << std::hex << row.address;
        EXPECT_STREQ(hr_io_write_group_names[hr_io_write_group(row.address)], row.write_group)
            << std::hex << row.address;
    }
}

TEST_F(PerfReport, BusCyclesAreCountedByTheirKind) {
    const HrCounters before = hr;
    // Direct bus cycles as the interpreter makes them: fetch, RAM read, I/O read.
    cpu_begin_cycle(0x8000, BusKind::fetch_interp);
    cpu_read(0x8000);
    cpu_end_cycle(false);
    cpu_begin_cycle(0x0042, BusKind::ram_r);
    cpu_read(0x0042);
    cpu_end_cycle(false);
    cpu_begin_cycle(0x4016, BusKind::io_r);
    cpu_read(0x4016);
    cpu_end_cycle(true);
    EXPECT_EQ(hr.fetch_count - before.fetch_count, 1u);
    EXPECT_EQ(hr.site_totals[site_fetch_interp] - before.site_totals[site_fetch_interp], 1u);
    EXPECT_EQ(hr.io_reads[hr_io_read_group(0x4016)] - before.io_reads[hr_io_read_group(0x4016)], 1u);
    uint64_t ram_reads = 0, ram_reads_before = 0;
    // RAM reads are spread over cells by reason and picture column. Summing them all keeps the
    // check independent of the state the machine happens to be in.
    for (int reason = 0; reason < hr_reason_count; ++reason)
        for (int column = 0; column < hr_ppu_column_count; ++column) {
            ram_reads += hr.site_cells[site_ram_r][reason][column];
            ram_reads_before += before.site_cells[site_ram_r][reason][column];
        }
    EXPECT_EQ(ram_reads - ram_reads_before, 1u);

    // Budget-only mode (isolated calls) moves only the fetch count.
    bus_budget_only = 1;
    bus_budget_limit = 100;
    const HrCounters in_budget = hr;
    cpu_begin_cycle(0x8001, BusKind::fetch_interp);
    cpu_end_cycle(false);
    cpu_begin_cycle(0x2002, BusKind::io_r);
    cpu_end_cycle(false);
    // The flag is global, so it has to be cleared here or later bus cycles in this process would
    // go uncounted.
    bus_budget_only = 0;
    EXPECT_EQ(hr.fetch_count - in_budget.fetch_count, 1u);
    EXPECT_EQ(hr.site_totals[site_fetch_interp], in_budget.site_totals[site_fetch_interp]);
    EXPECT_EQ(hr.io_reads[0], in_budget.io_reads[0]);
}
