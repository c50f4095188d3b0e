// The start of a session, headless or in the window: the image, its
// identity, the saves, power-on and the game presentation.
#pragma once

#include <cstddef>

#include "runtime/runtime_session.h"

// Reads and checks the image, loads the battery saves, powers the machine on
// and starts the game presentation. run_on, or the exit status.
int session_load_and_start(RuntimeSession& session);
// The disk-program half of the load: the BIOS, the disk, its save and the
// disk-system HLE settings. run_on, or the exit status.
int session_load_disk_program(RuntimeSession& session);
// Stores the battery saves in use; false when one could not be written.
bool session_store_battery_saves(const RuntimeSession& session);
// The headless frame loop and its outputs; the exit status before the
// battery saves.
int headless_run(RuntimeSession& session);
// The start-up error box's text for a refused image: the standing advice,
// then the loader's own reason and the path.
void rom_refusal_text(const char* path, const char* reason, char* out, size_t capacity);
