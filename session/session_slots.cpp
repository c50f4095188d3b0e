// The twelve save slots beside the quick-state file, each with a ".thumb"
// picture that is shown only while its digest matches the slot's bytes.
#include "session/session_states.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "records/atomic_file.h"
#include "records/input_file.h"
#include "runtime/cyc_state.h"
#include "session/session_states_record.h"

// One record shared by the slots and the rewind history: both use its thumbnail, image functions
// and online-play gate.
SessionStates session_states;

namespace {

const SessionStateImages runtime_images = {state_save_memory, state_load_memory};

std::string thumbnail_path(int slot) { return states_slot_path(slot) + ".thumb"; }

bool valid_slot(int slot) { return slot >= 0 && slot < state_slot_count; }

// The file's modification time in local time, such as "2024-01-05 09:30"; an empty string when the
// time cannot be read or converted.
std::string local_date(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return {};
    std::tm local;
    if (!localtime_r(&info.st_mtime, &local)) return {};
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) ? text : std::string();
}

// Writes the slot and, when a picture was captured, its thumbnail: a
// picture that cannot be written only costs the picture, as a stale one no
// longer matches the new slot's digest.
SessionResult write_slot(int slot, const uint8_t* image, size_t size) {
    SessionResult result = {false, ""};
    const std::string path = states_slot_path(slot);
    // A size outside 1 to state_image_limit stops here before any file is touched. The message is
    // then still empty, which is why the general sentence is filled in below.
    if (size < 1 || size > state_image_limit ||
        !states_write_file_atomic(path.c_str(), image, size, save_state_file_kind, result.message,
                                  sizeof result.message)) {
        if (!*result.message) std::snprintf(result.message, sizeof result.message, "Could not write this save slot");
        return result;
    }
    if (session_states.thumbnail_captured) {
        std::vector<uint8_t> thumb(thumbnail_file_size);
        // Built from the same image bytes that were just written, since the picture is later
        // accepted only against those bytes.
        thumbnail_file_build(image, size, session_states.thumbnail, thumb.data());
        static const FileKind thumbnail_kind = {"a thumbnail", nullptr, 0, thumbnail_file_size};
        // The outcome is dropped on purpose: the state is already on disk, so the save still
        // succeeds.
        char ignored[256];
        states_write_file_atomic(thumbnail_path(slot).c_str(), thumb.data(), thumb.size(), thumbnail_kind, ignored,
                                 sizeof ignored);
    }
    result.ok = true;
    return result;
}

// Slots count from 0 in the code and from 1 for the player, so index 12 is reported as slot 13.
SessionResult no_such_slot(int slot) {
    SessionResult result = {false, ""};
    std::snprintf(result.message, sizeof result.message, "There is no slot %d (slots are 1 to %d)", slot + 1,
                  state_slot_count);
    return result;
}

}  // namespace

// Only the pointer is kept, so the table must outlive its use; null goes back to the runtime's own
// functions.
void session_install_state_images(const SessionStateImages* images) { session_states.images = images; }
void session_install_states_gate(bool (*allowed)()) { session_states.allowed = allowed; }
// Without an installed gate, states are allowed.
bool session_states_allowed() { return !session_states.allowed || session_states.allowed(); }
const SessionStateImages& session_state_images() {
    return session_states.images ? *session_states.images : runtime_images;
}

SessionResult session_states_refused() { return session_failure("Save states are unavailable during online play"); }

// Counts up from 1, so 0 is never handed out. Slots and rewind entries draw on the same counter,
// so a changed version tells a holder of an older picture that it is out of date.
uint64_t states_new_picture_version() {
    static uint64_t last_version;
    return ++last_version;
}

void session_states_reset() {
    SessionStates& s = session_states;
    // The history goes first: clearing it still uses the store, and it moves its entries to the
    // spares, which are emptied further down.
    states_clear_history();
    snapshot_store_free(s.store);
    // The next capture makes a store only when it finds null here.
    s.store = nullptr;
    s.spare_entries.clear();
    s.picture = {};
    s.thumbnail_captured = false;
    for (StateSlot& slot : s.slots) {
        slot.picture_version = states_new_picture_version();
        slot.exists = false;
        slot.date.clear();
        slot.thumbnail_valid = false;
    }
}

// The slot's number goes between stem and extension: "saves/game.state" with slot 0 gives
// "saves/game.slot01.state". Callers that save or load first check that the quick-state path is
// not empty.
std::string states_slot_path(int slot) {
    const std::filesystem::path base(session_state.quick_state_path);
    char suffix[24];  // room for any int
    std::snprintf(suffix, sizeof suffix, ".slot%02d", slot + 1);
    const std::string name = base.stem().string() + suffix + base.extension().string();
    return (base.parent_path() / name).string();
}

