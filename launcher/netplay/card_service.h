// The memory-card manager's one gateway to the host's card service: the
// records that cross to the service, the manager's copy of each card slot,
// and card_service_request, after every successful request of which both
// cards are read back from the service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/model/launch_descriptor.h"

enum CardServiceOp : int32_t {
    card_op_open = 0,
    card_op_discard = 1,
    card_op_copy = 2,
    card_op_delete = 3,
    card_op_import = 4,
    card_op_export = 5,
    card_op_save = 6,
    card_op_save_as = 7,
    card_op_set_primary_backup = 8,
    card_op_set_secondary_backup = 9,
};

struct CardServiceRequest {
    int32_t op;           // CardServiceOp
    int32_t card;         // the slot acted on; the source of a copy
    int32_t target_card;  // copy: the destination slot
    int32_t confirmed;    // the user confirmed it in a dialog
    uint64_t save_index;  // copy, delete, export
    uint64_t revision;    // the draft revision of card the request is based on
    const char* path;     // UTF-8; "" when the operation has none; valid during the call only
};
static_assert(offsetof(CardServiceRequest, save_index) == 16);
static_assert(offsetof(CardServiceRequest, path) == 32);
static_assert(sizeof(CardServiceRequest) == 40);

struct CardServiceSave {
    const char* file_name;  // in the card directory ("PS1 file")
    const char* title;      // converted for display
    const char* region;
    const char* game_id;
    const char* raw_title;  // the card's own encoding (Shift-JIS)
    uint64_t size_bytes;
    uint32_t block_count;
    uint32_t icon_frame_count;      // 0..3
    uint8_t icon_frames[3][1024];   // 16 x 16, R G B A per pixel; alpha 0 transparent
};
static_assert(offsetof(CardServiceSave, size_bytes) == 40);
static_assert(offsetof(CardServiceSave, icon_frames) == 56);
static_assert(sizeof(CardServiceSave) == 3128);

struct CardServiceCard {
    const char* path;     // null taken as ""
    const char* error;    // why the card is unavailable; null or "" when available
    const char* warning;  // one message under the card summary
    int32_t open;
    int32_t valid;
    int32_t structure_ok;
    int32_t writable;
    int32_t dirty;        // the draft differs from the disk file
    int32_t free_blocks;  // 0..15
    uint16_t used_blocks; // bit b: data block b + 1 in use; bit 15 ignored
    uint8_t padding[6];
    uint64_t revision;    // changes whenever the draft changes
    uint64_t save_count;
    const CardServiceSave* saves;
};
static_assert(offsetof(CardServiceCard, open) == 24);
static_assert(offsetof(CardServiceCard, used_blocks) == 48);
static_assert(offsetof(CardServiceCard, revision) == 56);
static_assert(offsetof(CardServiceCard, saves) == 72);
static_assert(sizeof(CardServiceCard) == 80);

constexpr int card_blocks = 15;
constexpr int card_icon_pixels = 16 * 16;

struct CardSave {
    std::string file_name, title, region, game_id, raw_title;
    uint64_t size_bytes = 0;
    uint32_t block_count = 0;
    std::vector<std::vector<uint32_t>> icon_frames;  // 256 packed colours each (ImGui's byte order)
};

struct CardState {
    std::string path;
    bool read_only = false;
    std::vector<CardSave> saves;
    std::vector<std::string> messages;
    bool used_blocks[card_blocks] = {};
    int32_t free_blocks = 0;
    bool valid = false;
    bool structure_ok = false;
    std::string error;
    int32_t selected = -1;
    uint64_t revision = 0;
    bool open = false;
    bool dirty = false;
    bool writable = false;
};

inline constexpr uint64_t card_current_revision = ~0ull;

namespace card_manager_ui {

// The service instance (null handle: none) and the two card slots.
struct CardServiceInstance {
    const CardServiceTable* table = nullptr;
    void* handle = nullptr;
};
CardServiceInstance& service_instance();
CardState& card(int slot);

}  // namespace card_manager_ui

// Sends one request; throws std::runtime_error with the service's reason (or
// "No card service") on failure, leaving both cards as they were. revision
// card_current_revision stands for the current revision of card.
void card_service_request(int32_t op, int32_t card, uint64_t save_index, int32_t target_card, const std::string& path,
                          bool confirmed, uint64_t revision);
