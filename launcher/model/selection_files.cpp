/*
 * Remembers the chosen ROM, discs and BIOS in small text files, and holds the path, file and text
 * helpers the launcher model builds on. Saving first turns the model into three texts. Unless the
 * host takes the selection itself, they go to the working directory, the executable's directory
 * and the directory of relaunch_path if it names one; a host callback, where set, is called in
 * either case. An empty text deletes its file, so a dropped choice does not return. Reading tries
 * the name as given and then beside the executable.
 */
#include "launcher/model/selection_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/model/content_verification.h"
#include "records/atomic_file.h"
#include "records/input_file.h"

namespace {

// With its terminator such a line fills the 1024 bytes that launcher_read_cfg_path expects its
// caller to provide.
constexpr size_t cfg_line_limit = 1023;
constexpr size_t line_file_path_limit = 1100;
constexpr size_t disc_text_limit = 4159;
// Same order as the values in write_selection_files, which walks both with one index.
constexpr const char* selection_file_names[3] = {"rom.cfg", "disc.cfg", "bios.cfg"};

char executable_dir_override[1024] = "";
// A flag of its own, because an override may be an empty text, which is not the same as none.
bool executable_dir_overridden = false;

bool ends_with_separator(const char* text) {
    const size_t length = std::strlen(text);
    return length && (text[length - 1] == '/' || text[length - 1] == '\\');
}

const char* last_separator(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    return slash > backslash ? slash : backslash;
}

// The first line of a text file without its line end; false when the file
// does not open or the line is empty.
bool read_first_line(const char* path, char* out, size_t size) {
    // Emptied first, so that no failure leaves old text with the caller.
    out[0] = '\0';
    FILE* file = std::fopen(path, "r");
    if (!file) return false;
    char line[cfg_line_limit + 1] = "";
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!read) return false;
    // Both characters are stripped, so a file with "\r\n" line ends gives a path that can be
    // opened.
    size_t length = std::strlen(line);
    while (length && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = '\0';
    launcher_text_copy(out, size, line);
    return length > 0;
}

// The texts the three selection files get: the game file, the discs of a
// multi-disc set (one line each) and the BIOS.
struct SelectionTexts {
    std::string rom;
    std::string disc;
    std::string bios;
};

// A path chosen for the slot wins over the host's default file. Never null: a slot with neither
// gives an empty text.
const char* slot_file(const LauncherModel* model, int slot) {
    if (model->disc_slot_paths[slot][0]) return model->disc_slot_paths[slot];
    const char* fallback = model->disc_slots ? model->disc_slots[slot].default_file : nullptr;
    return fallback ? fallback : "";
}

SelectionTexts selection_texts(const LauncherModel* model) {
    SelectionTexts texts;
    if (model->verdict.selected && model->verdict.path[0]) texts.rom = model->verdict.path;
    if (model->needs_bios && model->settings.bios_path[0]) texts.bios = model->settings.bios_path;
    // The disc file repeats the game's path unless a set of two or more has at least one file
    // present, so default names that do not exist cannot displace it.
    texts.disc = texts.rom;
    if (model->disc_slot_count >= 2 && launcher_model_count_disc_files_present(model) > 0) {
        std::string joined;
        // A slot without a path still gets its line, so the line number stays the slot number.
        for (int slot = 0; slot < model->disc_slot_count; ++slot) {
            if (slot) joined += '\n';
            joined += slot_file(model, slot);
        }
        // A list that is too long is dropped whole: 4159 characters pass, while 4160 leave the
        // single game path. A cut list could end in a broken path.
        if (joined.size() <= disc_text_limit) texts.disc = joined;
    }
    return texts;
}

void write_selection_files(const char* directory, const SelectionTexts& texts) {
    const std::string* values[3] = {&texts.rom, &texts.disc, &texts.bios};
    for (int i = 0; i < 3; ++i) launcher_write_line_file(directory, selection_file_names[i], values[i]->c_str());
}

// The same file, by device and inode (a path through a link included).
bool same_file(const char* a, const char* b) {
    struct stat first = {}, second = {};
    // Both files must exist, so a destination that is not there yet gives false and a first copy
    // can go ahead.
    return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace

void launcher_set_executable_dir(const char* dir) {
    // Null ends the override, and launcher_executable_dir looks up the real directory again.
    executable_dir_overridden = dir != nullptr;
    launcher_text_copy(executable_dir_override, sizeof executable_dir_override, dir);
}

// The text is in static storage and must not be freed.
const char* launcher_executable_dir() {
    if (executable_dir_overridden) return executable_dir_override;
    static char dir[PATH_MAX] = "";
    static bool known = false;
    if (!known) {
        // Set before the lookup, so a failure is not retried and the directory stays empty.
        known = true;
        // readlink adds no terminator and returns -1 on failure. One byte is therefore held back,
        // and the next line ends the text at the length read, or at 0.
        const ssize_t length = readlink("/proc/self/exe", dir, sizeof dir - 1);
        dir[length > 0 ? length : 0] = '\0';
        // Cuts the program's name off: "/opt/game/launcher" becomes "/opt/game".
        if (char* separator = std::strrchr(dir, '/')) *separator = '\0';
    }
    return dir;
}

bool launcher_file_readable(const char* path) {
    if (!path || !path[0]) return false;
    FILE* file = std::fopen(path, "rb");
    if (file) std::fclose(file);
    return file != nullptr;
}

// The buffer must have 1024 bytes, since no size is passed. A candidate counts only if the file
// named in it opens, so a stale one in the working directory does not hide a good one beside the
// executable.
int launcher_read_cfg_path(const char* name, char* out) {
    if (!out) return 0;
    out[0] = '\0';
    if (!name || !name[0]) return 0;
    char beside[1024] = "";
    const char* candidates[2] = {name, launcher_join_dir_file(launcher_executable_dir(), name, beside, sizeof beside)
                                           ? beside
                                           : nullptr};
    for (const char* candidate : candidates) {
        char line[cfg_line_limit + 1];
        if (candidate && read_first_line(candidate, line, sizeof line) && launcher_file_readable(line)) {
            launcher_text_copy(out, 1024, line);
            return 1;
        }
    }
    return 0;
}

// A name with a separator stands on its own: "/opt/app" and "rom.cfg" give "/opt/app/rom.cfg", but
// "cfg/rom.cfg" stays as it is. When the result does not fit, the buffer holds the cut text, so
// the caller must go by the return value.
int launcher_join_dir_file(const char* directory, const char* name, char* buffer, size_t size) {
    if (!buffer || !size) return 0;
    buffer[0] = '\0';
    if (!name || !name[0]) return 0;
    const bool bare_name = !last_separator(name);
    const int length = directory && directory[0] && bare_name ? std::snprintf(buffer, size, "%s/%s", directory, name)
                                                              : std::snprintf(buffer, size, "%s", name);
    return length > 0 && size_t(length) < size;
}

void launcher_write_line_file(const char* directory, const char* name, const char* text) {
    if (!name || !name[0]) return;
    char path[line_file_path_limit];
    const bool has_dir = directory && directory[0];
    const int length = std::snprintf(path, sizeof path, "%s%s%s", has_dir ? directory : "",
                                     has_dir && !ends_with_separator(directory) ? "/" : "", name);
    // A cut path would write or delete some other file, so nothing is done.
    if (length <= 0 || size_t(length) >= sizeof path) return;
    if (!text || !text[0]) {
        std::remove(path);
        return;
    }
    const std::string line = std::string(text) + "\n";
    atomic_write_file(path, line.data(), line.size());
}

int launcher_read_file(const char* path, std::vector<uint8_t>& out) {
    InputProblem problem;
    return path && input_read_all(path, launcher_content_size_cap(), out, problem) ? 1 : 0;
}

// A file is not copied onto itself, not even through a link. The source is read whole before the
// destination is written, so the size cap for content applies to copies too.
int launcher_copy_file(const char* source, const char* destination) {
    if (!source || !destination || same_file(source, destination)) return 0;
    std::vector<uint8_t> bytes;
    return launcher_read_file(source, bytes) && atomic_write_file(destination, bytes.data(), bytes.size()) ? 1 : 0;
}

namespace {

void append_formatted(char* text, size_t size, const char* format, va_list arguments) {
    const size_t used = std::strlen(text);
    // Appends what fits and leaves a full text alone. With size 8 and "abcde" in it, two more
    // characters and the terminator go in.
    if (used + 1 >= size) return;
    std::vsnprintf(text + used, size - used, format, arguments);
}

}  // namespace

void launcher_text_appendf(char* text, size_t size, const char* format, ...) {
    if (!text || !size || !format) return;
    va_list arguments;
    va_start(arguments, format);
    append_formatted(text, size, format, arguments);
    va_end(arguments);
}

// No size is passed: the buffer must have verify_required_size bytes and already hold a terminated
// text.
void verify_required_appendf(char* text, const char* format, ...) {
    if (!text || !format) return;
    va_list arguments;
    va_start(arguments, format);
    append_formatted(text, verify_required_size, format, arguments);
    va_end(arguments);
}

// Null becomes an empty text and a long one is cut, so the buffer is terminated either way. The
// text must not overlap the buffer, which snprintf does not allow.
void launcher_text_copy(char* buffer, size_t size, const char* text) {
    if (!buffer || !size) return;
    std::snprintf(buffer, size, "%s", text ? text : "");
}

// Directories and ASCII case are ignored: "/a/Disc1.BIN" and "disc1.bin" match. An empty path
// matches nothing.
int launcher_same_base_name(const char* a, const char* b) {
    if (!a || !b || !a[0] || !b[0]) return 0;
    const char* base_a = last_separator(a);
    const char* base_b = last_separator(b);
    return launcher_ascii_iequals(base_a ? base_a + 1 : a, base_b ? base_b + 1 : b);
}

// Two nulls are equal, one is not. Only A to Z are folded, so the result does not depend on the
// locale and other bytes must match exactly.
int launcher_ascii_iequals(const char* a, const char* b) {
    if (!a || !b) return a == b;
    for (;; ++a, ++b) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (fold(*a) != fold(*b)) return 0;
        // Both characters are equal at this point, so the end of one text is the end of both.
        if (!*a) return 1;
    }
}

// Opens the file of each slot anew at every call. Without the slot table the answer is 0, even if
// paths were chosen.
int launcher_model_count_disc_files_present(const LauncherModel* model) {
    if (!model || !model->disc_slots) return 0;
    int present = 0;
    for (int slot = 0; slot < model->disc_slot_count; ++slot) present += launcher_file_readable(slot_file(model, slot));
    return present;
}

void launcher_model_save_selection(const LauncherModel* model) {
    if (!model) return;
    const SelectionTexts texts = selection_texts(model);
    if (!model->host_takes_selection) {
        write_selection_files(nullptr, texts);
        write_selection_files(launcher_executable_dir(), texts);
        if (const char* separator = last_separator(model->relaunch_path)) {
            const size_t length = size_t(separator - model->relaunch_path);
            // No directory before the name, or one of 1024 characters or more, skips this third
            // copy.
            if (length > 0 && length < 1024)
                write_selection_files(std::string(model->relaunch_path, length).c_str(), texts);
        }
    }
    if (model->disc_slot_count >= 2 && model->store_disc_selection) {
        const char* paths[launcher_disc_slots];
        // Capped to the array's size, so a larger slot count cannot write past it.
        const int count = model->disc_slot_count < launcher_disc_slots ? model->disc_slot_count : launcher_disc_slots;
        for (int slot = 0; slot < count; ++slot) paths[slot] = slot_file(model, slot);
        // The BIOS text belongs to a local of this function, so the callback must copy it if it is
        // to last beyond the call.
        model->store_disc_selection(model->store_selection_user, paths, count, texts.bios.c_str());
    } else if (model->store_selection) {
        model->store_selection(model->store_selection_user, texts.rom.c_str(), texts.bios.c_str());
    }
}

// Meant for a single ROM outside job builds. The path is stored absolute, so it still holds when
// the launcher starts from another directory.
void launcher_model_remember_rom(const LauncherModel* model) {
    if (!model || model->jobs_enabled || model->disc_slot_count > 1 || launcher_model_is_disc_system(model)) return;
    if (!model->verdict.selected || !model->verdict.path[0] || !launcher_file_readable(model->verdict.path)) return;
    // Where a reference exists, only a verified ROM is remembered; without one, being readable is
    // enough.
    const bool needs_verdict = launcher_model_has_verification_reference(model);
    if (needs_verdict && model->verdict.code != verdict_verified) return;
    char absolute[PATH_MAX];
    // A longer path would be cut when the file is read back, so it is not stored.
    if (!realpath(model->verdict.path, absolute) || std::strlen(absolute) >= 1024) return;
    const char* target = model->rom_cfg_path && model->rom_cfg_path[0] ? model->rom_cfg_path : "rom.cfg";
    char path[1024];
    // The null directory leaves the target relative to the working directory, and the second join
    // puts a bare name beside the executable. A target with a directory of its own gives the same
    // file both times.
    if (launcher_join_dir_file(nullptr, target, path, sizeof path)) launcher_write_line_file(nullptr, path, absolute);
    if (launcher_join_dir_file(launcher_executable_dir(), target, path, sizeof path))
        launcher_write_line_file(nullptr, path, absolute);
}
