// The netplay widgets not tied to one page: the automatch and "Match found"
// modals, the chat panel with its emoji-aware input, the right-click player
// menu (ignore, block, report) and the "Report Message" modal.
#pragma once

#include <string>

#include <imgui.h>

#include "launcher/netplay/netplay_records.h"
#include "ui_kit/launcher_theme.h"

// One chat of the service: its user data and three operations.
struct NetplayChatChannel {
    void* user;
    int (*send)(void* user, const char* text);  // non-zero on failure
    int (*line_count)(void* user);
    int (*get_line)(void* user, int index, NetplayChatLine* out);  // non-zero when written
};

struct NetplayChatTexts {
    const char* id;
    const char* title;
    const char* empty_log;
    const char* hint;
    const char* failure;
};

void draw_automatch_modal(LauncherModel* model, const LauncherTheme& theme);
void draw_chat_panel(LauncherModel* model, const LauncherTheme& theme, const NetplayChatChannel& channel,
                     const NetplayChatTexts& texts, NetplayChatInput& input);
int chat_input_edit_callback(ImGuiInputTextCallbackData* data);
void draw_player_menu(LauncherModel* model, const LauncherTheme& theme, const char* account_id,
                      const char* display_name, const char* message_id);
void draw_report_message_modal(LauncherModel* model, const LauncherTheme& theme);

// The moderation level after "Ignore Player" (not offered while blocked) and
// after "Block Player", from the current level (0 none, 1 ignored, 2 blocked).
inline int moderation_level_after_ignore(int level) { return level == 0 ? 1 : 0; }
inline int moderation_level_after_block(int level) { return level == 2 ? 0 : 2; }

// The send rule of the chat input: leading blanks skipped, trailing blanks
// cut from the edit buffer in place; the text to send (restored from its
// display form), or empty when nothing is left.
std::string chat_take_message(char* edit);
