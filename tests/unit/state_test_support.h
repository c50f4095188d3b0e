// Shared pieces of the save-state tests: the busy cc65 program, hash lines
// as the headless loop writes them, and images taken apart into sections
// and put together again for crafting bad ones.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cartridge/cart_loader.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "core/perf_counters.h"
#include "machine/machine.h"
#include "records/evring.h"
#include "records/trace.h"
#include "runtime/cyc_state.h"
#include "video_audio/apu.h"
#include "video_audio/ppu.h"

inline std::vector<uint8_t> read_test_program(const char* name) {
    std::ifstream file(std::string(ICEBRAND_TEST_BINARY_DIR) + "/asm/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Loads the busy frame program and powers on; the hash lines need tracing.
inline bool power_on_frame_program() {
    const std::vector<uint8_t> image = read_test_program("state_frames.nes");
    if (image.empty() || !cart_load_image(image.data(), image.size())) return false;
    machine_power_on(0);
    trace_enabled = 1;
    return true;
}

// A record's bytes summed as the trace sums them, for the extra fields of a
// test's frame lines.
inline uint64_t record_hash(const void* data, size_t size) {
    return trace_byte_sum(static_cast<const uint8_t*>(data), size);
}

// The performance counters are process-wide: a run that compares them
// starts them from zero, and this puts the earlier values back at its end.
struct FreshReportCounters {
    HrCounters hr_before = hr;
    PpuCounters ppu_before = ppu_counters;
    ApuHrCounters apu_before = apu_hr;
    FreshReportCounters() {
        hr = {};
        ppu_counters = {};
        apu_hr = {};
    }
    ~FreshReportCounters() {
        hr = hr_before;
        ppu_counters = ppu_before;
        apu_hr = apu_before;
    }
    FreshReportCounters(const FreshReportCounters&) = delete;
    FreshReportCounters& operator=(const FreshReportCounters&) = delete;
};

// The --hash-out line of a frame.
inline std::string hash_line(int64_t frame) {
    CpuSnapshot c;
    cpu_snapshot(c);
    char line[256];
    std::snprintf(line, sizeof line,
                  "%ld trace=%016llX mem=%016llX PC=%04X A=%02X X=%02X Y=%02X S=%02X P=%02X int=%u%u cycles=%llu "
                  "hw=%016llX",
                  static_cast<long>(frame), static_cast<unsigned long long>(trace_state.hash),
                  static_cast<unsigned long long>(machine_memory_hash()), c.pc, c.a, c.x, c.y, c.s, c.p,
                  c.nmi_pending, c.irq_pending, static_cast<unsigned long long>(machine_cycles()),
                  static_cast<unsigned long long>(machine_state_hash()));
    return line;
}

inline std::vector<uint8_t> save_image() {
    uint8_t* data = nullptr;
    size_t size = 0;
    char error[128] = "";
    if (!state_save_memory(&data, &size, error, sizeof error)) return {};
    std::vector<uint8_t> image(data, data + size);
    std::free(data);
    return image;
}

// The message of a refused load, or "loaded".
inline std::string load_image(const std::vector<uint8_t>& image) {
    char error[160] = "";
    return state_load_memory(image.data(), image.size(), error, sizeof error) ? "loaded" : error;
}

struct ImageSection {
    uint32_t tag;
    std::vector<uint8_t> data;
};

struct ParsedImage {
    CycStateHeader header;
    std::vector<ImageSection> sections;  // END included

    static ParsedImage of(const std::vector<uint8_t>& image) {
        ParsedImage p{};
        std::memcpy(&p.header, image.data(), sizeof p.header);
        size_t offset = sizeof p.header;
        while (offset + 8 <= image.size()) {
            CycStateSection head;
            std::memcpy(&head, image.data() + offset, sizeof head);
            offset += sizeof head;
            p.sections.push_back(
                {head.tag, {image.begin() + long(offset), image.begin() + long(offset + head.length)}});
            offset += head.length;
            if (head.tag == state_tag("END ")) break;
        }
        return p;
    }

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out(sizeof header);
        std::memcpy(out.data(), &header, sizeof header);
        for (const ImageSection& s : sections) {
            const CycStateSection head = {s.tag, uint32_t(s.data.size())};
            const uint8_t* h = reinterpret_cast<const uint8_t*>(&head);
            out.insert(out.end(), h, h + sizeof head);
            out.insert(out.end(), s.data.begin(), s.data.end());
        }
        return out;
    }

    // The first section of a tag ("CPU ", four letters).
    ImageSection* find(const std::string& tag) {
        for (ImageSection& s : sections)
            if (s.tag == tag_of(tag)) return &s;
        return nullptr;
    }

    // The last "MOD " section of a name.
    ImageSection* find_mod(const std::string& name) {
        ImageSection* found = nullptr;
        for (ImageSection& s : sections)
            if (s.tag == tag_of("MOD ") && s.data.size() >= 64 &&
                std::strncmp(reinterpret_cast<const char*>(s.data.data()), name.c_str(), 64) == 0)
                found = &s;
        return found;
    }

    void remove(const std::string& tag) {
        for (size_t i = 0; i < sections.size(); ++i)
            if (sections[i].tag == tag_of(tag)) sections.erase(sections.begin() + long(i--));
    }

    // Inserts before END.
    void add(const std::string& tag, std::vector<uint8_t> data) {
        sections.insert(sections.end() - 1, {tag_of(tag), std::move(data)});
    }

    static uint32_t tag_of(const std::string& tag) {
        uint32_t value = 0;
        std::memcpy(&value, tag.data(), 4);
        return value;
    }

    std::vector<std::string> tags() const {
        std::vector<std::string> out;
        for (const ImageSection& s : sections) out.emplace_back(reinterpret_cast<const char*>(&s.tag), 4);
        return out;
    }
};

template <typename T>
void poke_field(std::vector<uint8_t>& data, size_t offset, T value) {
    std::memcpy(data.data() + offset, &value, sizeof value);
}

// What a refused load must leave exactly as it was.
struct MachineFingerprint {
    std::string line;
    uint32_t frame_number;
    ZapperState zapper;
    RegionState region;
    ExtraScanlineState extra;

    static MachineFingerprint take() {
        return {hash_line(0), machine_frame_number, clock_bus.zapper, clock_bus.region, clock_bus.extra};
    }
    bool operator==(const MachineFingerprint& o) const {
        return line == o.line && frame_number == o.frame_number &&
               std::memcmp(&zapper, &o.zapper, sizeof zapper) == 0 &&
               std::memcmp(&region, &o.region, sizeof region) == 0 && std::memcmp(&extra, &o.extra, sizeof extra) == 0;
    }
};