// An empty file counts as unreadable, and every failure leaves bytes empty.
bool states_read_file(const char* path, size_t limit, std::vector<uint8_t>& bytes) {
    InputProblem problem;
    // Opened without blocking and only as a regular file: a FIFO or a device
    // named like a slot never hangs the browser.
    if (input_read_all(path, limit, bytes, problem) && !bytes.empty()) return true;
    bytes.clear();
    return false;
}

bool states_write_file_atomic(const char* path, const void* bytes, size_t size, const FileKind& kind, char* error,
                              size_t error_capacity) {
    // Checked before any folder is made, so a refused target leaves the disk unchanged.
    if (!file_may_replace(path, kind, error, error_capacity)) return false;
    std::error_code folder_error;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // The error code is tested instead of the return value, which is also false when the folder
    // already exists.
    if (!parent.empty()) std::filesystem::create_directories(parent, folder_error);
    // A unique temporary name beside the target, removed on any failure.
    if (folder_error || !atomic_write_file(path, bytes, size)) {
        std::snprintf(error, error_capacity, "Could not write this save slot");
        return false;
    }
    return true;
}

// Rereads one slot from disk. The record is emptied first, so each early exit leaves a slot that
// reads as empty, and the version changes even when the file did not.
void states_refresh_slot(int slot) {
    if (!valid_slot(slot)) return;
    StateSlot& record = session_states.slots[slot];
    record.picture_version = states_new_picture_version();
    record.exists = false;
    record.date.clear();
    std::memset(record.thumbnail, 0, sizeof record.thumbnail);
    record.thumbnail_valid = false;
    const std::string path = states_slot_path(slot);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return;
    record.exists = true;
    record.date = local_date(path);
    std::vector<uint8_t> image, thumb;
    // The whole state is read because the thumbnail is checked against its bytes. If either file
    // cannot be read, the slot still exists and keeps its date, only without a picture.
    if (states_read_file(path.c_str(), state_image_limit, image) &&
        states_read_file(thumbnail_path(slot).c_str(), thumbnail_file_size, thumb))
        record.thumbnail_valid =
            thumbnail_file_read(thumb.data(), thumb.size(), image.data(), image.size(), record.thumbnail);
}

SessionResult session_slot_save(int slot) {
    if (!valid_slot(slot)) return no_such_slot(slot);
    if (!session_states_allowed()) return session_states_refused();
    if (!session_state.quick_state_path[0]) return session_failure(session_no_saves_folder);
    uint8_t* image = nullptr;
    size_t size = 0;
    SessionResult result = {false, ""};
    if (session_state_images().save(&image, &size, result.message, sizeof result.message))
        result = write_slot(slot, image, size);
    // Freed on both paths, as a failed save may have left an image; free accepts null. The refresh
    // below reads the file, not this buffer.
    std::free(image);
    if (result.ok) states_refresh_slot(slot);
    return result;
}

SessionResult session_slot_load(int slot) {
    if (!valid_slot(slot)) return no_such_slot(slot);
    if (!session_states_allowed()) return session_states_refused();
    if (!session_state.quick_state_path[0]) return session_failure(session_no_saves_folder);
    std::vector<uint8_t> image;
    if (!states_read_file(states_slot_path(slot).c_str(), state_image_limit, image))
        return session_failure("No readable state in this slot");
    SessionResult result = {false, ""};
    // The loader checks the whole image before any byte of the machine
    // changes, so a crafted or stale slot file leaves the game as it was.
    result.ok = session_state_images().load(image.data(), image.size(), result.message, sizeof result.message);
    // The history is cleared only after a successful load; a refused one keeps it.
    if (result.ok) session_after_state_load(RewindAfterLoad::clear);
    return result;
}

SessionResult session_slot_list() {
    int held = 0;
    for (int i = 0; i < state_slot_count; ++i) {
        // Each listing reads every slot again, so files changed by another program show up, and
        // session_slot then returns these fresh records.
        states_refresh_slot(i);
        held += session_states.slots[i].exists ? 1 : 0;
    }
    SessionResult result = {true, ""};
    std::snprintf(result.message, sizeof result.message, "%d of %d slots hold a state", held, state_slot_count);
    return result;
}

// Points into the shared record as the last refresh left it; a later refresh rewrites it in place.
// Null for an index out of range.
const StateSlot* session_slot(int slot) { return valid_slot(slot) ? &session_states.slots[slot] : nullptr; }

void states_capture_thumbnail(const uint32_t* pixels, int width, int height) {
    // A failed scaling does not clear the flag, so once a thumbnail has been captured it stays set
    // until session_states_reset.
    if (thumbnail_scale(pixels, width, height, session_states.thumbnail)) session_states.thumbnail_captured = true;
}
