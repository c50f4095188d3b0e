/*
 * Decides whether a file is an acceptable FDS BIOS by its size and CRC-32, and picks that file
 * from the configured paths. bios_choose hands each candidate to bios_check_file, which takes the
 * expected values from its argument, a TOML sidecar or a built-in constant and compares them with
 * what it read. The result travels in one BiosCheck that owns its data block. Earlier data is
 * freed before the record is refilled, so a BiosCheck must start out zeroed or hold an earlier
 * result.
 */
#include "runtime/fds_bios.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "records/byte_hash.h"
#include "records/input_file.h"

namespace {

constexpr uint32_t bios_size = 8192;
constexpr size_t sidecar_capacity = 1024;

// Reads at most limit bytes of the file, which input_open keeps to a regular
// file opened without blocking, so a device or a FIFO named as the BIOS can
// neither block the start nor feed it without end. Answers the file's size,
// or -1 when it cannot be read.
long long read_bounded(const char* path, uint8_t* buffer, size_t limit, size_t& got) {
    got = 0;
    InputProblem problem;
    uint64_t size = 0;
    FILE* file = input_open(path, UINT64_MAX, problem, &size);
    if (!file) return -1;
    got = std::fread(buffer, 1, limit, file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return -1;
    // A short read means the whole file was seen, so the count is its size. A full buffer only
    // shows that the file has at least limit bytes, so the size from input_open is used: a
    // 16384-byte file fills the 8193 bytes and is reported as 16384.
    return got < limit ? (long long)got : (long long)size;
}

bool parse_hex_line(const char* line, const char* quoted, const char* plain, uint32_t& value) {
    unsigned parsed = 0;
    // A space in a scanf pattern matches any run of blanks, including none, so crc32=0x1A passes
    // as well. The result is 1 as soon as the digits are converted; the closing quote is not
    // required.
    if (std::sscanf(line, quoted, &parsed) == 1 || std::sscanf(line, plain, &parsed) == 1) {
        value = parsed;
        return true;
    }
    return false;
}

}  // namespace

bool sidecar_path(const char* path, char* out, size_t capacity) {
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    size_t stem = std::strlen(path);
    // A dot starts an extension only after the last separator of either kind. In bios/v1.2/disk
    // the dot belongs to a directory, so the result is bios/v1.2/disk.toml, while bios/disk.rom
    // gives bios/disk.toml.
    if (dot && (!slash || dot > slash) && (!backslash || dot > backslash)) stem = size_t(dot - path);
    const int n = std::snprintf(out, capacity, "%.*s.toml", int(stem), path);
    return n > 0 && size_t(n) < capacity;
}

// Scans line by line without regard to TOML sections; when a key occurs twice, the last one
// counts. A size is kept even without a CRC, because bios_check_file also uses it with the
// built-in CRC.
uint32_t bios_sidecar_crc(const char* bios_path, uint32_t& size) {
    size = bios_size;
    char toml[sidecar_capacity];
    if (!bios_path || !sidecar_path(bios_path, toml, sizeof toml)) return 0;
    InputProblem problem;
    FILE* file = input_open(toml, sidecar_file_cap, problem);
    if (!file) return 0;
    uint32_t crc = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        uint32_t value = 0;
        unsigned parsed_size = 0;
        if (parse_hex_line(line, " crc32 = \"0x%x\"", " crc32 = 0x%x", value))
            crc = value;
        else if (std::sscanf(line, " size = %u", &parsed_size) == 1)
            size = parsed_size;
    }
    std::fclose(file);
    return crc;
}

uint32_t bios_expected_crc(const char* bios_path, uint32_t crc, uint32_t& size) {
    size = bios_size;
    uint32_t sidecar_size = 0;
    return crc ? crc : bios_sidecar_crc(bios_path, sidecar_size);
}

void bios_check_release(BiosCheck& check) {
    std::free(check.data);
    check.data = nullptr;
}

