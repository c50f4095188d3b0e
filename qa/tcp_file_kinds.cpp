#include "qa/tcp_file_kinds.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

const char state_file_magic[] = "CYCSTATE";
const char png_file_magic[] = "\x89PNG\r\n\x1a\n";
const char ring_dump_file_magic[] = "# cyc event ring:";

bool tcp_may_replace(const char* path, const char* magic, const char* what, char* error, size_t capacity) {
    struct stat info;
    if (stat(path, &info) != 0) return true;  // a new file (a bad folder fails at the write)
    const size_t length = std::strlen(magic);
    char head[32] = {};
    bool same_kind = false;
    if (S_ISREG(info.st_mode)) {
        if (FILE* file = std::fopen(path, "rb")) {
            same_kind = std::fread(head, 1, length, file) == length && std::memcmp(head, magic, length) == 0;
            std::fclose(file);
        }
    }
    if (!same_kind) std::snprintf(error, capacity, "%s exists and is not %s: it was not replaced", path, what);
    return same_kind;
}
