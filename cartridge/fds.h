// The Famicom Disk System, as the rest of the machine reaches it.
#pragma once

bool fds_is_loaded();
void fds_audio_end_frame();
void fds_hle_end_frame();
