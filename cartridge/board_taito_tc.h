// Taito TC0190 (board 33) and TC0690 (48): two 8 KB PRG banks, two 2 KB and
// four 1 KB CHR banks; the TC0690 adds the MMC3's A12 counter with an IRQ
// that rises 22 CPU cycles late.
#pragma once

#include <cstdint>

void taito_tc_power_on();
void taito_tc_write(uint16_t address, uint8_t value);  // $8000-$FFFF
void taito_tc_cpu_cycle();                             // the TC0690's IRQ delay
uint32_t taito_tc_quiet_cycles();                      // steps that leave the IRQ output as it is
