// The Famicom Disk System, as the rest of the machine reaches it.
#pragma once

#include "cartridge/fds_audio.h"
#include "cartridge/fds_disk.h"
#include "cartridge/fds_drive.h"
#include "cartridge/fds_hle.h"
