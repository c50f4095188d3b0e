/*
 * Holds the one CPU register record, all zero until code sets it.
 */
#include "records/cpu_registers.h"

CpuRegisters cpu;
