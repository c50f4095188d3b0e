// Isolated calls of game routines on behalf of mods.
#pragma once

void cyc_mod_flush_events();
