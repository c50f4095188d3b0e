// config.ini writer: the program's keys in one fixed layout, merged into
// the file the user may have edited (see config_merge.h) and written through
// the atomic file write only when a value changed. Values the reader could not give back unchanged
// (control characters such as a newline, which would inject lines; blanks
// at either end, which the reader strips; lines the reader skips as too
// long) refuse the write, so the file on disk always reads back as set.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "records/atomic_file.h"
#include "records/input_file.h"
#include "settings/config_merge.h"
#include "settings/window_settings.h"

namespace {

// Formats the complete settings in memory first, then decides whether the disk needs touching. The
// text fields are checked before formatting and the line lengths after it; the existing file is
// then read and merged with the layout, and the result is compared with what was there. Each
// refusal returns before the atomic write, so a failed check leaves the old file as it was. The
// line limit has to match the reader's, or a written line could be skipped on the next read.
constexpr size_t longest_line = 1023;

// An empty value passes. Comparing as unsigned char lets the bytes of UTF-8 text through, which
// would be negative where char is signed.
bool storable(const char* value) {
    const size_t length = std::strlen(value);
    if (length && (std::isspace(static_cast<unsigned char>(value[0])) ||
                   std::isspace(static_cast<unsigned char>(value[length - 1]))))
        return false;
    for (const char* c = value; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) return false;
    return true;
}

// Covers the settings' free-text fields; the layout's own remaining values are numbers, fixed
// words or binding names.
bool texts_storable(const WindowSettings& s) {
    const char* texts[] = {s.player_name, s.hd_pack_dir, s.fds_bios, s.game_profile, s.bindings.device[0],
                           s.bindings.device[1]};
    for (const char* text : texts)
        if (!storable(text)) return false;
    return true;
}

// The inverse of read_hle_setting: a negative value becomes "default", which reads back as -1.
const char* hle_word(int value) { return value > 0 ? "on" : value == 0 ? "off" : "default"; }

void write_binding_section(FILE* f, const char* kind, int player, const BindingSet& b, bool keyboard) {
    std::fprintf(f, "[%s.Player%d]\n", kind, player + 1);
    char name[160];
    // Indices 0 to 7 are the pad buttons and 8 to 9 the game buttons, so i = 9 writes
    // game[player][1]. Only one half of each pair goes into a section, so both kinds are needed to
    // store a binding.
    for (int i = 0; i < 10; ++i) {
        const BindingPair& pair = i < 8 ? b.nes[player][i] : b.game[player][i - 8];
        if (keyboard) binding_key_name(pair.key, name, sizeof name);
        else binding_pad_name(pair.pad, name, sizeof name);
        std::fprintf(f, "%s = %s\n", i < 8 ? binding_nes_button_key(i) : binding_game_button_key(i - 8), name);
    }
}

void write_shortcut_section(FILE* f, const char* kind, const BindingSet& b, bool keyboard) {
    std::fprintf(f, "[%s.Shortcuts]\n", kind);
    char name[160];
    for (int i = 0; i < binding_shortcut_count; ++i) {
        if (keyboard) binding_key_name(b.shortcut[i].key, name, sizeof name);
        else binding_pad_name(b.shortcut[i].pad, name, sizeof name);
        std::fprintf(f, "%s = %s\n", binding_shortcut_key(i), name);
    }
}

// The order of the output matters: a key belongs to the header printed last, so a new key must be
// printed before the next header. Its name must also match the one the reader looks for.
void write_layout(FILE* f, const WindowSettings& s, const GameConfigAdapter* game) {
    const BindingSet& b = s.bindings;
    std::fputs("# Corvane cycle-backend settings: the launcher, the in-game menu and the\n"
               "# window write this file. Keys are SDL key and controller names.\n", f);
    std::fprintf(f, "[Display]\nWindowScale = %d\nFullscreen = %d\nIntegerScale = %d\nLinearFilter = %d\nVSync = %d\n",
                 s.window_scale, s.fullscreen, s.integer_scale, s.linear_filter, s.vsync);
    std::fprintf(f, "HdPackEnabled = %d\nHdPackDir = %s\n", s.hd_pack_enabled, s.hd_pack_dir);
    std::fprintf(f, "[Audio]\nEnabled = %d\nVolume = %d\nSynthesis = %s\n", s.audio_enabled, s.volume,
                 s.audio_synthesis == 1 ? "band-limited" : "legacy");
    std::fputs("[Input]\n", f);
    if (s.game_profile[0]) std::fprintf(f, "GameProfile = %s\n", s.game_profile);
    for (int p = 0; p < 2; ++p)
        std::fprintf(f, "Player%dSource = %d\nPlayer%dDevice = %s\nPlayer%dDeadzone = %d\n", p + 1, b.source[p], p + 1,
                     b.device[p], p + 1, b.deadzone[p]);
    std::fprintf(f, "[Launcher]\nSkipLauncher = %d\n", s.skip_launcher);
    std::fprintf(f, "[Rewind]\nEnabled = %d\nDepth = %d\nInterval = %d\n", s.rewind_enabled, s.rewind_depth,
                 s.rewind_interval);
    std::fprintf(f, "[Netplay]\nPlayerName = %s\n", s.player_name);
    std::fprintf(f, "[Zapper]\nMouse = %d\nCrosshair = %d\n", s.zapper_mouse, s.zapper_crosshair);
    // Comment lines inside a section reach the disk only when that whole section is new to the
    // file; for a section already there, config_merge takes over key lines alone.
    std::fputs("[FDS]\n# on, off, or default (the game's own setting)\n", f);
    std::fprintf(f, "AutoSwap = %s\nFastLoad = %s\n", hle_word(s.fds_auto_swap), hle_word(s.fds_fast_load));
    std::fprintf(f, "# the FDS BIOS file, any name (checked by size and CRC); empty: the launcher asks for it\n"
                    "Bios = %s\n", s.fds_bios);
    for (int p = 0; p < 2; ++p) {
        write_binding_section(f, "Keyboard", p, b, true);
        write_binding_section(f, "Gamepad", p, b, false);
    }
    write_shortcut_section(f, "Keyboard", b, true);
    write_shortcut_section(f, "Gamepad", b, false);
    // This section comes last so that the keys the adapter prints next fall under its header.
    std::fprintf(f, "[Game]\nViewMode = %d\n", s.view_mode);
    if (game && game->write) game->write(game->user, f);
}

// Counts bytes without the newline: a line of 1023 passes, one of 1024 refuses the write. It runs
// over the finished layout, so the adapter's lines are held to the limit too.
bool lines_fit(const char* text, size_t length) {
    size_t line = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\n') line = 0;
        else if (++line > longest_line) return false;
    }
    return true;
}

}  // namespace

