/*
 * Defines the one shared layer, which starts zeroed: disabled and incomplete.
 */
#include "records/background_layer.h"

BackgroundLayer cyc_background;
