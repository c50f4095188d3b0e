// PPU speed with its fast paths and with the general path forced: bare
// half-dots (rendering on, rendering off), a whole machine running a small
// game-like program (an idle main loop, an NMI handler that reads $2002 and
// writes the scroll, background and 64 sprites on screen), and the homebrew
// games of the shared test cartridges (attract mode, no input). Prints dots
// per second for both and their ratio; checks both paths drew the same
// picture.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_image.h"
#include "cartridge/cart_loader.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/frame_runner.h"
#include "machine/machine.h"
#include "records/cart.h"
#include "records/trace.h"
#include "video_audio/palette.h"
#include "video_audio/ppu.h"

namespace {

// clang-format off
const uint8_t reset_code[] = {
    0xA9, 0x80,        // $8000 LDA #$80
    0x8D, 0x00, 0x20,  // $8002 STA $2000   NMI on
    0xA9, 0x1E,        // $8005 LDA #$1E
    0x8D, 0x01, 0x20,  // $8007 STA $2001   background and sprites
    0x4C, 0x0A, 0x80,  // $800A JMP $800A
};
const uint8_t nmi_code[] = {
    0xAD, 0x02, 0x20,  // $8010 LDA $2002
    0xE6, 0x00,        // $8013 INC $00
    0xA5, 0x00,        // $8015 LDA $00
    0x8D, 0x05, 0x20,  // $8017 STA $2005
    0x8D, 0x05, 0x20,  // $801A STA $2005
    0x40,              // $801D RTI
};
// clang-format on

std::vector<uint8_t> prg(0x8000, 0xEA);
std::vector<uint8_t> chr(8192);

void load_machine() {
    std::memcpy(prg.data(), reset_code, sizeof reset_code);
    std::memcpy(prg.data() + 0x10, nmi_code, sizeof nmi_code);
    prg[0x7FFA] = 0x10;  // NMI $8010
    prg[0x7FFB] = 0x80;
    prg[0x7FFC] = 0x00;  // reset $8000
    prg[0x7FFD] = 0x80;
    for (size_t i = 0; i < chr.size(); ++i) chr[i] = uint8_t(i * 37 + (i >> 4));
    cart = {};
    cart.prg_rom = prg.data();
    cart.prg_rom_size = 0x8000;
    cart.prg_pages_4k = 8;
    cart.chr = chr.data();
    cart.chr_size = 8192;
    cart.chr_pages_1k = 8;
    cart.chr_is_ram = 1;
    for (uint8_t& writable : cart.chr_slot_writable) writable = 1;
    cart.mirroring = mirroring_vertical;
    cart.header.prg_rom_size = 0x8000;
    ppu_build_palette();
    machine_power_on(0);
    for (uint32_t slot = 0; slot < 8; ++slot) cart.chr_map[slot] = slot << 10;
    for (int i = 0; i < 2048; ++i) ppu.ciram[i] = uint8_t(i * 13);
    for (int i = 0; i < 32; ++i) ppu.palette[i] = uint8_t((i * 11) & 0x3F);
    for (int i = 0; i < 64; ++i) {
        ppu.oam[4 * i] = uint8_t(20 + (i * 29) % 200);
        ppu.oam[4 * i + 1] = uint8_t(i);
        ppu.oam[4 * i + 2] = uint8_t(i & 0x23);
        ppu.oam[4 * i + 3] = uint8_t((i * 53) % 256);
    }
}

using Clock = std::chrono::steady_clock;

struct Result {
    double dots_per_second;
    uint64_t picture_hash;
};

// Bare half-dots with the given $2001 value.
Result bare_dots(bool force_general, uint8_t mask, uint64_t dots) {
    load_machine();
    ppu_force_general_path = force_general;
    ppu_write_register(0x2001, mask);
    const auto start = Clock::now();
    for (uint64_t i = 0; i < dots; ++i) {
        ppu_first_half_dot();
        ppu_second_half_dot();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ppu_force_general_path = false;
    return {double(dots) / seconds, trace_byte_sum(reinterpret_cast<const uint8_t*>(&ppu_picture), sizeof ppu_picture)};
}

Result machine_frames(bool force_general, int frames) {
    load_machine();
    ppu_force_general_path = force_general;
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f) cpu_run_frame();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ppu_force_general_path = false;
    return {double(frames) * 341 * 262 / seconds,
            trace_byte_sum(reinterpret_cast<const uint8_t*>(&ppu_picture), sizeof ppu_picture)};
}

// A cartridge from the shared set, or false when it is not there.
bool cartridge_frames(const std::vector<uint8_t>& image, bool force_general, int frames, Result& out) {
    if (image.empty() || !cart_load_image(image.data(), image.size())) return false;
    machine_power_on(0);
    ppu_force_general_path = force_general;
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f) cpu_run_frame();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ppu_force_general_path = false;
    out = {double(frames) * 341 * 262 / seconds,
           trace_byte_sum(reinterpret_cast<const uint8_t*>(&ppu_picture), sizeof ppu_picture)};
    return true;
}

void report(const char* name, const Result& fast, const Result& general) {
    std::printf("%-28s fast %8.1f Mdots/s  general %8.1f Mdots/s  ratio %.2f  %s\n", name,
                fast.dots_per_second / 1e6, general.dots_per_second / 1e6,
                fast.dots_per_second / general.dots_per_second,
                fast.picture_hash == general.picture_hash ? "same picture" : "PICTURES DIFFER");
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    const uint64_t dots = uint64_t(frames) * 341 * 262;
    // Warm up once so the first figure is not the one paying for page faults.
    bare_dots(false, 0x1E, 341 * 262);
    report("ppu only, rendering", bare_dots(false, 0x1E, dots), bare_dots(true, 0x1E, dots));
    report("ppu only, rendering off", bare_dots(false, 0x00, dots), bare_dots(true, 0x00, dots));
    const Result fast = machine_frames(false, frames);
    const Result general = machine_frames(true, frames);
    report("machine, game-like program", fast, general);
    std::printf("machine frames per second: fast %.0f  general %.0f\n", fast.dots_per_second / (341 * 262),
                general.dots_per_second / (341 * 262));
    bool same = fast.picture_hash == general.picture_hash;
    for (const char* game : {"homebrew/falling/falling.nes", "homebrew/rhde/rhde.nes"}) {
        const std::string path = std::string(ICEBRAND_TESTROMS) + "/" + game;
        const std::vector<uint8_t> image = bench_read_image(path);
        Result game_fast, game_general;
        if (!cartridge_frames(image, false, frames, game_fast) || !cartridge_frames(image, true, frames, game_general)) {
            std::printf("%-28s not found\n", game);
            continue;
        }
        report(game, game_fast, game_general);
        same = same && game_fast.picture_hash == game_general.picture_hash;
    }
    return same ? 0 : 1;
}
