// The machine facade: the emulated console seen as one machine by the
// runtime driver, the save-state and replay services and the game window.
// Power-on with a clock alignment, the region and its clock constants, the
// extra scanlines, controller buttons, side-effect-free peeks, the frame
// buffers, audio pass-throughs, and whole-machine hashes and text dumps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum MachineRegion : uint8_t { region_ntsc = 0, region_pal = 1 };
enum RamInitMode : uint8_t { ram_init_pattern = 0, ram_init_zeros = 1, ram_init_ones = 2 };

// Set before power-on (--region, --ram-init).
bool machine_request_region(int region);  // refuses other values, and PAL for a disk program
void machine_set_ram_init(RamInitMode mode);
// The boards' diagnostic traces, switched on by CYC_MMC3_TRACE and
// CYC_MMC5_TRACE being set (to any value) in the environment.
void machine_trace_switches_from_environment();
// The byte power-on writes at CPU RAM index i in the given mode.
uint8_t machine_power_on_ram_byte(RamInitMode mode, unsigned index);

// Loads a cartridge image (cart_load_image, same arguments and result); a
// new ROM starts unpatched, so the run-time patch flag is cleared with it.
bool machine_load_cartridge(const uint8_t* data, size_t size, char* msg = nullptr, size_t msg_cap = 0);

void machine_power_on(unsigned alignment);
// The console's reset button: RAM and the cartridge keep their contents.
void machine_soft_reset();
// Power-on starts the PPU half a dot ahead for PAL phase 2 and NTSC alignment 2.
bool machine_starts_half_dot_ahead(bool pal, uint8_t phase, uint8_t align);

int machine_region();
double machine_cpu_hz();
double machine_frame_seconds();

bool machine_extra_scanlines_supported();
bool machine_set_extra_scanlines(unsigned count);
unsigned machine_extra_scanlines();

void machine_set_buttons(int port, uint8_t buttons);  // A = 0x80 ... RIGHT = 0x01
uint64_t machine_cycles();
uint8_t* machine_cpu_ram();
uint8_t* machine_ciram(size_t& size);  // 4096 bytes with a four-screen header, else 2048
uint8_t* machine_palette_ram();
uint8_t* machine_oam();

const uint16_t* machine_frame_indices();  // PpuPixelBuffer
const uint32_t* machine_frame_rgb();      // 256 x 240 colours through PaletteRgbTable

bool machine_audio_enable(int sample_rate);
int machine_audio_read(int16_t* out, int max);
void machine_set_audio_synthesis(int stage);
int machine_audio_synthesis();
void machine_set_console_kind(int kind);
int machine_console_kind();
const char* machine_console_kind_name(int kind);
const char* machine_runtime_name();

uint64_t machine_memory_hash();
uint64_t machine_state_hash();
void machine_dump_memory(FILE* out);
void machine_dump_state(FILE* out);
