#include "records/atomic_file.h"

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Attempts at a free temporary name: another process saving the same file
// at the same moment uses its own process id, so collisions only come from
// leftovers of an earlier process that had our id.
constexpr unsigned temporary_name_attempts = 100;
// Links followed before giving up on a loop, as the kernel does.
constexpr int link_hops_limit = 40;

// Writes, flushes and syncs through a stream on fd, then closes it. The
// descriptor is closed in every case.
bool write_flush_close(int fd, const void* data, size_t length, bool sync) {
    FILE* stream = fdopen(fd, "wb");
    if (!stream) {
        close(fd);
        return false;
    }
    bool ok = length == 0 || std::fwrite(data, 1, length, stream) == length;
    ok = ok && std::fflush(stream) == 0;
    ok = ok && (!sync || fsync(fileno(stream)) == 0);
    // fclose also reports a late write error of the buffered tail.
    const bool closed = std::fclose(stream) == 0;
    return ok && closed;
}

// The path a chain of symbolic links ends at (path itself when it is not a
// link); the end may not exist yet. False on a loop.
bool final_target(const char* path, std::string& out) {
    out = path;
    for (int hop = 0; hop < link_hops_limit; ++hop) {
        struct stat info;
        if (lstat(out.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        char link[PATH_MAX];
        const ssize_t length = readlink(out.c_str(), link, sizeof link - 1);
        if (length <= 0) return false;
        link[length] = '\0';
        if (link[0] == '/') {
            out = link;
        } else {
            const size_t slash = out.rfind('/');
            out = (slash == std::string::npos ? std::string() : out.substr(0, slash + 1)) + link;
        }
    }
    return false;
}

// The temporary file of the write in progress, for atomic_write_abandon.
char pending_temporary[PATH_MAX + 64];
volatile sig_atomic_t pending = 0;

void note_pending(const std::string& temporary) {
    pending = 0;
    std::snprintf(pending_temporary, sizeof pending_temporary, "%s", temporary.c_str());
    pending = temporary.size() < sizeof pending_temporary;
}

}  // namespace

void atomic_write_abandon() {
    if (pending) unlink(pending_temporary);
    pending = 0;
}

bool atomic_write_file(const char* path, const void* data, size_t length) {
    if (!path || !*path || (length && !data)) return false;
    std::string target;
    if (!final_target(path, target)) return false;
    struct stat existing;
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) return false;

    std::string temporary;
    int fd = -1;
    for (unsigned attempt = 0; attempt < temporary_name_attempts && fd < 0; ++attempt) {
        temporary = target + ".tmp-" + std::to_string(static_cast<unsigned long>(getpid())) + "-" +
                    std::to_string(attempt);
        // 0666 less the umask is what a plain create would give a new file.
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return false;
    note_pending(temporary);
    const bool mode_kept = !exists || fchmod(fd, existing.st_mode & 07777) == 0;
    const bool ok = mode_kept && write_flush_close(fd, data, length, true) &&
                    std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) unlink(temporary.c_str());
    pending = 0;
    return ok;
}

bool write_whole_output(const char* path, const void* data, size_t length) {
    struct stat info;
    if (!path || stat(path, &info) != 0 || !(S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)))
        return atomic_write_file(path, data, length);
    // A FIFO nobody reads would block the open; it is refused instead.
    const int fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return write_flush_close(fd, data, length, false);
}
