// The ROM patch formats a user may apply to a cartridge image: IPS
// ("PATCH" ... "EOF", 24-bit offsets, with the optional truncation length
// after the end marker), IPS32 ("IPS32" ... "EEOF", 32-bit offsets) and BPS
// ("BPS1", variable-length numbers, three CRC-32s in the footer). One
// reader for the launcher's patch at PLAY and the runtime's disk saves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum PatchKind : int { patch_kind_none = 0, patch_kind_ips = 1, patch_kind_ips32 = 2, patch_kind_bps = 3 };

// The largest image a patch may produce: the runtime's cap on game images,
// so a tiny patch with a huge offset is refused instead of allocating it.
constexpr uint64_t patch_output_cap = 128ull << 20;

struct PatchProblem {
    char reason[160] = "";
};

PatchKind patch_detect_kind(const uint8_t* patch, size_t length);

// One IPS or IPS32 record: bytes at an offset, or a run of one fill byte.
struct IpsRecord {
    uint64_t offset;
    uint32_t size;
    bool run;
    uint8_t fill;
    const uint8_t* data;  // inside the patch; null for a run
};

// Every record of an IPS or IPS32 patch, checked whole before anything is
// applied. end: the largest offset + size; result_length: the patched
// image's length (the source's, grown to end, or the IPS truncation
// length when one follows "EOF"). False with a reason for a bad magic, a
// record cut short, a missing end marker or a result above the cap.
struct IpsReading {
    PatchKind kind = patch_kind_none;
    std::vector<IpsRecord> records;
    uint64_t end = 0;
    uint64_t result_length = 0;
};
bool ips_read(const uint8_t* patch, size_t length, size_t source_length, IpsReading& out, PatchProblem& problem);
// Writes the records into destination, which holds at least reading.end
// bytes with the source already in place.
void ips_write_records(const IpsReading& reading, uint8_t* destination);

// Each returns 1 with the patched image in out, or 0 (out emptied) with the
// reason in problem when given.
int patch_apply(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t length,
                std::vector<uint8_t>& out, PatchProblem* problem = nullptr);
int patch_apply_bps_checked(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t length,
                            std::vector<uint8_t>& out, PatchProblem* problem = nullptr);
int patch_apply_ips(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t length,
                    std::vector<uint8_t>& out, PatchProblem* problem = nullptr);
int patch_apply_bps(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t length,
                    std::vector<uint8_t>& out, PatchProblem* problem = nullptr);
