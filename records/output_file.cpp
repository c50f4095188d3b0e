#include "records/output_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "records/input_file.h"

namespace {

// Where a path leads: the device and inode of an existing file, else the
// resolved folder with the name appended (two names of one file yet to be
// made resolve alike).
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string resolved;
};

FileIdentity identify(const char* path) {
    FileIdentity id;
    struct stat info;
    if (stat(path, &info) == 0) {
        id.exists = true;
        id.device = info.st_dev;
        id.inode = info.st_ino;
    }
    char buffer[PATH_MAX];
    if (realpath(path, buffer)) {
        id.resolved = buffer;
        return id;
    }
    const char* slash = std::strrchr(path, '/');
    const std::string folder = !slash ? "." : slash == path ? "/" : std::string(path, size_t(slash - path));
    id.resolved = realpath(folder.c_str(), buffer) ? std::string(buffer) + "/" + (slash ? slash + 1 : path) : path;
    return id;
}

bool same_file(const FileIdentity& a, const FileIdentity& b) {
    if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
    return a.resolved == b.resolved;
}

bool is_output(FileUseKind kind) { return kind != FileUseKind::input; }
bool must_be_regular(FileUseKind kind) { return kind == FileUseKind::kept || kind == FileUseKind::kept_input; }

bool refuse(const FileUse& use, const char* reason) {
    std::fprintf(stderr, "%s %s: %s\n", use.option, use.path, reason);
    return false;
}

// What already sits at an output's path must be something its kind can be
// written to. A path that cannot be created (a missing folder, no
// permission) is left to the write, which reports it without costing the
// other outputs.
bool output_place_ok(const FileUse& use) {
    struct stat info;
    if (stat(use.path, &info) != 0 || S_ISREG(info.st_mode)) return true;
    const bool special = S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode);
    if (special && !must_be_regular(use.kind)) return true;
    char reason[96];
    std::snprintf(reason, sizeof reason, "is %s, not a regular file", file_kind_name(info.st_mode));
    return refuse(use, reason);
}

// A regular file to be read whose size is above its cap. The readers check
// it again when they open the file; this refuses it before any output is
// made.
bool read_size_ok(const FileUse& use) {
    struct stat info;
    if (!use.read_cap || stat(use.path, &info) != 0 || !S_ISREG(info.st_mode)) return true;
    if (uint64_t(info.st_size) <= use.read_cap) return true;
    char reason[128];
    std::snprintf(reason, sizeof reason, "is %llu bytes, more than the %llu this input may hold",
                  static_cast<unsigned long long>(info.st_size), static_cast<unsigned long long>(use.read_cap));
    return refuse(use, reason);
}

}  // namespace

bool file_uses_check(const FileUse* uses, size_t count) {
    std::vector<FileIdentity> ids(count);
    for (size_t i = 0; i < count; ++i)
        if (uses[i].path) ids[i] = identify(uses[i].path);
    for (size_t i = 0; i < count; ++i) {
        const FileUse& use = uses[i];
        if (!use.path || !is_output(use.kind)) continue;
        for (size_t j = 0; j < count; ++j) {
            if (j == i || !uses[j].path || !same_file(ids[i], ids[j])) continue;
            // Each pair of outputs is reported once, from its first member.
            if (is_output(uses[j].kind) && j < i) continue;
            // One option's whole-file writes (two --save-state on one file)
            // replace each other atomically; they cannot interleave.
            if (use.kind == FileUseKind::kept && uses[j].kind == FileUseKind::kept &&
                std::strcmp(use.option, uses[j].option) == 0)
                continue;
            const std::string reason = std::string("the same file as ") + uses[j].option + " " + uses[j].path;
            return refuse(use, reason.c_str());
        }
        if (!output_place_ok(use)) return false;
    }
    for (size_t i = 0; i < count; ++i)
        if (uses[i].path && !read_size_ok(uses[i])) return false;
    return true;
}

FILE* output_open_stream(const char* path, char* reason, size_t reason_capacity) {
    // Without O_NONBLOCK the open of a FIFO waits for a reader forever; with
    // it, a FIFO without one fails at once with ENXIO.
    const int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        std::snprintf(reason, reason_capacity, "%s", errno == ENXIO ? "a FIFO with no reader" : std::strerror(errno));
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ftruncate(fd, 0) != 0) {
        std::snprintf(reason, reason_capacity, "%s", std::strerror(errno));
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        std::snprintf(reason, reason_capacity, "%s", "out of memory");
        close(fd);
    }
    return file;
}

FILE* output_open_env_log(const char* variable) {
    const char* path = std::getenv(variable);
    if (!path || !*path) return nullptr;
    char reason[128] = "";
    FILE* file = output_open_stream(path, reason, sizeof reason);
    if (!file) std::fprintf(stderr, "%s=%s: %s\n", variable, path, reason);
    return file;
}

FILE* output_create_new(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "wb");
    if (!file) close(fd);
    return file;
}

bool folder_is_private(const char* folder, char* reason, size_t capacity) {
    struct stat info;
    if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode)) {
        std::snprintf(reason, capacity, "%s is not a folder", folder);
        return false;
    }
    const bool others_write = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (info.st_uid != geteuid() || (others_write && !(info.st_mode & S_ISVTX))) {
        std::snprintf(reason, capacity, "%s may be written by another user", folder);
        return false;
    }
    return true;
}

bool file_may_replace(const char* path, const FileKind& kind, char* error, size_t capacity) {
    struct stat info;
    if (lstat(path, &info) != 0) return true;  // a new file (a bad folder fails at the write)
    bool same_kind = false;
    InputProblem problem;
    uint64_t size = 0;
    if (FILE* file = input_open(path, kind.size ? kind.size : UINT64_MAX, problem, &size)) {
        char head[32] = {};
        const size_t length = kind.magic ? std::min(kind.magic_length, sizeof head) : 0;
        same_kind = (!kind.size || size == kind.size) && std::fread(head, 1, length, file) == length &&
                    std::memcmp(head, kind.magic ? kind.magic : "", length) == 0;
        std::fclose(file);
    }
    if (!same_kind) std::snprintf(error, capacity, "%s exists and is not %s: it was not replaced", path, kind.what);
    return same_kind;
}
