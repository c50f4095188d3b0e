// The counter reports (the HR report at exit, a headless run's summary) are
// lines of "label name=value name=value". One printer writes them: to
// standard output, or into a caller's buffer while a capture runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct ReportCount {
    const char* name;
    uint64_t value;
};

void report_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "label name=value ...", then the line's end.
void report_counts(const char* label, std::initializer_list<ReportCount> counts);

// "label prefixname=value ..." over parallel arrays of names and values,
// then the line's end.
void report_named(const char* label, const char* const* names, const uint64_t* values, int count,
                  const char* prefix = "");

// Runs print with its report captured into buffer (cut to size, always
// terminated); returns the number of bytes written, 0 for a null buffer or
// size 0 (print is not run then).
size_t report_capture(char* buffer, size_t size, void (*print)());
bool report_capturing();
