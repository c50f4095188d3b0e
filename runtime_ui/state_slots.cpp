// The twelve save slots beside the quick-state file, each with a ".thumb"
// picture that is shown only while its digest matches the slot's bytes.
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
#include "runtime_ui/state_thumbnail.h"
#include "runtime_ui/states_module.h"

namespace {

std::string thumbnail_path(int slot) { return states_slot_path(slot) + ".thumb"; }

bool valid_slot(int slot) { return slot >= 0 && slot < state_slot_count; }

// The file's modification time in local time, or an empty string when the file cannot be examined
// or the time cannot be converted.
std::string local_date(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return {};
    std::tm local;
    if (!localtime_r(&info.st_mtime, &local)) return {};
    char text[32];
    // strftime returns 0 when the text does not fit and leaves the buffer unspecified, so it is
    // used only on success.
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) ? text : std::string();
}

}  // namespace

// Puts the slot number between the base file's stem and its extension, counting from 1:
// "saves/game.state" with slot 0 gives "saves/game.slot01.state".
std::string states_slot_path(int slot) {
    const std::filesystem::path base(states_module.base_path);
    char suffix[24];  // room for any int
    std::snprintf(suffix, sizeof suffix, ".slot%02d", slot + 1);
    const std::string name = base.stem().string() + suffix + base.extension().string();
    return (base.parent_path() / name).string();
}

bool states_read_file(const char* path, size_t limit, std::vector<uint8_t>& bytes) {
    InputProblem problem;
    // Opened without blocking and only as a regular file: a FIFO or a device
    // named like a slot never hangs the browser.
    if (input_read_all(path, limit, bytes, problem) && !bytes.empty()) return true;
    // An empty file counts as unreadable too, and on failure the caller gets an empty vector, not
    // part of a file.
    bytes.clear();
    return false;
}

bool states_write_file_atomic(const char* path, const void* bytes, size_t size, const FileKind& kind, char* error,
                              size_t error_capacity) {
    // Asked before anything is created, so a refused target leaves no new folder behind.
    if (!file_may_replace(path, kind, error, error_capacity)) return false;
    std::error_code folder_error;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // The error code is what gets checked, because create_directories also returns false when the
    // folder already exists. A bare file name has no parent to create.
    if (!parent.empty()) std::filesystem::create_directories(parent, folder_error);
    // A unique temporary name beside the target, removed on any failure.
    if (folder_error || !atomic_write_file(path, bytes, size)) {
        std::snprintf(error, error_capacity, "Could not write this save slot");
        return false;
    }
    return true;
}

void states_refresh_slot(int slot) {
    if (!valid_slot(slot)) return;
    StateSlot& record = states_module.slots[slot];
    // A new version is taken even if the slot turns out empty, so a picture cached under the old
    // one is no longer asked for. All fields are reset before the file is looked at, which lets
    // the early return below leave a proper empty slot.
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
    // The whole state is read as well, since the picture is judged against its bytes. If either
    // file cannot be read, the slot still exists but shows no picture.
    if (states_read_file(path.c_str(), state_image_limit, image) &&
        states_read_file(thumbnail_path(slot).c_str(), thumbnail_file_size, thumb))
        record.thumbnail_valid =
            thumbnail_file_read(thumb.data(), thumb.size(), image.data(), image.size(), record.thumbnail);
}

