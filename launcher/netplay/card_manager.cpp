/*
 * Runs the operations on two memory-card drafts by sending requests to the card service and
 * keeping what the screen needs in one shared state object. A request function queues a file
 * selection or fills a confirmation, and the work follows later, when a path is chosen or a dialog
 * button is pressed. Actions that would lose unsaved changes wait in the pending slot until
 * resume_pending_action can finish them. Revisions noted at the time of a request let later steps
 * notice that a draft has changed.
 */
#include "launcher/netplay/card_manager.h"

#include <filesystem>
#include <stdexcept>

namespace card_manager_ui {

namespace {

CardManagerState manager;

std::string folder_of(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

// Runs one request; a failure's text goes to the status line.
bool try_request(int32_t op, int32_t card, uint64_t save_index, int32_t target_card, const std::string& path,
                 bool confirmed, uint64_t revision) {
    try {
        card_service_request(op, card, save_index, target_card, path, confirmed, revision);
        return true;
    } catch (const std::runtime_error& error) {
        manager.status = error.what();
        return false;
    }
}

// Opens a card image into a slot; a failed open of an empty slot shows what
// could not be opened in its pane.
bool open_card(int slot, const std::string& path) {
    try {
        // The service reports failure by throwing, so the lines after this call run just for a
        // card that opened.
        card_service_request(card_op_open, slot, 0, 0, path, false, card_current_revision);
        // The old index belonged to the previous list of saves and could point at an unrelated
        // save of the new card.
        card(slot).selected = -1;
        return true;
    } catch (const std::runtime_error& error) {
        manager.status = error.what();
        // A card that is still open keeps its pane; the failure then shows in the status line
        // alone.
        if (!card(slot).open) {
            card(slot).error = error.what();
            card(slot).path = path;
        }
        return false;
    }
}

void send_copy(int slot, uint64_t index, uint64_t revision, int target) {
    if (try_request(card_op_copy, slot, index, target, "", false, revision))
        manager.status = "Save copied to the other card draft. Use Save Card to write it.";
}

}  // namespace

CardManagerState& state() { return manager; }

bool has_selection(int slot) {
    const CardState& c = card(slot);
    // The upper bound matters too, since the list may have become shorter after the row was
    // selected.
    return c.selected >= 0 && c.selected < static_cast<int32_t>(c.saves.size());
}

void reset() {
    // The handle is destroyed through its own table, so this must come before the instance is
    // cleared.
    CardServiceInstance& instance = service_instance();
    if (instance.handle && instance.table && instance.table->destroy)
        instance.table->destroy(instance.handle);
    instance = CardServiceInstance{};
    card(0) = CardState{};
    card(1) = CardState{};
    manager = CardManagerState{};
}

void queue_file_selection(int32_t kind, const std::string& default_path,
                          std::function<void(const std::string&)> on_chosen) {
    // One selection can wait at a time. A second one throws instead of replacing the first
    // callback, so callers need to catch runtime_error.
    if (manager.selection.pending)
        throw std::runtime_error("A file selection is already pending");
    manager.selection = {true, kind, default_path, std::move(on_chosen)};
}

void request_open(int slot, std::function<void()> continuation) {
    queue_file_selection(select_card_image, card(slot).path,
                         [slot, continuation](const std::string& path) {
                             // The action is stored before the dirty check: a clean slot opens at
                             // once, while a dirty one leaves the action pending for the
                             // unsaved-changes question.
                             manager.pending = {pending_open, slot, path, continuation, false};
                             if (!card(slot).dirty)
                                 resume_pending_action();
                         });
}

void request_save(int slot, bool save_as) {
    if (!save_as) {
        // The revision is noted now and compared in confirm_save, so a draft edited while the
        // question is open is not written.
        manager.save_confirmation = {true, false, slot, card(slot).revision, ""};
        return;
    }
    queue_file_selection(select_save_as_target, card(slot).path, [slot](const std::string& path) {
        manager.save_confirmation = {true, false, slot, card(slot).revision, path};
    });
}

void request_import(int slot) {
    queue_file_selection(select_import_file, folder_of(card(slot).path), [slot](const std::string& path) {
        // A failed request throws out of this callback to whoever completes the selection, and the
        // success text is then not set.
        card_service_request(card_op_import, slot, 0, 0, path, false, card_current_revision);
        manager.status = "Save imported into the draft. Use Save Card to write changes.";
    });
}

void request_export(int slot) {
    if (!has_selection(slot))
        return;
    const CardState& c = card(slot);
    const uint64_t index = static_cast<uint64_t>(c.selected);
    const uint64_t revision = c.revision;
    // The has_selection check above makes this index valid. A save named X from /cards/a.mcd is
    // offered as /cards/X.mcs.
    std::filesystem::path target = std::filesystem::path(folder_of(c.path)) / (c.saves[index].file_name + ".mcs");
    // Index and revision are captured by value, so a selection changed while the file is being
    // chosen does not alter which save is requested.
    queue_file_selection(select_export_target, target.string(), [slot, index, revision](const std::string& path) {
        card_service_request(card_op_export, slot, index, 0, path, false, revision);
        manager.status = "MCS exported. No card changed and no backup created.";
    });
}

void copy_selected(int slot) {
    if (!has_selection(slot))
        return;
    // Slots are 0 and 1, so this gives the opposite one.
    const int other = 1 - slot;
    const uint64_t index = static_cast<uint64_t>(card(slot).selected);
    const uint64_t revision = card(slot).revision;
    if (card(other).open) {
        send_copy(slot, index, revision, other);
        return;
    }
    // The other slot has no card yet: the user picks one, then the copy runs
    // with the revision the source had when Copy was pressed.
    request_open(other, [slot, index, revision, other] { send_copy(slot, index, revision, other); });
}

bool save_card(int slot, const std::string& target) {
    const int32_t op = target.empty() ? card_op_save : card_op_save_as;
    if (!try_request(op, slot, 0, 0, target, true, card_current_revision))
        return false;
    manager.status = "Memory Card " + std::to_string(slot + 1) + " saved. Backups verified.";
    return true;
}

void resume_pending_action() {
    CardPendingAction& action = manager.pending;
    switch (action.kind) {
    case pending_close:
    case pending_quit:
        // Card 0 is asked about first. Once it is settled, the next resume finds card 1 if that is
        // dirty, and the manager closes when neither is.
        if (card(0).dirty || card(1).dirty) {
            action.card = card(0).dirty ? 0 : 1;
            return;
        }
        manager.manager_open = false;
        manager.details_open = false;
        manager.quit_after_close = action.kind == pending_quit;
        action.kind = pending_none;
        return;
    case pending_open:
    case pending_refresh: {
        // These are copies because action refers to the shared state, which a continuation may
        // overwrite while it runs.
        std::function<void()> continuation = action.continuation;
        const std::string path = action.path;
        const int slot = action.card;
        // A failed open stays pending: the unsaved-changes question asks again.
        if (!open_card(slot, path))
            return;
        // Cleared before the continuation, so a new action started there is not wiped out.
        action.kind = pending_none;
        if (continuation)
            continuation();
        return;
    }
    // With no action pending nothing happens, so a save-as that completes after Keep Editing just
    // saves.
    default:
        return;
    }
}

void on_backup_folder_picked(int location, const char* folder) {
    // Without a folder the backup setting stays as it is; building a std::string from null would
    // be undefined.
    if (!folder)
        return;
    try_request(location == 0 ? card_op_set_primary_backup : card_op_set_secondary_backup, 0, 0, 0, folder, false,
                card_current_revision);
}

void request_delete(int slot) {
    if (!has_selection(slot))
        return;
    const CardState& c = card(slot);
    const CardSave& save = c.saves[static_cast<size_t>(c.selected)];
    // Name and title are copied so that the dialog does not depend on the list of saves.
    manager.delete_confirmation = {true, false, slot, static_cast<uint64_t>(c.selected), c.revision,
                                   save.file_name, save.title};
}

void confirm_save() {
    CardSaveConfirmation& confirmation = manager.save_confirmation;
    if (card(confirmation.card).revision == confirmation.revision)
        save_card(confirmation.card, confirmation.target);
    else
        manager.status = "Draft changed after confirmation was opened; review and save again.";
    // Cleared on a refusal as well; the dialog sees this and closes itself.
    confirmation.requested = false;
}

void confirm_delete() {
    CardDeleteConfirmation& confirmation = manager.delete_confirmation;
    if (card(confirmation.card).revision != confirmation.revision)
        manager.status = "Save selection changed; select it again";
    else if (try_request(card_op_delete, confirmation.card, confirmation.save_index, 0, "", true,
                         confirmation.revision))
        manager.status = "Save removed from the draft. Use Save Card to write changes.";
    confirmation.requested = false;
}

void keep_editing() { manager.pending.kind = pending_none; }

void discard_and_continue() {
    const int slot = manager.pending.card;
    // On failure the action stays pending and the question remains open.
    if (!try_request(card_op_discard, slot, 0, 0, "", true, card_current_revision))
        return;
    card(slot).selected = -1;
    resume_pending_action();
}

bool can_save_and_continue(int slot) {
    const CardState& c = card(slot);
    return c.open && c.structure_ok && c.writable;
}

void save_and_continue() {
    // The empty target means the card's own file. A failed save stops here, so the draft is not
    // replaced by the next card.
    if (can_save_and_continue(manager.pending.card) && save_card(manager.pending.card, ""))
        resume_pending_action();
}

void save_as_and_continue() {
    const int slot = manager.pending.card;
    try {
        // The pending action stays in place while the user picks a file, and it resumes after a
        // successful save.
        queue_file_selection(select_save_as_target, card(slot).path, [slot](const std::string& path) {
            if (save_card(slot, path))
                resume_pending_action();
        });
    } catch (const std::runtime_error& error) {
        manager.status = error.what();
    }
}

void open_manager(const CardServiceTable* table, const char* const card_paths[2]) {
    if (manager.manager_open || !table || table->version != 1)
        return;
    manager.status.clear();
    manager.quit_after_close = false;
    manager.details_open = false;
    // Destroys the previous service instance and empties both slots, so it has to run before the
    // new instance is filled in.
    reset();
    CardServiceInstance& instance = service_instance();
    instance.table = table;
    instance.handle = table->create ? table->create() : nullptr;
    if (!instance.handle) {
        manager.status = "Cannot create card service";
        return;
    }
    // A null path becomes empty text. A card that fails to open does not stop the manager from
    // opening; its pane shows the error.
    for (int slot = 0; slot < 2; ++slot)
        open_card(slot, card_paths[slot] ? card_paths[slot] : "");
    manager.manager_open = true;
}

}  // namespace card_manager_ui
