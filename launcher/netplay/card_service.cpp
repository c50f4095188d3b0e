/*
 * Sends a request to the host's card service through its function table, then rebuilds the
 * manager's two card slots from what the service reports. card_service_request checks the
 * instance, fills the request and runs it, and refresh_card copies each returned record into its
 * slot. Strings and icon pixels are copied in full, so a slot never points into the service's
 * memory. The instance and both slots are shared by the whole process.
 */
#include "launcher/netplay/card_service.h"

#include <cstring>
#include <stdexcept>

namespace card_manager_ui {

namespace {
CardServiceInstance instance;
CardState cards[2];
}  // namespace

CardServiceInstance& service_instance() { return instance; }
// Every value other than 1 gives card 0, so a bad slot number cannot index past the array.
CardState& card(int slot) { return cards[slot == 1 ? 1 : 0]; }

}  // namespace card_manager_ui

namespace {

std::string text_of(const char* text) { return text ? text : ""; }

CardSave copy_save(const CardServiceSave& save) {
    CardSave copy;
    copy.file_name = text_of(save.file_name);
    copy.title = text_of(save.title);
    copy.region = text_of(save.region);
    copy.game_id = text_of(save.game_id);
    copy.raw_title = text_of(save.raw_title);
    copy.size_bytes = save.size_bytes;
    copy.block_count = save.block_count;
    // The record holds three frames at most, so a count of 5 still copies 3.
    const uint32_t frames = save.icon_frame_count < 3 ? save.icon_frame_count : 3;
    for (uint32_t frame = 0; frame < frames; ++frame) {
        std::vector<uint32_t> pixels(card_icon_pixels);
        // One frame is 1024 bytes, which fills the 256 four-byte pixels exactly.
        std::memcpy(pixels.data(), save.icon_frames[frame], sizeof save.icon_frames[frame]);
        copy.icon_frames.push_back(std::move(pixels));
    }
    return copy;
}

void refresh_card(CardState& state, const CardServiceCard& from) {
    state.path = text_of(from.path);
    state.read_only = !from.writable;
    state.error = text_of(from.error);
    state.open = from.open;
    state.dirty = from.dirty;
    state.writable = from.writable;
    state.valid = from.valid;
    state.structure_ok = from.structure_ok;
    state.free_blocks = from.free_blocks;
    state.revision = from.revision;
    state.messages.clear();
    if (from.warning && from.warning[0])
        state.messages.push_back(from.warning);
    // Bit 0 goes to entry 0: a mask of 0x0005 marks entries 0 and 2 as used.
    for (int block = 0; block < card_blocks; ++block)
        state.used_blocks[block] = (from.used_blocks >> block) & 1;
    state.saves.clear();
    for (uint64_t index = 0; from.saves && index < from.save_count; ++index)
        state.saves.push_back(copy_save(from.saves[index]));
    // The selection is an index kept across refreshes. With 3 saves left, a selection of 3 is past
    // the end and is cleared.
    if (state.selected >= static_cast<int64_t>(state.saves.size()))
        state.selected = -1;
}

}  // namespace

void card_service_request(int32_t op, int32_t card, uint64_t save_index, int32_t target_card, const std::string& path,
                          bool confirmed, uint64_t revision) {
    const card_manager_ui::CardServiceInstance& instance = card_manager_ui::service_instance();
    if (!instance.handle || !instance.table || !instance.table->run)
        throw std::runtime_error("No card service");
    CardServiceRequest request{};
    request.op = op;
    request.card = card;
    request.target_card = target_card;
    request.confirmed = confirmed ? 1 : 0;
    request.save_index = save_index;
    request.revision = revision == card_current_revision ? card_manager_ui::card(card).revision : revision;
    request.path = path.c_str();
    // Starts empty and is terminated again on failure, so the exception text is a valid string
    // even if the service fills the whole buffer or writes nothing.
    char error[1024] = "";
    if (!instance.table->run(instance.handle, &request, error, sizeof error)) {
        error[sizeof error - 1] = 0;
        throw std::runtime_error(error);
    }
    if (!instance.table->get_card)
        return;
    // A null record leaves that slot as it was.
    for (int slot = 0; slot < 2; ++slot)
        if (const CardServiceCard* from = instance.table->get_card(instance.handle, slot))
            refresh_card(card_manager_ui::card(slot), *from);
}