void states_save_slot() {
    StatesModule& m = states_module;
    m.overwrite_slot = -1;
    if (!states_available()) {
        states_set_status("Save states are unavailable during online play");
        return;
    }
    uint8_t* image = nullptr;
    size_t size = 0;
    char error[256] = {};
    if (!m.host.save_to_memory(&image, &size, error, sizeof error)) {
        // The pointer started as null, so this is harmless when the host failed before allocating.
        std::free(image);
        states_set_status(error);
        return;
    }
    const std::string path = states_slot_path(m.selected_slot);
    // The size is tested first, and then nothing has filled in the error text; that is why the
    // message below has a fallback sentence.
    if (size < 1 || size > state_image_limit ||
        !states_write_file_atomic(path.c_str(), image, size, save_state_file_kind, error, sizeof error)) {
        std::free(image);
        states_set_status(*error ? error : "Could not write this save slot");
        return;
    }
    if (m.thumbnail_captured) {
        // A picture that cannot be written only costs the picture: a stale
        // one no longer matches the new slot's digest.
        std::vector<uint8_t> thumb(thumbnail_file_size);
        thumbnail_file_build(image, size, m.thumbnail, thumb.data());
        static const FileKind thumbnail_kind = {"a thumbnail", nullptr, 0, thumbnail_file_size};
        // Kept apart from the slot's own error text, because a failed picture is not reported.
        char ignored[256];
        states_write_file_atomic(thumbnail_path(m.selected_slot).c_str(), thumb.data(), thumb.size(), thumbnail_kind,
                                 ignored, sizeof ignored);
    }
    // Held until here because the thumbnail file is built from the image too.
    std::free(image);
    // Reads the slot back from disk, so the browser shows what was actually stored.
    states_refresh_slot(m.selected_slot);
    states_set_status("State saved");
}

void states_load_slot() {
    StatesModule& m = states_module;
    if (!states_available()) {
        states_set_status("Save states are unavailable during online play");
        return;
    }
    std::vector<uint8_t> image;
    if (!states_read_file(states_slot_path(m.selected_slot).c_str(), state_image_limit, image)) {
        states_set_status("No readable state in this slot");
        return;
    }
    char error[256] = {};
    // The loader checks the whole image before any byte of the machine
    // changes, so a crafted or stale slot file leaves the game as it was.
    if (!m.host.load_from_memory(image.data(), image.size(), error, sizeof error)) {
        states_set_status(error);
        return;
    }
    // Reached only after a successful load: the recorded moments belong to the play that was just
    // replaced. A failed load returns earlier and keeps both the history and the open panel.
    states_clear_history();
    m.mode = STATE_PANEL_CLOSED;
    states_set_status("State loaded");
}

void states_request_save() {
    StatesModule& m = states_module;
    const uint64_t now = m.host.clock_ms ? m.host.clock_ms() : 0;
    const bool occupied = m.slots[m.selected_slot].exists;
    // Both the slot and the time must match the earlier question. Changing slots resets
    // overwrite_slot, so a press meant for one slot cannot overwrite another.
    if (occupied && !(m.overwrite_slot == m.selected_slot && now - m.overwrite_asked_ms <= state_overwrite_window_ms)) {
        m.overwrite_slot = m.selected_slot;
        m.overwrite_asked_ms = now;
        states_set_status("Press again to overwrite");
        return;
    }
    states_save_slot();
}

int states_selected_slot() { return states_module.selected_slot; }

void states_select_slot(int slot) {
    if (!valid_slot(slot)) return;
    // Choosing the slot that is already selected keeps a pending overwrite question alive.
    if (slot != states_module.selected_slot) states_module.overwrite_slot = -1;
    states_module.selected_slot = slot;
}

bool states_slot_exists(int slot) { return valid_slot(slot) && states_module.slots[slot].exists; }
bool states_slot_thumbnail_valid(int slot) { return valid_slot(slot) && states_module.slots[slot].thumbnail_valid; }
// Points into the module's own record, whose pixels states_refresh_slot rewrites in place; null
// for a slot out of range.
const uint32_t* states_slot_thumbnail(int slot) { return valid_slot(slot) ? states_module.slots[slot].thumbnail : nullptr; }

void states_capture_thumbnail(const uint32_t* pixels, int width, int height) {
    // The flag is only ever raised here, so after a failed scaling it keeps its earlier value.
    // states_save_slot writes a picture only once it is set.
    if (thumbnail_scale(pixels, width, height, states_module.thumbnail)) states_module.thumbnail_captured = true;
}
