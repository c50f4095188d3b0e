// A text that opens a web address when clicked (Dear ImGui 1.90 has no
// link widget of its own).
#pragma once

// Returns true when clicked; the address goes to the desktop's opener.
bool draw_text_link(const char* label, const char* url);
