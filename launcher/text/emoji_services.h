// The emoji services of this folder as the display-text filter takes them
// (emoji_set_renderer): the shell installs this table once at start.
#pragma once

#include "launcher/netplay/emoji_glyph_registry.h"

const EmojiRenderer& pui_emoji_services();
