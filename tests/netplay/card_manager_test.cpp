// The memory-card manager over the fake card service: requests and the read
// back of both cards, the manager's operations and pending actions, and the
// confirmation dialogs' buttons, with their texts on the status line.
#include "fake_card_service.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace card_manager_ui;

class CardManager : public ::testing::Test {
protected:
    FakeCardService fake;
    void SetUp() override {
        reset();
        fake_card_install(fake);
    }
    void TearDown() override { reset(); }
    // Opens the manager over both slots' cards.
    void open(const char* first = "/cards/one.mcd", const char* second = "/cards/two.mcd") {
        const char* paths[2] = {first, second};
        open_manager(&fake.table, paths);
    }
    // Completes the pending file selection as the run loop would with a path.
    void choose(const std::string& path) {
        ASSERT_TRUE(state().selection.pending);
        auto on_chosen = state().selection.on_chosen;
        state().selection = CardFileSelection{};
        on_chosen(path);
    }
    const std::string& status() { return state().status; }
};

TEST_F(CardManager, RequestsNeedAService) {
    EXPECT_THROW(
        {
            try {
                card_service_request(card_op_open, 0, 0, 0, "x", false, card_current_revision);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "No card service");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_TRUE(fake.requests.empty());
}

TEST_F(CardManager, RequestFieldsAndReadBack) {
    fake_card_fill(fake, 0, {"A", "B", "C", "D", "E"});
    fake.drafts[0].revision = 7;
    fake.drafts[0].used = 0x8001;
    fake.drafts[1].warning = "Card has an unknown block";
    open();
    ASSERT_TRUE(state().manager_open);
    CardState& first = card(0);
    EXPECT_EQ(first.saves.size(), 5u);
    EXPECT_EQ(first.saves[0].icon_frames.size(), 2u);
    EXPECT_TRUE(first.used_blocks[0]);
    for (int block = 1; block < card_blocks; ++block)
        EXPECT_FALSE(first.used_blocks[block]) << block;  // bit 15 is ignored
    EXPECT_TRUE(first.messages.empty());
    ASSERT_EQ(card(1).messages.size(), 1u);
    EXPECT_EQ(card(1).messages[0], "Card has an unknown block");

    // The current revision is the request's own card's; slot 0's for backups.
    card(1).revision = 30;  // as the last read back left it
    card_service_request(card_op_save, 1, 0, 0, "", true, card_current_revision);
    EXPECT_EQ(fake.requests.back().revision, 30u);
    EXPECT_EQ(fake.requests.back().confirmed, 1);
    on_backup_folder_picked(1, "/backup/b");
    EXPECT_EQ(fake.requests.back().op, card_op_set_secondary_backup);
    EXPECT_EQ(fake.requests.back().card, 0);
    EXPECT_EQ(fake.requests.back().revision, 7u);
    EXPECT_EQ(fake.request_paths.back(), "/backup/b");
    const size_t sent = fake.requests.size();
    on_backup_folder_picked(0, nullptr);  // cancelled chooser
    EXPECT_EQ(fake.requests.size(), sent);

    // A card that shrinks drops a selection past its end and keeps one below.
    first.selected = 4;
    fake.drafts[0].titles = {"A", "B", "C"};
    card_service_request(card_op_discard, 0, 0, 0, "", true, card_current_revision);
    EXPECT_EQ(first.selected, -1);
    first.selected = 2;
    fake.drafts[0].titles = {"A", "B", "C"};
    card_service_request(card_op_discard, 0, 0, 0, "", true, card_current_revision);
    EXPECT_EQ(first.selected, 2);

    // A failing request and a missing card record change nothing.
    const CardState before = first;
    fake.fail_next = "disk full";
    EXPECT_THROW(card_service_request(card_op_save, 0, 0, 0, "", true, card_current_revision), std::runtime_error);
    fake.null_card = true;
    fake.drafts[0].titles.clear();
    card_service_request(card_op_discard, 0, 0, 0, "", true, card_current_revision);
    EXPECT_EQ(card(0).saves.size(), before.saves.size());
    EXPECT_EQ(card(0).revision, before.revision);
}

TEST_F(CardManager, OperationsAndStatusTexts) {
    fake_card_fill(fake, 0, {"RACE", "TRACK"});
    fake_card_fill(fake, 1, {});
    open();
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* fail;  // make the request fail with this text
        const char* status;
    } steps[] = {
        {"copy without a selection", [] { copy_selected(0); }, "", ""},
        {"copy", [] { card(0).selected = 1; copy_selected(0); }, "",
         "Save copied to the other card draft. Use Save Card to write it."},
        {"copy refused", [] { copy_selected(0); }, "Card 2 is full", "Card 2 is full"},
        {"save", [] { save_card(1, ""); }, "", "Memory Card 2 saved. Backups verified."},
        {"save as refused", [] { save_card(0, "/x.mcd"); }, "exists", "exists"},
        {"delete", [] { card(1).selected = 0; request_delete(1); confirm_delete(); }, "",
         "Save removed from the draft. Use Save Card to write changes."},
        {"delete refused", [] { card(0).selected = 0; request_delete(0); confirm_delete(); }, "locked", "locked"},
    };
    for (Step& step : steps) {
        state().status.clear();
        fake.fail_next = step.fail;
        step.act();
        EXPECT_EQ(status(), step.status) << step.what;
    }
    EXPECT_EQ(fake.requests.back().op, card_op_delete);
    EXPECT_EQ(fake.drafts[1].titles.size(), 0u);  // "TRACK" copied then deleted
    // save_card sends card_op_save for an empty target, card_op_save_as otherwise.
    int saves = 0, saves_as = 0;
    for (const CardServiceRequest& r : fake.requests) {
        saves += r.op == card_op_save;
        saves_as += r.op == card_op_save_as;
    }
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(saves_as, 1);
}

TEST_F(CardManager, ConfirmationsRefuseAChangedDraft) {
    fake_card_fill(fake, 0, {"RACE"});
    fake_card_fill(fake, 1, {"OTHER"});
    open();
    request_save(0, false);
    card(1).selected = 0;
    copy_selected(1);  // the draft of card 1 changes after Save Card was asked
    const size_t sent = fake.requests.size();
    confirm_save();
    EXPECT_EQ(status(), "Draft changed after confirmation was opened; review and save again.");
    EXPECT_EQ(fake.requests.size(), sent);
    EXPECT_FALSE(state().save_confirmation.requested);

    card(0).selected = 0;
    request_delete(0);
    EXPECT_EQ(state().delete_confirmation.title, "RACE");
    card_service_request(card_op_import, 0, 0, 0, "/save.mcs", false, card_current_revision);
    confirm_delete();
    EXPECT_EQ(status(), "Save selection changed; select it again");
    EXPECT_EQ(fake.requests.back().op, card_op_import);

    // A save-as confirmation keeps the chosen target.
    request_save(1, true);
    choose("/cards/copy.mcd");
    EXPECT_EQ(state().save_confirmation.target, "/cards/copy.mcd");
    confirm_save();
    EXPECT_EQ(fake.requests.back().op, card_op_save_as);
    EXPECT_EQ(fake.request_paths.back(), "/cards/copy.mcd");
}

TEST_F(CardManager, CopyIntoAnEmptySlotOpensACardFirst) {
    fake_card_fill(fake, 0, {"RACE", "TRACK"});
    fake.drafts[0].revision = 5;
    open("/cards/one.mcd", "/cards/bad.mcd");
    EXPECT_FALSE(card(1).open);
    EXPECT_EQ(card(1).error, "cannot read /cards/bad.mcd");  // the pane shows what failed
    EXPECT_EQ(card(1).path, "/cards/bad.mcd");
    card(0).selected = 1;
    copy_selected(0);
    EXPECT_EQ(state().selection.kind, select_card_image);
    fake.drafts[0].revision = 6;  // the source changes before the card is picked
    choose("/cards/new.mcd");
    ASSERT_EQ(fake.requests.back().op, card_op_copy);
    EXPECT_EQ(fake.requests.back().revision, 5u);
    EXPECT_EQ(fake.requests.back().save_index, 1u);
    EXPECT_EQ(fake.requests.back().target_card, 1);

    // Only one file selection at a time.
    request_import(0);
    EXPECT_THROW(request_export(0), std::runtime_error);
}

TEST_F(CardManager, PendingActionsWaitForDirtyDrafts) {
    fake_card_fill(fake, 0, {"RACE"});
    fake_card_fill(fake, 1, {"TRACK"});
    open();
    fake.drafts[1].dirty = 1;
    card_service_request(card_op_discard, 0, 0, 0, "", true, card_current_revision);  // read back: card 2 dirty

    state().pending = {pending_close, 0, "", nullptr, false};
    resume_pending_action();
    EXPECT_TRUE(state().manager_open);
    EXPECT_EQ(state().pending.card, 1);  // the question names card 2

    keep_editing();
    EXPECT_EQ(state().pending.kind, pending_none);

    // Quit with both dirty: card 1 first, then card 2, then the manager closes.
    fake.drafts[0].dirty = 1;
    card_service_request(card_op_import, 0, 0, 0, "/s.mcs", false, card_current_revision);
    state().pending = {pending_quit, 0, "", nullptr, false};
    resume_pending_action();
    EXPECT_EQ(state().pending.card, 0);
    discard_and_continue();
    EXPECT_EQ(state().pending.card, 1);
    discard_and_continue();
    EXPECT_EQ(state().pending.kind, pending_none);
    EXPECT_FALSE(state().manager_open);
    EXPECT_TRUE(state().quit_after_close);

    // A close with nothing dirty closes without quitting.
    open();
    state().pending = {pending_close, 0, "", nullptr, false};
    resume_pending_action();
    EXPECT_FALSE(state().manager_open);
    EXPECT_FALSE(state().quit_after_close);
}

TEST_F(CardManager, SaveAndContinueNeedsAWritableCard) {
    fake_card_fill(fake, 0, {"RACE"});
    fake.drafts[0].writable = 0;
    fake.drafts[0].dirty = 1;
    open();
    state().pending = {pending_refresh, 0, "/cards/one.mcd", nullptr, false};
    EXPECT_FALSE(can_save_and_continue(0));
    save_and_continue();
    EXPECT_EQ(state().pending.kind, pending_refresh);
    save_as_and_continue();
    choose("/cards/elsewhere.mcd");
    EXPECT_EQ(status(), "Memory Card 1 saved. Backups verified.");
    EXPECT_EQ(state().pending.kind, pending_none);  // the refresh ran after the save
    EXPECT_EQ(fake.requests.back().op, card_op_open);
}

TEST_F(CardManager, ResetAndCreate) {
    reset();  // no instance: nothing is called
    EXPECT_EQ(fake.destroyed, 0);
    fake.create_fails = true;
    open();
    EXPECT_FALSE(state().manager_open);
    EXPECT_EQ(status(), "Cannot create card service");
    fake.create_fails = false;
    open();
    EXPECT_TRUE(state().manager_open);
    const size_t sent = fake.requests.size();
    open();  // already open: nothing
    EXPECT_EQ(fake.requests.size(), sent);
    reset();
    EXPECT_EQ(fake.destroyed, 1);
    EXPECT_FALSE(state().manager_open);
    EXPECT_EQ(card(0).selected, -1);
    EXPECT_TRUE(card(0).path.empty());
}

}  // namespace
