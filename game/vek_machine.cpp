/*
 * Holds the pointer to the machine record in use and reads PRG ROM and CPU RAM through it,
 * answering 0 or false while the record, the slot or the memory is missing.
 */
#include "game/vek_machine.h"

namespace {
const VekMachine* current_machine;
}

const VekMachine* vek_machine() { return current_machine; }
void vek_use_machine(const VekMachine* machine) { current_machine = machine; }

bool vek_prg_has(size_t offset) {
    size_t size = 0;
    const uint8_t* prg = current_machine && current_machine->prg ? current_machine->prg(&size) : nullptr;
    return prg && offset < size;
}

uint8_t vek_prg_byte(size_t offset) {
    size_t size = 0;
    const uint8_t* prg = current_machine && current_machine->prg ? current_machine->prg(&size) : nullptr;
    return prg && offset < size ? prg[offset] : 0;
}

uint8_t vek_ram_byte(uint16_t address) {
    const uint8_t* ram = current_machine && current_machine->cpu_ram ? current_machine->cpu_ram() : nullptr;
    // The mask wraps addresses every 2 KB: 0x0805 reads byte 5.
    return ram ? ram[address & 0x7FF] : 0;
}
