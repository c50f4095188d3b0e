#include "launcher/pickers/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

int tinyfd_messageBox(const char* title, const char* message, const char* dialog_type, const char* icon_type,
                      int default_button) {
    (void)dialog_type;  // the launcher asks only for a box with one OK button
    (void)default_button;
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if (icon_type && std::strcmp(icon_type, "warning") == 0) flags = SDL_MESSAGEBOX_WARNING;
    else if (icon_type && std::strcmp(icon_type, "error") == 0) flags = SDL_MESSAGEBOX_ERROR;
    const char* shown_title = title ? title : "";
    const char* shown_message = message ? message : "";
    // Logged as well: without a display the box cannot show, and the log
    // is where a refused file is looked for afterwards.
    std::fprintf(stderr, "[launcher] %s: %s\n", shown_title, shown_message);
    std::fflush(stderr);
    return SDL_ShowSimpleMessageBox(flags, shown_title, shown_message, nullptr) == 0 ? 1 : 0;
}
