// The RAM-view table of a build without compiled views. This object holds
// nothing else, so a build that links its own table leaves it out of the
// link.
#include "core/ramview.h"

const RamViewTable ram_view_table = {nullptr, 0};
