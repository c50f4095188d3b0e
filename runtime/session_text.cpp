/*
 * Keeps a fixed table of named settings and converts it to and from text. Hosts register keys
 * first; writing then calls each getter in registration order, and applying looks up each line's
 * key and passes the value to its apply function. The table and the applied callback are file-wide
 * state without locking. Entries are added or updated but not removed, so slot pointers stay
 * valid.
 */
#include "runtime/session_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr char session_header[] = "nes-session/1";

struct SessionEntry {
    char key[session_key_field];
    SessionGetFn get;
    SessionGetFn alt_get;
    SessionApplyFn apply;
    SessionNotifyFn notify;
    // Set while a text is applied, to find registered keys that the text left out.
    bool settled;
};

SessionEntry entries[session_key_capacity];
int entry_count;
SessionNotifyFn applied_callback;

SessionEntry* find(const char* key) {
    if (!key) return nullptr;
    for (int i = 0; i < entry_count; ++i)
        if (std::strcmp(entries[i].key, key) == 0) return &entries[i];
    return nullptr;
}

int write_text(char* buffer, int size, bool alternate) {
    if (!buffer || size <= 0) return 0;
    int length = std::snprintf(buffer, size_t(size), "%s\n", session_header);
    // snprintf returns the length it wanted, so length can pass size; the loop then stops before
    // size - length could turn negative. With size 16, the 14-character header and "region=pal"
    // give 14 + 11 = 25, and the buffer ends after the "r".
    for (int i = 0; i < entry_count && length < size; ++i) {
        const SessionEntry& entry = entries[i];
        char value[session_value_field] = {};
        const SessionGetFn get = alternate && entry.alt_get ? entry.alt_get : entry.get;
        get(value, sizeof value);
        // Ends the value even if a getter filled all 96 bytes.
        value[sizeof value - 1] = 0;
        length += std::snprintf(buffer + length, size_t(size - length), "%s=%s\n", entry.key, value);
    }
    return length;
}

void report(char* error, size_t error_size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void report(char* error, size_t error_size, const char* format, ...) {
    if (!error || error_size == 0) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(error, error_size, format, args);
    va_end(args);
}

void copy_replacing(const char* text, char* out, int size, char from, char to) {
    if (!out || size <= 0) return;
    int n = 0;
    if (text)
        for (; n < size - 1 && text[n]; ++n) out[n] = text[n] == from ? to : text[n];
    out[n] = 0;
}

}  // namespace

bool session_register_key(const char* key, SessionGetFn get, SessionApplyFn apply, SessionNotifyFn notify) {
    // The length limit is what makes the strcpy below fit the key field.
    if (!key || !*key || std::strlen(key) >= session_key_field || !get || !apply) return false;
    SessionEntry* entry = find(key);
    if (!entry) {
        // Only a new key needs a free slot, so an existing one can be updated even when the table
        // is full.
        if (entry_count == session_key_capacity) return false;
        entry = &entries[entry_count++];
        *entry = {};
        std::strcpy(entry->key, key);
    }
    // alt_get is left alone, so an alternate getter survives a repeated registration.
    entry->get = get;
    entry->apply = apply;
    entry->notify = notify;
    return true;
}

bool session_set_alt_getter(const char* key, SessionGetFn getter) {
    // The key must be registered before its alternate getter can be set.
    SessionEntry* entry = find(key);
    if (!entry) return false;
    entry->alt_get = getter;
    return true;
}

bool session_has_key(const char* key) { return find(key) != nullptr; }
void session_set_applied_callback(SessionNotifyFn callback) { applied_callback = callback; }

int session_text(char* buffer, int size) { return write_text(buffer, size, false); }
int session_text_alt(char* buffer, int size) { return write_text(buffer, size, true); }

// Each setting takes effect as its line is read, so a false return does not mean that nothing
// changed: lines before the failing one have already been applied.
bool session_apply_text(const char* text, char* error, size_t error_size) {
    if (error && error_size) error[0] = 0;
    const size_t header_length = sizeof session_header - 1;
    // Requiring the line feed keeps a longer header such as "nes-session/10" from passing as a
    // prefix match.
    if (!text || std::strncmp(text, session_header, header_length) != 0 || text[header_length] != '\n') {
        report(error, error_size, "not a nes-session/1 configuration");
        return false;
    }
    for (int i = 0; i < entry_count; ++i) entries[i].settled = false;

    const char* cursor = text + header_length + 1;
    while (*cursor) {
        const char* end = std::strchr(cursor, '\n');
        const size_t length = end ? size_t(end - cursor) : std::strlen(cursor);
        char line[session_line_limit + 1];
        const size_t taken = length < session_line_limit ? length : session_line_limit;
        std::memcpy(line, cursor, taken);
        line[taken] = 0;
        // Advances by the full length, not the copied one, and steps over a line feed only if
        // there was one, so the last line may lack it.
        cursor += length + (end ? 1 : 0);
        if (length == 0) continue;
        // The writer never produces longer lines (31-character keys, 95-character
        // values); applying a cut value would set the wrong thing.
        char* equals = std::strchr(line, '=');
        if (!equals || length > session_line_limit) {
            report(error, error_size, "malformed line '%s'", line);
            return false;
        }
        *equals = 0;
        const char* value = equals + 1;
        SessionEntry* entry = find(line);
        if (!entry) {
            report(error, error_size, "unknown session key '%s'", line);
            return false;
        }
        if (!entry->apply(value)) {
            report(error, error_size, "cannot apply %s=%s", line, value);
            return false;
        }
        // A repeated key is applied again, and its last value stands.
        entry->settled = true;
    }
    for (int i = 0; i < entry_count; ++i) {
        if (!entries[i].settled) {
            report(error, error_size, "host did not settle '%s'", entries[i].key);
            return false;
        }
    }
    // Reached only when every registered key was given and accepted. The notify functions are not
    // called here; session_notify_all does that separately.
    if (applied_callback) applied_callback();
    return true;
}

void session_notify_all() {
    for (int i = 0; i < entry_count; ++i)
        if (entries[i].notify) entries[i].notify();
}

void session_escape_newlines(const char* text, char* out, int size) { copy_replacing(text, out, size, '\n', ';'); }
void session_unescape_newlines(const char* text, char* out, int size) { copy_replacing(text, out, size, ';', '\n'); }
