/*
 * Strips the launcher switches from a command line and turns them, with the saved setting, into a
 * skip decision; keeps one version text for the process; and creates blank memory cards. A card is
 * first built whole in memory, then written out under a temporary name and published in one step.
 */
#include "launcher/model/launcher_helpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/model/selection_files.h"

namespace {

char version_text[128] = "";

// The image is 1024 frames of 128 bytes, 64 frames to a block. In block 0 the header, 15 directory
// and 20 broken-sector frames take 0..35; frames 36..62 stay zero.
constexpr size_t memcard_size = 131072;
constexpr size_t memcard_frame = 128;
constexpr int memcard_directory_frames = 15;  // frames 1..15
constexpr int memcard_broken_frames = 20;     // frames 16..35

// The last byte of a frame is the XOR of the other 127, so this must run after they are final. The
// header holds only 'M' and 'C': 0x4D ^ 0x43 = 0x0E.
void seal_frame(uint8_t* frame) {
    uint8_t sum = 0;
    for (size_t i = 0; i + 1 < memcard_frame; ++i) sum ^= frame[i];
    frame[memcard_frame - 1] = sum;
}

std::vector<uint8_t> blank_memcard() {
    std::vector<uint8_t> image(memcard_size, 0xFF);
    uint8_t* block0 = image.data();
    std::memset(block0, 0, 64 * memcard_frame);
    block0[0] = 'M';
    block0[1] = 'C';
    seal_frame(block0);
    for (int i = 1; i <= memcard_directory_frames; ++i) {
        uint8_t* frame = block0 + i * memcard_frame;
        frame[0] = 0xA0;  // free
        frame[8] = frame[9] = 0xFF;  // no next block
        seal_frame(frame);
    }
    for (int i = 0; i < memcard_broken_frames; ++i) {
        uint8_t* frame = block0 + (1 + memcard_directory_frames + i) * memcard_frame;
        std::memset(frame, 0xFF, 4);
        frame[8] = frame[9] = 0xFF;
        seal_frame(frame);
    }
    // Copied after sealing, so frame 63 carries the header's checksum too.
    std::memcpy(block0 + 63 * memcard_frame, block0, memcard_frame);
    return image;
}

bool write_all(int descriptor, const uint8_t* data, size_t size) {
    while (size) {
        const ssize_t written = write(descriptor, data, size);
        if (written <= 0) return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// The process's file-creation mask (read by setting and restoring it).
mode_t process_umask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

int launcher_filter_args(int* argc, char** argv) {
    if (!argc || !argv || *argc <= 0) return 0;
    // The whole list is checked before anything is moved, so a null entry leaves argv and argc
    // untouched.
    for (int i = 1; i < *argc; ++i)
        if (!argv[i]) return 0;
    int mode = 0;
    int kept = 1;
    bool passing_through = false;
    for (int i = 1; i < *argc; ++i) {
        const char* argument = argv[i];
        // The "--" itself is kept, and everything after it is passed on even when it looks like a
        // launcher switch.
        if (!passing_through && std::strcmp(argument, "--") == 0) passing_through = true;
        if (!passing_through && std::strcmp(argument, "--launcher") == 0) {
            // The last switch wins: "--launcher a --no-launcher" keeps only "a" and gives mode 2.
            mode = 1;
        } else if (!passing_through &&
                   (std::strcmp(argument, "--no-launcher") == 0 || std::strcmp(argument, "--skip-launcher") == 0)) {
            mode = 2;
        } else {
            argv[kept++] = argv[i];
        }
    }
    // With nothing removed this writes argv[argc], so the array needs that extra slot, as main's
    // argv has.
    argv[kept] = nullptr;
    *argc = kept;
    return mode;
}

// Mode 2 skips whatever the setting says, mode 1 opens whatever it says, and mode 0 follows it.
int launcher_should_skip(int mode, int skip_setting) { return mode == 2 || (skip_setting && mode != 1) ? 1 : 0; }

void launcher_set_version_text(const char* text) { launcher_text_copy(version_text, sizeof version_text, text); }
const char* launcher_get_version_text() { return version_text; }
const char* launcher_ui_language() { return "en"; }
const char* launcher_text(const char* text) { return text ? text : ""; }

// The card is written to a temporary file beside the target and linked into
// place only when complete: the target never exists half-written, and an
// existing file is never replaced (link refuses it).
int memcard_write_blank(const char* path) {
    if (!path || !path[0]) return -1;
    std::vector<uint8_t> image;
    try {
        image = blank_memcard();
    } catch (...) {
        return -1;
    }
    std::string temporary = std::string(path) + ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) return -1;
    // mkstemp creates the file for its owner alone; this gives it the mode of an ordinary new
    // file, for example 0644 under a mask of 022.
    bool ok = fchmod(descriptor, 0666 & ~process_umask()) == 0;
    ok = ok && write_all(descriptor, image.data(), image.size()) && fsync(descriptor) == 0;
    // close stands first so that the descriptor is released even after an earlier failure.
    ok = close(descriptor) == 0 && ok;
    ok = ok && link(temporary.c_str(), path) == 0;
    // Drops the temporary name on both roads; after a successful link the data lives on under
    // path.
    unlink(temporary.c_str());
    return ok ? 0 : -1;
}
