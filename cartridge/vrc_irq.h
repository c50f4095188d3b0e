// The IRQ counter shared by VRC4, VRC6 and VRC7: an 8-bit up-counter that
// reloads from its latch, clocked every CPU cycle or, in scanline mode,
// through a prescaler that divides 341 PPU dots by 3 (114, 114, 113 cycles).
#pragma once

#include <cstdint>

void vrc_irq_control(uint8_t value);  // mode bits 0-2; bit 1 enables and reloads
void vrc_irq_acknowledge();
void vrc_irq_cycle();                  // every CPU cycle
// Steps ahead that leave the IRQ output as it is (UINT32_MAX: any number).
uint32_t vrc_irq_quiet_cycles();
// vrc_irq_cycle that many times, from past the cycle a control write skips.
void vrc_irq_run_cycles(uint32_t cycles);