// True means the file already holds these settings or has been written; false covers both a
// refusal and a failed write.
bool window_settings_write(const WindowSettings& settings, const char* path, const GameConfigAdapter* game) {
    if (!path || !*path || !texts_storable(settings)) return false;
    char* text = nullptr;
    size_t length = 0;
    FILE* memory = open_memstream(&text, &length);
    if (!memory) return false;
    write_layout(memory, settings, game);
    // The stream must be closed before text and length are used, since closing flushes the last
    // output into them. The buffer belongs to the caller, so it is copied and then freed on
    // success and failure alike.
    const bool formatted = std::fclose(memory) == 0;
    const std::string layout = formatted && text ? std::string(text, length) : std::string();
    std::free(text);
    if (!formatted || !lines_fit(layout.data(), layout.size())) return false;
    std::vector<uint8_t> bytes;
    InputProblem problem;
    // Only a missing file may go on without contents. One that exists but cannot be read is left
    // alone, because a merge with nothing would drop the user's lines.
    if (!input_read_all(path, settings_file_cap, bytes, problem) && !problem.missing) return false;
    const std::string existing(bytes.begin(), bytes.end());
    // A new file gets the layout whole, including its opening comment, which a merge leaves out.
    if (problem.missing) return atomic_write_file(path, layout.data(), layout.size());
    // Whatever else the path names (an image, a state, a script given as
    // --config by mistake) is never replaced by settings.
    if (!config_text_is_settings(existing)) return false;
    const std::string merged = config_merge(existing, layout);
    // When the merge changes nothing, success is reported without a write.
    return merged == existing || atomic_write_file(path, merged.data(), merged.size());
}
