/*
 * Formats report text and sends it to standard output or to a caller's buffer, chosen by whether
 * the shared capture pointer is set. The line builders emit everything through report_printf, so a
 * capture around them collects whole lines in order.
 */
#include "records/report_printer.h"

#include <cstdarg>
#include <cstdio>

namespace {

// The report goes here instead of standard output while set.
char* capture_buffer;
size_t capture_capacity;
size_t capture_position;

}  // namespace

void report_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (capture_buffer) {
        const size_t room = capture_capacity - capture_position;  // at least the terminator's byte
        const int written = std::vsnprintf(capture_buffer + capture_position, room, format, args);
        // vsnprintf returns the untruncated length, so the advance is clamped: with room 10 and a
        // result of 15 it moves 9, onto the terminator. Room thus stays at least 1, and later
        // calls add nothing.
        if (written > 0) capture_position += size_t(written) < room ? size_t(written) : room - 1;
    } else {
        std::vprintf(format, args);
    }
    va_end(args);
}

void report_counts(const char* label, std::initializer_list<ReportCount> counts) {
    report_printf("%s", label);
    for (const ReportCount& count : counts) report_printf(" %s=%llu", count.name, (unsigned long long)count.value);
    report_printf("\n");
}

void report_named(const char* label, const char* const* names, const uint64_t* values, int count,
                  const char* prefix) {
    report_printf("%s", label);
    for (int i = 0; i < count; ++i) report_printf(" %s%s=%llu", prefix, names[i], (unsigned long long)values[i]);
    report_printf("\n");
}

size_t report_capture(char* buffer, size_t size, void (*print)()) {
    if (!buffer || size == 0) return 0;
    // Leaves a valid empty string if print writes nothing.
    buffer[0] = '\0';
    capture_buffer = buffer;
    capture_capacity = size;
    capture_position = 0;
    print();
    capture_buffer = nullptr;
    const size_t written = capture_position;
    capture_capacity = 0;
    capture_position = 0;
    return written;
}

bool report_capturing() { return capture_buffer != nullptr; }
