/*
 * Turns argv into a RuntimeOptions by walking the arguments from left to right and looking each
 * one up in a single table. A row holds the option's name, its value count, whether it forces a
 * headless run, and a function that stores or forwards the value; the usage text is printed from
 * the same rows. The readers report a bad value by returning false with a text in Error, which
 * cli_parse prints before returning 2. Arguments take effect as they are met, so a repeated option
 * that stores one value keeps the last. Words without a row become the ROM path or go to the game
 * module.
 */
#include "entry/cli_options.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "runtime/disk_control.h"
#include "runtime/game_adapter.h"
#include "window/window_ops.h"

namespace {

using Error = std::string;

// A number option's value must be a whole base-10 number: "abc" or "12x" is
// refused rather than read as 0 or 12.
bool read_int64(const char* option, const char* text, int64_t& out, Error& error) {
    // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    bool digits = false;
    // When nothing converts, strtoll leaves end at text, so the loop finds no digit and "" or "-"
    // is refused. Leading blanks and a sign pass, as strtoll skips them: " +5" reads as 5.
    for (const char* p = text; p < end; ++p) digits |= std::isdigit(static_cast<unsigned char>(*p)) != 0;
    if (!digits || *end != '\0') {
        error = std::string(option) + ": not a number: " + text;
        return false;
    }
    // Tested after the syntax, so an oversized number with letters behind it is reported as not a
    // number. On overflow strtoll returns the nearest limit, which must not reach out.
    if (errno == ERANGE) {
        error = std::string(option) + ": out of range: " + text;
        return false;
    }
    // Written only on success; after a refusal the caller's value is unchanged.
    out = value;
    return true;
}

// A frame number or an interval: a negative one would silently do nothing.
bool read_frame_number(const char* option, const char* text, int64_t& out, Error& error) {
    int64_t value = 0;
    if (!read_int64(option, text, value, error)) return false;
    // Zero is accepted here; what it means for a frame or an interval is left to the code that
    // uses the option.
    if (value < 0) {
        error = std::string(option) + ": out of range: " + text;
        return false;
    }
    out = value;
    return true;
}

// Reads at 64 bits and narrows only after the range test, so 2147483648 is refused instead of
// wrapping to a negative int. Negative values within int are accepted.
bool read_int(const char* option, const char* text, int& out, Error& error) {
    int64_t value = 0;
    if (!read_int64(option, text, value, error)) return false;
    if (value < INT_MIN || value > INT_MAX) {
        error = std::string(option) + ": out of range: " + text;
        return false;
    }
    out = int(value);
    return true;
}

// The 64-bit detour keeps the sign visible: -1 is refused here, where a direct conversion would
// store 4294967295.
bool read_uint32(const char* option, const char* text, uint32_t& out, Error& error) {
    int64_t value = 0;
    if (!read_int64(option, text, value, error)) return false;
    if (value < 0 || value > int64_t(UINT32_MAX)) {
        error = std::string(option) + ": out of range: " + text;
        return false;
    }
    out = uint32_t(value);
    return true;
}

// The index of text in words, or -1.
int word_index(const char* text, std::initializer_list<const char*> words) {
    int index = 0;
    for (const char* word : words) {
        // The comparison is exact and case-sensitive, so "NTSC" does not match "ntsc".
        if (std::strcmp(text, word) == 0) return index;
        ++index;
    }
    return -1;
}

// Stores the position of text in words, so the order of the list is the meaning of the number:
// with {"default", "nes", "famicom"}, "famicom" stores 2. Reordering a list changes what the
// option sets. The message is the whole refusal text and has to be kept in step with the words by
// hand.
bool choose(const char* text, std::initializer_list<const char*> words, int& out, const char* message, Error& error) {
    const int index = word_index(text, words);
    if (index < 0) {
        error = message;
        return false;
    }
    out = index;
    return true;
}

// strtoll that must take at least one character; end is where it stopped.
bool leading_number(const char* text, int64_t& out, const char*& end) {
    char* stop = nullptr;
    errno = 0;
    out = std::strtoll(text, &stop, 10);
    // Set on failure too, so a caller may look at end only after the result has been checked; out
    // likewise receives whatever strtoll returned.
    end = stop;
    return stop != text && errno != ERANGE;
}

// Accepts two numbers joined by a colon with nothing after them. "10:20" reads 10, stops at the
// colon, reads 20 and must then stand at the terminating zero. Equal ends such as "5:5" are
// accepted.
bool read_frame_range(const char* option, const char* text, FrameRange& out, Error& error) {
    int64_t first = 0, last = 0;
    const char* end = nullptr;
    // The order of the tests matters: end + 1 may be read only once *end is known to be the colon
    // and not the end of the string. The second call takes end + 1 by value before it overwrites
    // end. A negative last needs no test of its own, since first is at least 0 and last is not
    // below it.
    const bool ok = leading_number(text, first, end) && *end == ':' && leading_number(end + 1, last, end) &&
                    *end == '\0' && first >= 0 && first <= last;
    if (!ok) {
        error = std::string(option) + ": expected FIRST:LAST";
        return false;
    }
    out = {first, last};
    return true;
}

// Stricter than strtoll: a sign, a blank or an empty string is refused, so callers can convert the
// text afterwards without looking at where the conversion stopped.
bool all_digits(const char* text) {
    if (!*text) return false;
    for (; *text; ++text)
        if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    return true;
}

// "eject[=SIDE]", "insert[=SIDE]", "select=SIDE" or "action", or the
// input-script spellings DISK_EJECT, DISK_INSERT, DISK_SELECT, DISK_ACTION.
bool parse_disk_action(const char* word, const char* side_text, FdsEventRequest& out) {
    // The two spellings of an action stand side by side, so both positions of a pair map to the
    // same letter below.
    const int index = word_index(word, {"eject", "DISK_EJECT", "insert", "DISK_INSERT", "select", "DISK_SELECT",
                                        "action", "DISK_ACTION"});
    if (index < 0) return false;
    // Indexed by the position found above: "insert" is 2 and "DISK_INSERT" is 3, and both give
    // 'I'. A word added to the list needs its letter at the same place here.
    static const char letters[] = "EEIISSAA";
    out.action = letters[index];
    // A side of -1 means none was named. A negative result from cli_disk_side for a side that was
    // named is a refusal, so the next line has to look at side_text as well.
    out.side = side_text ? cli_disk_side(side_text) : -1;
    if (side_text && out.side < 0) return false;
    // Select is meaningless without a side and action takes none; eject and insert fall through
    // and are accepted with or without one.
    if (out.action == 'S') return side_text != nullptr;
    if (out.action == 'A') return side_text == nullptr;
    return true;
}

// Splits a local copy in place, leaving argv intact for messages. "120:insert=1" becomes the
// strings "120", "insert" and "1", which give frame 120, action 'I' and the side read from "1".
bool read_fds_event(const char* text, FdsCommandLine& fds, Error& error) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", text);  // longer arguments are cut
    char* colon = std::strchr(buffer, ':');
    FdsEventRequest event = {};
    bool ok = colon != nullptr;
    if (ok) {
        *colon = '\0';
        char* action = colon + 1;
        char* equals = std::strchr(action, '=');
        // Ends the action word so that it compares equal to a bare "insert"; the side text starts
        // just behind this zero.
        if (equals) *equals = '\0';
        // At most 18 digits stay below 10^18, which fits a 64-bit frame number, so the conversion
        // on the next line cannot overflow and needs no errno test.
        ok = all_digits(buffer) && std::strlen(buffer) < 19;
        if (ok) event.frame = std::strtoll(buffer, nullptr, 10);
        ok = ok && parse_disk_action(action, equals ? equals + 1 : nullptr, event);
    }
    if (ok) {
        try {
            // Repeated --fds-event options add up, and the list keeps command-line order, not
            // frame order.
            fds.events.push_back(event);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) error = "--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE";
    return ok;
}

// Only the first colon separates, so the file name may contain colons: "60:C:\a.state" gives frame
// 60 and "C:\a.state". An empty file name is refused; end[1] may be read because *end has already
// been found to be the colon.
bool read_save_state(const char* text, RuntimeOptions& o, Error& error) {
    int64_t frame = 0;
    const char* end = nullptr;
    bool ok = leading_number(text, frame, end) && *end == ':' && frame >= 0 && end[1] != '\0';
    if (ok) {
        try {
            // Each use of the option adds one more request, so a run can save at several frames.
            o.save_states.push_back({frame, end + 1});
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) error = "--save-state: FRAME:FILE";
    return ok;
}

// How many of the following arguments belong to the option. value_count turns it into the number
// that find_row checks and cli_parse skips.
enum class Takes : uint8_t { nothing, one, two };
// With yes, merely giving the option makes the whole run headless; no leaves the mode as it is and
// does not switch back to a window.
enum class Headless : uint8_t { no, yes };

using Apply = bool (*)(RuntimeOptions& o, const char* name, char** values, Error& error);

// The usage text is the rows' help in table order: each is a printf format
// whose one %s is the option's name, carrying its own line breaks and the
// brackets it shares with its neighbours. Options without help go unlisted.
struct OptionRow {
    // Compared with the whole argument, so a "--frames=5" spelling matches no row.
    const char* name;
    const char* help;
    Takes takes;
    Headless headless;
    // Gets the arguments behind the name, or null for a row that takes nothing. Returning false
    // ends the parse, and error must then hold the text to print.
    Apply apply;
};

// Forwards an option that the window keeps for itself. Nothing is checked here, so the parse goes
// on whatever the window makes of the value.
bool to_window(RuntimeOptions&, const char* name, char** values, Error&) {
    window_cli_option(name, values ? values[0] : nullptr);
    return true;
}

// Checks the number before the window sees it, so a bad value is refused with the same texts and
// exit status as the other number options.
bool to_window_number(RuntimeOptions&, const char* name, char** values, Error& error) {
    int64_t value = 0;
    if (!read_int64(name, values[0], value, error)) return false;
    if (value < 0) {
        error = std::string(name) + ": out of range: " + values[0];
        return false;
    }
    // The window receives the original text, not the parsed number; value served only for the
    // check.
    window_cli_option(name, values[0]);
    return true;
}

// clang-format off
const OptionRow option_rows[] = {
    {"--interp-only", " [%s]", Takes::nothing, Headless::no,
     [](RuntimeOptions& o, const char*, char**, Error&) { o.interp_only = true; return true; }},
    {"--align", " [%s N]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char* n, char** v, Error& e) { return read_int(n, v[0], o.align, e); }},
    {"--scale", " [%s N]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char* n, char** v, Error& e) { return read_int(n, v[0], o.scale, e); }},
    {"--save-file", "\n       [%s FILE] (raw battery RAM/EEPROM, loaded and atomically saved)", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.save_file = v[0]; return true; }},
    {"--datach-save-file", "\n       [%s FILE] (shared internal EEPROM)", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.datach_save_file = v[0]; return true; }},
    {"--barcode", "\n       [%s DIGITS", Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.barcode = v[0]; return true; }},
    {"--barcode-frame", " %s N", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char* n, char** v, Error& e) { return read_int64(n, v[0], o.barcode_frame, e); }},
    {"--barcode-module-cycles", " %s N]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char* n, char** v, Error& e) {
         return read_uint32(n, v[0], o.barcode_module_cycles, e);
     }},
    {"--frames", "\n       headless: [%s N]", Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char* n, char** v, Error& e) {
         // Kept apart from the count, so that an explicit --frames equal to the default can still
         // be told from no --frames.
         o.frames_given = true;
         if (!read_int64(n, v[0], o.frames, e)) return false;
         // The count has already been stored in o.frames by now; returning false ends the parse,
         // so a negative one is not run with. Zero is accepted.
         if (o.frames < 0) e = std::string(n) + ": out of range: " + v[0];
         return o.frames >= 0;
     }},
    {"--acccoin", " [%s]", Takes::nothing, Headless::yes,
     [](RuntimeOptions& o, const char*, char**, Error&) { o.acccoin = true; return true; }},
    {"--hash-out", " [%s FILE]", Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.hash_out = v[0]; return true; }},
    {"--spam", "\n       [%s PAGE ROW]", Takes::two, Headless::yes,
     [](RuntimeOptions& o, const char* n, char** v, Error& e) {
         // The && stops at the first bad value, so the error describes that one. A negative page
         // passes here, but the disk loader takes only spam_page >= 0 as a request for spam.
         return read_int(n, v[0], o.spam_page, e) && read_int(n, v[1], o.spam_row, e);
     }},
    {"--spam-seed", " [%s N]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char* n, char** v, Error& e) { return read_uint32(n, v[0], o.spam_seed, e); }},
    {"--spam-no-dpad", " [%s]", Takes::nothing, Headless::no,
     [](RuntimeOptions& o, const char*, char**, Error&) { o.spam_no_dpad = true; return true; }},
    {"--input", " [%s FILE]", Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.input_script = v[0]; return true; }},
    {"--trace-frame", "\n       [%s N", Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char* n, char** v, Error& e) { return read_frame_number(n, v[0], o.trace_frame, e); }},
    {"--trace-out", " %s FILE]", Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.trace_out = v[0]; return true; }},
    {"--state-frame", " [%s N", Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char* n, char** v, Error& e) { return read_frame_number(n, v[0], o.state_frame, e); }},
    {"--state-out", " %s FILE]", Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.state_out = v[0]; return true; }},
    {"--miss-log", "\n       [%s FILE]", Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.miss_log = v[0]; return true; }},
    {"--capture-log", " [%s FILE]", Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.capture_log = v[0]; return true; }},
    {"--ram-view-list", " [%s FILE]", Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.ram_view_list = v[0]; return true; }},
    {"--screenshot", "\n       [%s FILE", Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.screenshot = v[0]; return true; }},
    {"--shot-every", " [%s N]]", Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char* n, char** v, Error& e) { return read_frame_number(n, v[0], o.shot_every, e); }},
    {"--wav-out", " [%s FILE]", Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.wav_out = v[0]; return true; }},
    {"--console", "\n       [%s nes|famicom|default]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error& e) {
         // ConsoleKind: 0 default, 1 nes, 2 famicom
         return choose(v[0], {"default", "nes", "famicom"}, o.console_kind, "--console: nes, famicom or default", e);
     }},
    {"--frame-log", "\n       [%s FILE", Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.frame_log = v[0]; return true; }},
    {"--frame-log-frames", " [%s A:B]]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char* n, char** v, Error& e) { return read_frame_range(n, v[0], o.frame_log_frames, e); }},
    {"--ring-out", " [%s FILE", Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.ring_out = v[0]; return true; }},
    {"--ring-frames", " [%s A:B]]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char* n, char** v, Error& e) { return read_frame_range(n, v[0], o.ring_frames, e); }},
    {"--fds-bios", "\n       FDS: [%s FILE]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.fds.bios = v[0]; return true; }},
    {"--fds-boot-disk", " [%s none|SIDE]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error& e) {
         // The word "none" and an unknown side both end up negative, which is why the next line
         // compares the word again before it refuses.
         const int side = std::strcmp(v[0], "none") == 0 ? -1 : cli_disk_side(v[0]);
         if (side < 0 && std::strcmp(v[0], "none") != 0) {
             e = "--fds-boot-disk: none or a side";
             return false;
         }
         // Tells an explicit "none", stored as -1, from an absent option, for which disk_options
         // starts with side 0.
         o.fds.boot_disk_given = true;
         o.fds.boot_disk = side;
         return true;
     }},
    {"--fds-event", " [%s F:ACTION]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error& e) { return read_fds_event(v[0], o.fds, e); }},
    {"--fds-profile", "\n            [%s mesen|mesen2|hardware]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error& e) {
         // Stores 0, 1 or 2 in this order; disk_options passes the number on unchanged as
         // FdsOptions::profile.
         return choose(v[0], {"mesen", "mesen2", "hardware"}, o.fds.profile, "--fds-profile: mesen, mesen2 or hardware", e);
     }},
    {"--fds-crc", " [%s computed|mesen]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error& e) {
         // Computed is 0 and mesen 1, handed on unchanged by disk_options.
         return choose(v[0], {"computed", "mesen"}, o.fds.crc_mode, "--fds-crc: computed or mesen", e);
     }},
    {"--fds-crc-check", "\n            [%s]", Takes::nothing, Headless::no,
     [](RuntimeOptions& o, const char*, char**, Error&) { o.fds.crc_check = true; return true; }},
    {"--fds-write-protect", " [%s]", Takes::nothing, Headless::no,
     [](RuntimeOptions& o, const char*, char**, Error&) { o.fds.write_protect = true; return true; }},
    {"--fds-write-at", " [%s head|mesen]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error& e) {
         // Head is 0 and mesen 1, again the number that FdsOptions receives.
         return choose(v[0], {"head", "mesen"}, o.fds.write_at, "--fds-write-at: head or mesen", e);
     }},
    {"--no-save", "\n            [--save-file FILE | %s]", Takes::nothing, Headless::no,
     [](RuntimeOptions& o, const char*, char**, Error&) { o.no_save = true; return true; }},
    {"--fds-import-ips", " [%s FILE]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.fds.import_ips = v[0]; return true; }},
    {"--fds-export-ips", " [%s FILE]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.fds.export_ips = v[0]; return true; }},
    {"--fds-hle", "\n            [%s auto-swap,fast-load|all|off]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.fds.hle_words = v[0]; return true; }},
    {"--realtime", " [%s]", Takes::nothing, Headless::yes,
     [](RuntimeOptions& o, const char*, char**, Error&) { o.realtime = true; return true; }},
    {"--save-state", "\n       [%s F:FILE]", Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char*, char** v, Error& e) { return read_save_state(v[0], o, e); }},
    {"--load-state", " [%s FILE]", Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.load_state = v[0]; return true; }},
    {"--mods-root", " [%s DIR]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.mods_root = v[0]; return true; }},
    {"--region", "\n       [%s ntsc|pal] (game default, or NES 2.0 header)", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error& e) {
         return choose(v[0], {"ntsc", "pal"}, o.region, "--region: ntsc or pal", e);
     }},
    {"--extra-scanlines", "\n       [%s N] MMC1/UxROM/MMC3 CPU budget enhancement, 0..262 (0: stock)", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error& e) {
         // The tests run from left to right so that atoi sees only digits and at most nine of
         // them, which fit an int. "262" passes, "263" and "-1" do not, and leading zeros are
         // allowed up to the length limit.
         if (!all_digits(v[0]) || std::strlen(v[0]) > 9 || std::atoi(v[0]) > 262) {
             e = "--extra-scanlines: 0..262";
             return false;
         }
         o.extra_scanlines = std::atoi(v[0]);
         return true;
     }},
    {"--zapper-port", "\n       [%s N]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error& e) {
         // An empty value fails the first comparison, since its zero byte lies below '0', and so
         // v[0][1] is read only when there is a first character.
         if (v[0][0] < '0' || v[0][0] > '2' || v[0][1] != '\0') {
             e = "--zapper-port: 0, 1 or 2";
             return false;
         }
         o.zapper_port = v[0][0] - '0';
         return true;
     }},
    {"--zapper-input", " [%s FILE] FRAME X Y TRIGGER schedule", Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.zapper_input = v[0]; return true; }},
    {"--pause-unfocused", "\n       window: [%s]", Takes::nothing, Headless::no, to_window},
    {"--tcp", " [%s PORT]", Takes::one, Headless::no, to_window_number},
    {"--config", " [%s FILE]", Takes::one, Headless::no, to_window},
    {"--present-out", "\n       [%s FILE", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.present_out = v[0]; return true; }},
    {"--present-every", " [%s N]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char* n, char** v, Error& e) { return read_frame_number(n, v[0], o.present_every, e); }},
    {"--present-size", " [%s WxH]]", Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error& e) {
         // The whole value, each side within what a picture can be.
         int w = 0, h = 0;
         char extra = 0;
         // The extra %c catches trailing text: "256x240" converts two items, "256x240p" three. The
         // width of 5 keeps a side within int, and a sixth digit breaks the match: "100000x5"
         // reads 10000 and then meets a 0 instead of the x.
         if (std::sscanf(v[0], "%5dx%5d%c", &w, &h, &extra) != 2 || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
             e = "--present-size: WxH";
             return false;
         }
         o.present_size[0] = w;
         o.present_size[1] = h;
         return true;
     }},
    {"--ram-init", nullptr, Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error& e) {
         // RamInitMode: 0 pattern, 1 zeros, 2 ones
         return choose(v[0], {"pattern", "zeros", "ones"}, o.ram_init, "--ram-init: zeros, ones or pattern", e);
     }},
    {"--headless", nullptr, Takes::nothing, Headless::yes, [](RuntimeOptions&, const char*, char**, Error&) { return true; }},
    {"--window-input", nullptr, Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.input_script = v[0]; return true; }},
    {"--mem-frame", nullptr, Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char* n, char** v, Error& e) { return read_frame_number(n, v[0], o.mem_frame, e); }},
    {"--mem-out", nullptr, Takes::one, Headless::yes,
     [](RuntimeOptions& o, const char*, char** v, Error&) { o.mem_out = v[0]; return true; }},
    {"--frame-log-at", nullptr, Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error& e) {
         // A local takes the index because the option keeps only a yes or no: "vblank" gives 0 and
         // false, "mesen" gives 1 and true.
         int mode = 0;
         if (!choose(v[0], {"vblank", "mesen"}, mode, "--frame-log-at: vblank or mesen", e)) return false;
         o.frame_log_mesen = mode == 1;
         return true;
     }},
    {"--replay-exact", nullptr, Takes::nothing, Headless::yes,
     [](RuntimeOptions& o, const char*, char**, Error&) { o.replay_exact = true; return true; }},
    {"--replay-view", nullptr, Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error& e) {
         int mode = -1;
         char extra = 0;
         // Exactly one conversion means that nothing follows the number: "3" gives 1, "3x" gives 2
         // and is refused. There is no upper limit here.
         if (std::sscanf(v[0], "%d%c", &mode, &extra) != 1 || mode < 0) {
             e = "--replay-view: nonnegative view mode";
             return false;
         }
         o.replay_view = mode;
         return true;
     }},
    {"--replay-video", nullptr, Takes::one, Headless::no,
     [](RuntimeOptions& o, const char*, char** v, Error& e) {
         int* g = o.replay_video;
         char extra = 0;
         // Four numbers and nothing behind them: a fifth conversion means trailing text. They are
         // written straight into the options, so a refused value may leave some of them changed,
         // which does not matter because the parse ends. Only the mode is tested for its sign.
         if (std::sscanf(v[0], "%d,%d,%d,%d%c", &g[0], &g[1], &g[2], &g[3], &extra) != 4 || g[0] < 0) {
             e = "--replay-video: MODE,WIDTH,DRAWABLE_W,DRAWABLE_H";
             return false;
         }
         o.replay_video_given = true;
         return true;
     }},
    {"--virtual-pad", nullptr, Takes::one, Headless::no, to_window},
    {"--exit-after", nullptr, Takes::one, Headless::no, to_window_number},
    {"--hidden", nullptr, Takes::nothing, Headless::no, to_window},
    {"--uncapped", nullptr, Takes::nothing, Headless::no, to_window},
};
// clang-format on

