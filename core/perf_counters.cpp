// Placeholder bodies until the performance report lands: the counters are
// kept, the report prints nothing yet.
#include "core/perf_counters.h"

#include <cstdarg>
#include <cstdio>

HrCounters hr;

void hr_start() {}
void hr_enter_context(uint16_t) {}
void hr_leave_context() {}
void hr_count_pc(uint16_t) {}
void hr_settle() {}
void hr_rebase() {}
void hr_report() {}
size_t hr_report_into(char*, size_t) { return 0; }
void hr_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}
void hr_count_site_cell(uint8_t site_class) { hr.site_cells[site_class][0][0] += 1; }
int hr_io_read_group(uint16_t) { return 0; }
int hr_io_write_group(uint16_t) { return 0; }
