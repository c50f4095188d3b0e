// The memory-card manager's state and operations: two card drafts edited
// through the card service, one pending file selection that the launcher's
// run loop completes, one action waiting for unsaved drafts to be settled,
// and the save and delete confirmations. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "launcher/netplay/card_service.h"

namespace card_manager_ui {

enum FileSelectionKind : int32_t {
    select_card_image = 0,
    select_save_as_target = 1,
    select_import_file = 2,
    select_export_target = 3,
};

struct CardFileSelection {
    bool pending = false;
    int32_t kind = select_card_image;
    std::string default_path;
    std::function<void(const std::string&)> on_chosen;
};

enum PendingActionKind : int32_t {
    pending_none = 0,
    pending_open = 1,
    pending_refresh = 2,
    pending_close = 3,
    pending_quit = 4,
};

struct CardPendingAction {
    int32_t kind = pending_none;
    int32_t card = 0;
    std::string path;
    std::function<void()> continuation;
    bool question_open = false;
};

struct CardSaveConfirmation {
    bool requested = false;
    bool popup_open = false;
    int32_t card = 0;
    uint64_t revision = 0;
    std::string target;  // empty: the card's own file
};

struct CardDeleteConfirmation {
    bool requested = false;
    bool popup_open = false;
    int32_t card = -1;
    uint64_t save_index = 0;
    uint64_t revision = 0;
    std::string file_name;
    std::string title;
};

struct CardManagerState {
    std::string status;
    bool manager_open = false;
    bool details_open = false;
    int32_t details_card = 0;
    bool quit_after_close = false;
    CardFileSelection selection;
    CardPendingAction pending;
    CardSaveConfirmation save_confirmation;
    CardDeleteConfirmation delete_confirmation;
};
CardManagerState& state();

void reset();
void queue_file_selection(int32_t kind, const std::string& default_path,
                          std::function<void(const std::string&)> on_chosen);
void request_open(int slot, std::function<void()> continuation);
void request_save(int slot, bool save_as);
void request_import(int slot);
void request_export(int slot);
void copy_selected(int slot);
bool save_card(int slot, const std::string& target);
void resume_pending_action();
void on_backup_folder_picked(int location, const char* folder);
// Asks for the deletion of the slot's selected save (the delete dialog).
void request_delete(int slot);
// The selection is a save of the slot.
bool has_selection(int slot);

// The buttons of the three confirmation dialogs.
void confirm_save();           // "Save": refused when the draft changed since the request
void confirm_delete();         // "Delete": likewise
void keep_editing();           // drops the pending action
void discard_and_continue();   // "Discard Changes"
void save_and_continue();      // "Save and Continue"
void save_as_and_continue();   // "Save As and Continue": a save-as target first
bool can_save_and_continue(int slot);

// "Open Memory Card Manager": a fresh service instance and both slots'
// cards opened from the model's memory-card paths.
void open_manager(const CardServiceTable* table, const char* const card_paths[2]);

}  // namespace card_manager_ui
