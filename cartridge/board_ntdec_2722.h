// Board 40 (NTDEC 2722): 8 KB of ROM at $6000-$7FFF, one switchable 8 KB
// bank at $C000, and a CPU-cycle counter that raises the IRQ 4096 cycles
// after it is switched on.
#pragma once

#include <cstdint>

void ntdec_2722_power_on();
// A write of $8000-$FFFF; true when it latched the $C000 bank (`prg`).
bool ntdec_2722_latch(uint16_t address, uint8_t value);
bool ntdec_2722_read(uint16_t address, uint8_t& value);  // $6000-$7FFF: ROM
void ntdec_2722_cycle();                                  // the IRQ counter
uint32_t ntdec_2722_quiet_cycles();                       // steps that leave the IRQ output as it is
