#include "records/input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename... Args>
void say(InputProblem& problem, const char* format, Args... args) {
    std::snprintf(problem.reason, sizeof problem.reason, format, args...);
}

}  // namespace

const char* file_kind_name(unsigned mode) {
    switch (mode & S_IFMT) {
    case S_IFDIR: return "a directory";
    case S_IFIFO: return "a FIFO";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFSOCK: return "a socket";
    case S_IFLNK: return "a symbolic link";
    default: return "a regular file";
    }
}

FILE* input_open(const char* path, uint64_t cap, InputProblem& problem, uint64_t* size) {
    problem = {};
    if (!path || !*path) {
        say(problem, "%s", "no file named");
        return nullptr;
    }
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting for
    // one; the kind check below refuses the FIFO anyway.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        problem.missing = errno == ENOENT;
        say(problem, "cannot open: %s", std::strerror(errno));
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        say(problem, "cannot open: %s", std::strerror(errno));
        close(fd);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        say(problem, "is %s, not a regular file", file_kind_name(info.st_mode));
        close(fd);
        return nullptr;
    }
    if (uint64_t(info.st_size) > cap) {
        say(problem, "is %llu bytes, more than the %llu this input may hold",
            static_cast<unsigned long long>(info.st_size), static_cast<unsigned long long>(cap));
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        say(problem, "%s", "out of memory");
        close(fd);
        return nullptr;
    }
    if (size) *size = uint64_t(info.st_size);
    return file;
}

bool input_read_all(const char* path, uint64_t cap, std::vector<uint8_t>& out, InputProblem& problem) {
    out.clear();
    uint64_t size = 0;
    FILE* file = input_open(path, cap, problem, &size);
    if (!file) return false;
    bool ok = true;
    try {
        out.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        say(problem, "%s", "out of memory");
        ok = false;
    }
    // A file that shrank since the size was taken reads short; one that grew
    // is read only up to that size, so the cap holds either way.
    if (ok && size && std::fread(out.data(), 1, size_t(size), file) != size_t(size)) {
        say(problem, "%s", "cannot read the whole file");
        ok = false;
    }
    std::fclose(file);
    if (!ok) out.clear();
    return ok;
}

LineRead input_read_line(FILE* file, std::string& line, size_t limit) {
    line.clear();
    bool read_any = false;
    bool too_long = false;
    int c;
    // One character beyond the limit is kept so that a '\r' ending a line
    // of exactly limit characters does not count against it.
    while ((c = std::fgetc(file)) != EOF) {
        read_any = true;
        if (c == '\n') break;
        if (line.size() <= limit) line.push_back(char(c));
        else too_long = true;
    }
    if (!read_any) return LineRead::end;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return too_long || line.size() > limit ? LineRead::too_long : LineRead::line;
}
