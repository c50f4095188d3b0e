// The launcher's one desktop message box, under the name of the small
// dialog library whose single call it stands in for; drawn by SDL. The
// message also goes to standard error, so it is seen without a display.
#pragma once

// dialog_type "ok"; icon_type "info", "warning" or "error". Returns 1 once
// the box was closed, 0 when it could not be shown.
int tinyfd_messageBox(const char* title, const char* message, const char* dialog_type, const char* icon_type,
                      int default_button);
