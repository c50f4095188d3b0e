/*
 * Gives the shared run signals their single storage, with everything zero at start except the mark
 * line.
 */
#include "records/frame_signals.h"

uint8_t leave_native;
uint8_t frame_done;
uint8_t mid_frame_mark;
int32_t mark_line = -1;
uint8_t code_patched;
uint32_t machine_frame_number;
