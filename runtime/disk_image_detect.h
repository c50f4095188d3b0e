// Whether a file is a disk-system image, on the disk loader's own rules.
#pragma once

// The image's side count (0: not a disk image, or unreadable).
int disk_image_detect(const char* path);
