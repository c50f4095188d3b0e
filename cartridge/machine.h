// The machine facade: power-on with a clock alignment, the region, the
// controller buttons and side-effect-free peeks, seen as one console.
#pragma once

#include <cstdint>

enum MachineRegion : uint8_t { region_ntsc = 0, region_pal = 1 };
enum RamInitMode : uint8_t { ram_init_pattern = 0, ram_init_zeros = 1, ram_init_ones = 2 };

void machine_power_on(unsigned alignment);
bool machine_request_region(int region);
int machine_region();
void machine_set_ram_init(RamInitMode mode);
void machine_set_buttons(int port, uint8_t buttons);
uint64_t machine_cycles();
uint8_t* machine_cpu_ram();
// Reads without side effects; false where a read would touch a device.
bool machine_peek(uint16_t address, uint8_t& value);
