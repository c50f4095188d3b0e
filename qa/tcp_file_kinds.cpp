/*
 * Passes a file kind's leading bytes, measured with strlen and so free of NULs, to
 * file_may_replace, which decides whether path may be overwritten.
 */
#include "qa/tcp_file_kinds.h"

#include <cstring>

#include "records/output_file.h"

const char state_file_magic[] = "CYCSTATE";
const char png_file_magic[] = "\x89PNG\r\n\x1a\n";
const char ring_dump_file_magic[] = "# cyc event ring:";

bool tcp_may_replace(const char* path, const char* magic, const char* what, char* error, size_t capacity) {
    return file_may_replace(path, FileKind{what, magic, std::strlen(magic), 0}, error, capacity);
}
