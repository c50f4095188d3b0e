/*
 * Stands in for a card service by keeping the state of both cards in a FakeCardService that the
 * test owns. Installing it sets the file-wide pointer and fills the function table; the callbacks
 * ignore their instance argument and work through that pointer. Requests change the drafts, and a
 * later card read turns the draft into the record the caller sees. Install must therefore come
 * before any callback, and the fake must outlive their use.
 */
#include "fake_card_service.h"

#include <cstdio>
#include <cstring>

namespace {

FakeCardService* current = nullptr;

// The saves point into the strings of draft.titles, so they are rebuilt at each card read and go
// stale once the titles change.
void rebuild(FakeCardDraft& draft) {
    draft.saves.clear();
    for (const std::string& title : draft.titles) {
        CardServiceSave save{};
        save.title = title.c_str();
        save.file_name = title.c_str();
        save.region = "Europe";
        save.game_id = "SLES-00001";
        save.raw_title = title.c_str();
        save.size_bytes = 8192;
        save.block_count = 1;
        save.icon_frame_count = 2;
        save.icon_frames[0][3] = 255;
        draft.saves.push_back(save);
    }
}

void* fake_create() { return current->create_fails ? nullptr : current; }
void fake_destroy(void*) { ++current->destroyed; }

CardServiceCard* fake_get_card(void*, int32_t slot) {
    if (current->null_card)
        return nullptr;
    FakeCardDraft& draft = current->drafts[slot];
    rebuild(draft);
    CardServiceCard& card = current->cards[slot];
    card = CardServiceCard{};
    card.path = draft.path.c_str();
    card.warning = draft.warning.c_str();
    card.open = draft.open;
    card.valid = draft.valid;
    card.structure_ok = draft.structure_ok;
    card.writable = draft.writable;
    card.dirty = draft.dirty;
    // Each title counts as one block: two titles leave 13 free.
    card.free_blocks = 15 - static_cast<int>(draft.titles.size());
    card.used_blocks = draft.used;
    card.revision = draft.revision;
    card.save_count = draft.saves.size();
    card.saves = draft.saves.data();
    return &card;
}

int fake_run(void*, CardServiceRequest* request, char* error, int32_t size) {
    // Logged before any failure, so tests also see refused requests.
    current->requests.push_back(*request);
    current->request_paths.push_back(request->path);
    if (!current->fail_next.empty()) {
        std::snprintf(error, size, "%s", current->fail_next.c_str());
        current->fail_next.clear();
        // Returns before the switch, so the draft keeps its contents and revision.
        return 0;
    }
    FakeCardDraft& draft = current->drafts[request->card];
    switch (request->op) {
    case card_op_open:
        if (std::strstr(request->path, "bad")) {
            std::snprintf(error, size, "cannot read %s", request->path);
            return 0;
        }
        // Titles and revision stay as they were, so a test can fill a draft before opening it.
        draft.path = request->path;
        draft.open = 1;
        draft.dirty = 0;
        break;
    case card_op_copy: {
        FakeCardDraft& target = current->drafts[request->target_card];
        // at() throws on a bad index before the target is marked dirty. Only the target's revision
        // rises; the source is unchanged.
        target.titles.push_back(draft.titles.at(request->save_index));
        target.dirty = 1;
        ++target.revision;
        break;
    }
    case card_op_delete:
        draft.titles.erase(draft.titles.begin() + static_cast<long>(request->save_index));
        draft.dirty = 1;
        ++draft.revision;
        break;
    case card_op_discard:
    case card_op_save:
    case card_op_save_as:
        draft.dirty = 0;
        ++draft.revision;
        break;
    case card_op_import:
        draft.titles.push_back("IMPORTED");
        draft.dirty = 1;
        ++draft.revision;
        break;
    // Other operations succeed and leave only their log entry.
    default:
        break;
    }
    return 1;
}

const char* fake_entry_text(void*, int location) { return location == 0 ? "/backups/a" : nullptr; }

}  // namespace

void fake_card_install(FakeCardService& fake) {
    current = &fake;
    fake.table = CardServiceTable{1, fake_create, fake_destroy, fake_get_card, fake_run, fake_entry_text};
}

void fake_card_fill(FakeCardService& fake, int slot, std::vector<std::string> titles) {
    fake.drafts[slot].titles = std::move(titles);
    fake.drafts[slot].open = 1;
}
