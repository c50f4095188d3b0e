#include "picture_cartridge.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cartridge/cart_loader.h"
#include "core/frame_runner.h"
#include "machine/machine.h"

namespace {

// Cartridges outside the table (games and visual tests) report on screen
// only; the row keeps their image as it is.
RomCase row_for(const char* relative_path) {
    for (const RomCase& rom : rom_cases)
        if (std::strcmp(rom.path, relative_path) == 0) return rom;
    return {relative_path, Report::screen_text, 0, Expect::pass, "", nullptr};
}

// iNES 1.0 leaves header bytes 11-15 unused; text there means an old tool
// signed bytes 8-15 (flowing_palette.nes carries "blargg" in bytes 8-13,
// which the loader would read as 784 KB of PRG-RAM). The shared set's
// README says to ignore bytes 8-15 then, so the runner clears them.
void clear_signed_header(std::vector<uint8_t>& image) {
    const bool nes2 = (image[7] & 0x0C) == 0x08;
    bool signed_header = false;
    for (size_t i = 11; i < 16; ++i) signed_header = signed_header || image[i] != 0;
    if (!nes2 && signed_header) std::fill(image.begin() + 8, image.begin() + 16, 0);
}

}  // namespace

bool picture_cartridge_start(const char* relative_path, unsigned alignment, PictureCartridge& out,
                             std::string& error) {
    out = {row_for(relative_path), {}};
    std::vector<uint8_t> image = rom_image_for_test(out.rom, error);
    if (image.empty()) return false;
    clear_signed_header(image);
    char message[256] = "";
    if (!cart_load_image(image.data(), image.size(), message, sizeof message)) {
        error = std::string("load refused: ") + message;
        return false;
    }
    machine_set_ram_init(out.rom.zeroed_ram ? ram_init_zeros : ram_init_pattern);
    machine_power_on(alignment);
    return true;
}

void picture_cartridge_run_frame(PictureCartridge& cartridge) {
    cpu_run_frame();
    if (cartridge.rom.report != Report::blargg6000) return;
    const Verdict verdict = rom_verdict(cartridge.rom, rom_machine_memory());
    if (rom_reset_button_step(cartridge.reset_button, verdict.state)) machine_soft_reset();
}
