// Tengen RAMBO-1 (board 64) and the 800037 board (158) whose CHR bank bit 7
// picks each nametable's CIRAM page: MMC3-like bank registers with 16 entries,
// a 1 KB CHR mode, and an IRQ counter clocked by A12 or by CPU cycles / 4,
// raised after a short delay.
#pragma once

#include <cstdint>

void rambo1_power_on();
void rambo1_write(uint16_t address, uint8_t value);  // $8000-$FFFF
void rambo1_cpu_cycle();
// Steps ahead that leave the IRQ output as it is: the delay's run out, none
// in the cycle mode (its prescaler may clock the counter at any step).
uint32_t rambo1_quiet_cycles();
void rambo1_ppu_addr_watch(uint16_t ppu_address);
uint16_t rambo1_nametable_page(uint16_t ppu_address);  // board 158
