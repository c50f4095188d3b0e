#include "runtime/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Attempts at a free temporary name: another process saving the same file
// at the same moment uses its own process id, so collisions only come from
// leftovers of an earlier process that had our id.
constexpr unsigned temporary_name_attempts = 100;

// Writes, flushes and syncs through a stream on fd, then closes it. The
// descriptor is closed in every case.
bool write_flush_close(int fd, const void* data, size_t length) {
    FILE* stream = fdopen(fd, "wb");
    if (!stream) {
        close(fd);
        return false;
    }
    bool ok = length == 0 || std::fwrite(data, 1, length, stream) == length;
    ok = ok && std::fflush(stream) == 0;
    ok = ok && fsync(fileno(stream)) == 0;
    // fclose also reports a late write error of the buffered tail.
    const bool closed = std::fclose(stream) == 0;
    return ok && closed;
}

}  // namespace

bool atomic_write_file(const char* path, const void* data, size_t length) {
    if (!path || !*path || (length && !data)) return false;
    const size_t name_capacity = std::strlen(path) + 64;
    char* temporary = static_cast<char*>(std::malloc(name_capacity));
    if (!temporary) return false;

    int fd = -1;
    for (unsigned attempt = 0; attempt < temporary_name_attempts && fd < 0; ++attempt) {
        std::snprintf(temporary, name_capacity, "%s.tmp-%lu-%u", path, static_cast<unsigned long>(getpid()),
                      attempt);
        fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        std::free(temporary);
        return false;
    }

    const bool ok = write_flush_close(fd, data, length) && std::rename(temporary, path) == 0;
    if (!ok) unlink(temporary);
    std::free(temporary);
    return ok;
}
