// Placeholder until the interpreter lands: every opcode jams.
#include "core/cpu.h"
#include "core/frame_runner.h"

void cpu_interpret_one() {
    cpu_begin_cycle(cpu.pc, BusKind::fetch_interp);
    cpu_read(cpu.pc);
    cpu_end_cycle(false);
    if (cpu.nmi_pending || cpu.irq_pending || cpu.reset_pending) {
        cpu_interrupt_sequence(false);
        return;
    }
    cpu_jam();
}
