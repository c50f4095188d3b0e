// Prints one line of hashes per video frame of a shared test cartridge, run
// with the PPU's fast paths or with the general path forced:
//
//   picture_path_hashes ROM FRAMES fast|general
//
// ROM is relative to the shared test cartridges folder. Each line holds the
// picture (palette indices with emphasis), the PPU's line records and
// background mask, the PPU state hash, the machine state hash, the machine's
// memories and the CPU's registers. The last line counts the
// first half-dots each path ran, so the comparison can tell that the fast
// paths were taken at all. compare_paths.cmake runs this twice and compares.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/frame_runner.h"
#include "machine/machine.h"
#include "picture_cartridge.h"
#include "records/trace.h"
#include "video_audio/ppu.h"

namespace {

uint64_t bytes_hash(const void* data, size_t size) {
    return trace_byte_sum(static_cast<const uint8_t*>(data), size);
}

void print_frame_line(int frame) {
    CpuSnapshot cpu;
    cpu_snapshot(cpu);
    std::printf("frame %d pixels %016llx lines %016llx mask %016llx ppu %016llx machine %016llx memory %016llx "
                "cpu %04x %02x %02x %02x %02x %02x %d %d\n",
                frame,
                (unsigned long long)bytes_hash(machine_frame_indices(), sizeof(PpuPixelBuffer)),
                (unsigned long long)bytes_hash(ppu_line_records(), ppu_lines_block_size),
                (unsigned long long)bytes_hash(ppu_bg_opaque_mask(), sizeof(BgOpaqueMask)),
                (unsigned long long)ppu_state_hash(0), (unsigned long long)machine_state_hash(),
                (unsigned long long)machine_memory_hash(), cpu.pc, cpu.a, cpu.x, cpu.y, cpu.s, cpu.p, cpu.nmi_pending,
                cpu.irq_pending);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc == 4 ? std::atoi(argv[2]) : 0;
    const bool general = argc == 4 && std::strcmp(argv[3], "general") == 0;
    if (frames <= 0 || (!general && std::strcmp(argv[3], "fast") != 0)) {
        std::fprintf(stderr, "usage: picture_path_hashes ROM FRAMES fast|general\n");
        return 2;
    }
    ppu_force_general_path = general;
    PictureCartridge cartridge;
    std::string error;
    if (!picture_cartridge_start(argv[1], 0, cartridge, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    ppu_counters = {};
    for (int frame = 0; frame < frames; ++frame) {
        picture_cartridge_run_frame(cartridge);
        print_frame_line(frame);
    }
    const PpuCounters& c = ppu_counters;
    std::printf("dots general %llu fast %llu\n",
                (unsigned long long)(c.class_dots[ppu_class_general] + c.class_dots[ppu_class_idle] + c.render_ge253),
                (unsigned long long)(c.class_dots[ppu_class_blank] + c.class_dots[ppu_class_render]));
    return 0;
}