int bios_check_file(const char* path, uint32_t expected_crc, bool keep_data, BiosCheck& out) {
    bios_check_release(out);
    out = {};
    out.expected_size = bios_size;
    uint32_t sidecar_size = bios_size;
    const uint32_t sidecar_crc = path && *path ? bios_sidecar_crc(path, sidecar_size) : 0;
    if (expected_crc) {
        out.expected_crc = expected_crc;
    } else if (sidecar_crc) {
        out.expected_crc = sidecar_crc;
        out.expected_size = sidecar_size;
    } else {
        out.expected_crc = fds_bios_builtin_crc;
        out.expected_size = sidecar_size;
    }
    if (path) std::snprintf(out.path, sizeof out.path, "%s", path);

    // One byte more than a BIOS, so that a file that is too long shows up as a full buffer instead
    // of passing for its first 8192 bytes.
    uint8_t buffer[bios_size + 1];
    size_t got = 0;
    const long long size = path && *path ? read_bounded(path, buffer, sizeof buffer, got) : -1;
    if (size < 0) {
        out.status = bios_unreadable;
        std::snprintf(out.message, sizeof out.message, "Cannot read %s", path && *path ? path : "(no file)");
        return out.status;
    }
    out.size = uint64_t(size);
    out.crc = crc32_of(buffer, got);
    // The size must also equal bios_size, because the copy below takes exactly that many bytes; a
    // sidecar size other than 8192 therefore never leads to bios_good.
    if (out.size == out.expected_size && out.size == bios_size && out.crc == out.expected_crc) {
        out.status = bios_good;
        if (keep_data) {
            out.data = static_cast<uint8_t*>(std::malloc(bios_size));
            // A failed allocation leaves data null with the status still bios_good, so a caller
            // that asked for the bytes has to test the pointer.
            if (out.data) std::memcpy(out.data, buffer, bios_size);
        }
        std::snprintf(out.message, sizeof out.message, "FDS BIOS OK (CRC %08X)", out.crc);
        return out.status;
    }
    out.status = bios_wrong;
    std::snprintf(out.message, sizeof out.message, "Not the FDS BIOS: %zu bytes, CRC %08X (expected %u bytes, CRC %08X)",
                  size_t(out.size), out.crc, out.expected_size, out.expected_crc);
    return out.status;
}

int bios_choose(const BiosSources& sources, bool keep_data, BiosCheck& out) {
    struct Candidate {
        const char* path;
        const char* label;
    };
    Candidate candidates[2] = {};
    int count = 0;
    const bool cli = sources.cli_path && *sources.cli_path;
    if (cli) {
        candidates[count++] = {sources.cli_path, "--fds-bios"};
    } else {
        if (sources.config_path && *sources.config_path)
            candidates[count++] = {sources.config_path, "config.ini [FDS] Bios"};
        if (sources.game_toml_path && *sources.game_toml_path)
            candidates[count++] = {sources.game_toml_path, "game.toml [fds] bios"};
    }
    bool config_gone = false;
    for (int i = 0; i < count; ++i) {
        const bool is_config = !cli && candidates[i].path == sources.config_path;
        const int status = bios_check_file(candidates[i].path, sources.expected_crc, keep_data, out);
        // Only an unreadable file lets the search go on. A readable file with the wrong contents
        // ends it with bios_wrong, and later candidates are not tried.
        if (status == bios_unreadable) {
            if (is_config) config_gone = true;
            continue;
        }
        out.source_label = candidates[i].label;
        if (status == bios_good && !is_config)
            std::snprintf(out.message, sizeof out.message, "%sFDS BIOS OK (CRC %08X), from %s",
                          config_gone ? "The selected file is gone; " : "", out.crc, candidates[i].label);
        return status;
    }
    bios_check_release(out);
    out = {};
    out.status = bios_unreadable;
    out.expected_size = bios_size;
    if (cli) {
        out.source_label = "--fds-bios";
        std::snprintf(out.path, sizeof out.path, "%s", sources.cli_path);
        std::snprintf(out.message, sizeof out.message, "Cannot read --fds-bios %s", sources.cli_path);
    } else {
        std::snprintf(out.message, sizeof out.message, "%sNo FDS BIOS selected",
                      config_gone ? "The selected file is gone. " : "");
    }
    return out.status;
}
