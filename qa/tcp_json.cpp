#include "qa/tcp_json.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* skip_blanks(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// Bytes of the UTF-8 sequence a lead byte starts (1 for anything else, so
// a cut never waits on a broken sequence).
size_t sequence_length(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

}  // namespace

void json_quote(const char* text, char* out, size_t capacity) {
    if (capacity == 0) return;
    size_t used = 0;
    auto room = [&](size_t n) { return used + n + 2 <= capacity; };  // the closing quote and the terminator
    if (room(0)) out[used++] = '"';
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p;) {
        char escaped[8];
        size_t n;
        if (*p == '"' || *p == '\\') n = size_t(std::snprintf(escaped, sizeof escaped, "\\%c", *p));
        else if (*p == '\n') n = size_t(std::snprintf(escaped, sizeof escaped, "\\n"));
        else if (*p < 0x20) n = size_t(std::snprintf(escaped, sizeof escaped, "\\u%04x", *p));
        else n = 0;
        if (n) {
            if (!room(n)) break;
            std::memcpy(out + used, escaped, n);
            used += n;
            ++p;
            continue;
        }
        size_t length = sequence_length(*p);
        if (strnlen(reinterpret_cast<const char*>(p), length) < length) length = 1;
        if (!room(length)) break;
        std::memcpy(out + used, p, length);
        used += length;
        p += length;
    }
    if (used + 1 < capacity) out[used++] = '"';
    out[used] = '\0';
}

const char* json_find_key(const char* line, const char* name) {
    char quoted[80];
    const int length = std::snprintf(quoted, sizeof quoted, "\"%s\"", name);
    if (length < 0 || size_t(length) >= sizeof quoted) return nullptr;
    for (const char* at = std::strstr(line, quoted); at; at = std::strstr(at + 1, quoted)) {
        const char* p = skip_blanks(at + length);
        if (*p == ':') return skip_blanks(p + 1);
    }
    return nullptr;
}

bool json_get_string(const char* line, const char* name, char* buffer, size_t size) {
    const char* p = json_find_key(line, name);
    if (!p || *p != '"' || size == 0) return false;
    size_t used = 0;
    for (++p; *p && *p != '"'; ++p) {
        char c = *p;
        if (c == '\\' && p[1]) c = *++p == 'n' ? '\n' : *p;
        if (used + 1 < size) buffer[used++] = c;
    }
    buffer[used] = '\0';
    return true;
}

JsonNumber json_read_int(const char* line, const char* name, int64_t* out) {
    const char* p = json_find_key(line, name);
    if (!p) return JsonNumber::absent;
    const bool quoted = *p == '"';
    if (quoted) ++p;
    const char* digits = *p == '-' ? p + 1 : p;
    const bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    if (!hex && digits[0] == '0' && digits[1] >= '0' && digits[1] <= '9') return JsonNumber::bad;  // octal-looking
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(digits[2])) : digits[0] >= '0' && digits[0] <= '9'))
        return JsonNumber::bad;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(p, &end, hex ? 16 : 10);
    if (errno == ERANGE) return JsonNumber::bad;
    if (quoted && *end++ != '"') return JsonNumber::bad;
    end = const_cast<char*>(skip_blanks(end));
    if (*end != ',' && *end != '}' && *end != '\0') return JsonNumber::bad;
    *out = value;
    return JsonNumber::ok;
}

bool json_get_int(const char* line, const char* name, int64_t* out) {
    return json_read_int(line, name, out) == JsonNumber::ok;
}

bool json_get_bool(const char* line, const char* name, uint8_t* out) {
    const char* p = json_find_key(line, name);
    if (!p) return false;
    if (std::strncmp(p, "true", 4) == 0 || *p == '1') *out = 1;
    else if (std::strncmp(p, "false", 5) == 0 || *p == '0') *out = 0;
    else return false;
    return true;
}

bool utf8_valid(const char* text, size_t length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const size_t n = sequence_length(lead);
        if (n == 1 || i + n > length) return false;
        for (size_t k = 1; k < n; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        // The second byte's range rules out overlong forms, surrogates and
        // code points above U+10FFFF.
        const unsigned char second = p[i + 1];
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
            (lead == 0xF4 && second > 0x8F))
            return false;
        i += n;
    }
    return true;
}
