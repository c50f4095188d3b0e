// Placeholder until the disk system lands: no disk program is ever loaded.
#include "cartridge/fds.h"

bool fds_is_loaded() { return false; }
void fds_audio_end_frame() {}
void fds_hle_end_frame() {}