int value_count(Takes takes) { return takes == Takes::two ? 2 : takes == Takes::one ? 1 : 0; }

// The row named by argv[index] whose values are all present; an option that
// takes a value but stands last matches nothing.
const OptionRow* find_row(int argc, char** argv, int index) {
    // The bound keeps values inside argv: for "prog --spam 1" argc is 3 and 1 + 2 is not below 3,
    // so the row does not match and cli_parse offers the word to the game module instead.
    for (const OptionRow& row : option_rows)
        if (std::strcmp(argv[index], row.name) == 0 && index + value_count(row.takes) < argc) return &row;
    return nullptr;
}

// Returns the exit status that cli_parse hands to its caller, so a refusal prints and returns in
// one statement.
int refuse(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 2;
}

}  // namespace

int cli_parse(int argc, char** argv, RuntimeOptions& o) {
    for (int i = 1; i < argc; ++i) {
        if (const OptionRow* row = find_row(argc, argv, i)) {
            Error error;
            // find_row has already made sure that the needed values exist behind argv[i].
            char** values = row->takes == Takes::nothing ? nullptr : &argv[i + 1];
            if (!row->apply(o, row->name, values, error)) return refuse(error);
            // Only ever added to, so one headless option anywhere on the line decides for the
            // whole run, whatever follows it.
            o.headless |= row->headless == Headless::yes;
            // Steps over the values; the loop's own ++i steps over the name. For "--align -8" at
            // index 1, i becomes 2 and then 3, so a value beginning with a dash is not taken for
            // an option.
            i += value_count(row->takes);
            continue;
        }
        // The first word without a dash is the ROM. Once that is set, a further bare word comes
        // here too and is offered to the game module.
        if (argv[i][0] == '-' || o.rom_path) {
            bool needs_value = false;
            // Taken before the call, so both refusals quote the argument the loop stood on.
            const char* name = argv[i];
            // False means that the game module does not know the word either; true with
            // needs_value set means that it knows the option but its value is absent.
            if (!vek_collect_option(argc, argv, i, needs_value)) return refuse(std::string("unknown argument: ") + name);
            if (needs_value) return refuse(std::string(name) + " needs a value");
            continue;
        }
        // Points into argv, which therefore has to outlive the options.
        o.rom_path = argv[i];
    }
    // Also returned when no ROM was named; the caller has to test rom_path itself.
    return -1;
}

// Each help text is used as a printf format: " [%s N]" with "--align" prints " [--align N]". A
// literal percent sign in a help text would have to be doubled.
void cli_print_usage(FILE* stream, const char* program) {
    std::fprintf(stream, "usage: %s <rom.nes | disk.fds>", program);
    for (const OptionRow& row : option_rows)
        if (row.help) std::fprintf(stream, row.help, row.name);
    // Taken off the command line before the rows are read (runtime_main).
    std::fputs("\n       launcher: [--launcher | --no-launcher | --skip-launcher]", stream);
    std::fputc('\n', stream);
}
