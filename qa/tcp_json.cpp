/*
 * Turns text into JSON strings for replies and pulls single values out of a request line without
 * building a document. Each reader calls json_find_key for a pointer to the first character of a
 * value and decodes from there: strings through the escape and UTF-8 helpers, numbers through
 * strtoll. No parse state is kept between calls, so arguments can be read in any order, each with
 * a fresh scan of the line. Nesting is not tracked: a matching key inside a nested object is found
 * too, and the first match wins.
 */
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
    // Bytes 80..C1 and F5..FF cannot start a sequence and give 1. utf8_valid relies on that: for a
    // byte of 80 or more, 1 means invalid.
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
            // An escape goes in whole or not at all, so a cut never leaves a lone backslash before
            // the closing quote.
            if (!room(n)) break;
            std::memcpy(out + used, escaped, n);
            used += n;
            ++p;
            continue;
        }
        size_t length = sequence_length(*p);
        // If the text ends inside a sequence, its bytes are copied one at a time, so the copy
        // never runs past the terminator.
        if (strnlen(reinterpret_cast<const char*>(p), length) < length) length = 1;
        if (!room(length)) break;
        std::memcpy(out + used, p, length);
        used += length;
        p += length;
    }
    // room has held back space for this quote; only a capacity of 1 lacks it, and out is then just
    // the terminator.
    if (used + 1 < capacity) out[used++] = '"';
    out[used] = '\0';
}

const char* json_find_key(const char* line, const char* name) {
    char quoted[80];
    const int length = std::snprintf(quoted, sizeof quoted, "\"%s\"", name);
    if (length < 0 || size_t(length) >= sizeof quoted) return nullptr;
    // A match without a colon after it is a value, not a key, and is skipped: in
    // {"cmd":"path","path":"a"} the search for path passes the first and stops at the second.
    for (const char* at = std::strstr(line, quoted); at; at = std::strstr(at + 1, quoted)) {
        const char* p = skip_blanks(at + length);
        if (*p == ':') return skip_blanks(p + 1);
    }
    return nullptr;
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hex digits of a "u" escape at p; -1 when they are not there.
long hex4(const char* p) {
    long value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hex_value(p[i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// A "u" escape (with its low surrogate when it is a high one) at p, after the
// backslash and the u; the code point, with p moved past it, or -1.
long read_code_point(const char*& p) {
    const long first = hex4(p);
    if (first < 0 || (first >= 0xDC00 && first <= 0xDFFF)) return -1;
    p += 4;
    if (first < 0xD800 || first > 0xDBFF) return first;
    if (p[0] != '\\' || p[1] != 'u') return -1;
    // A -1 from hex4 is also below 0xDC00, so one test covers missing digits and a wrong second
    // half.
    const long second = hex4(p + 2);
    if (second < 0xDC00 || second > 0xDFFF) return -1;
    p += 6;
    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
}

// code must be 0..0x10FFFF and out must have room for four bytes. For example, 0xE9 becomes C3 A9.
size_t utf8_encode(long code, char* out) {
    if (code < 0x80) return out[0] = char(code), 1;
    if (code < 0x800) {
        out[0] = char(0xC0 | (code >> 6));
        out[1] = char(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = char(0xE0 | (code >> 12));
        out[1] = char(0x80 | ((code >> 6) & 0x3F));
        out[2] = char(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (code >> 18));
    out[1] = char(0x80 | ((code >> 12) & 0x3F));
    out[2] = char(0x80 | ((code >> 6) & 0x3F));
    out[3] = char(0x80 | (code & 0x3F));
    return 4;
}

}  // namespace

// On false, buffer may hold a partly copied, unterminated value, so callers must test the result
// before using it.
bool json_get_string(const char* line, const char* name, char* buffer, size_t size) {
    const char* p = json_find_key(line, name);
    if (!p || *p != '"' || size == 0) return false;
    size_t used = 0;
    for (++p; *p != '"'; ) {
        char bytes[4];
        size_t n = 1;
        if (!*p) return false;  // no closing quote
        if (*p != '\\') {
            bytes[0] = *p++;
        } else {
            static const char plain[] = "\"\\/bfnrt";
            static const char meant[] = "\"\\/\b\f\n\r\t";
            // strchr also finds the terminator, so a backslash at the end of the line must be kept
            // out of the lookup. plain and meant are matched by index: n is at 5, and so is the
            // newline.
            const char* escape = p[1] ? std::strchr(plain, p[1]) : nullptr;
            if (escape) {
                bytes[0] = meant[escape - plain];
                p += 2;
            } else if (p[1] == 'u') {
                p += 2;
                const long code = read_code_point(p);
                if (code <= 0) return false;  // a broken escape, or a NUL no path or name can hold
                n = utf8_encode(code, bytes);
            } else {
                return false;
            }
        }
        // A value that does not fit is refused whole: cut, it would name
        // another file.
        if (used + n >= size) return false;
        std::memcpy(buffer + used, bytes, n);
        used += n;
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
    // strtoll would skip blanks and accept a plus sign, so a digit is required right here. For hex
    // it is the one after 0x.
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(digits[2])) : digits[0] >= '0' && digits[0] <= '9'))
        return JsonNumber::bad;
    // strtoll sets errno on overflow but never clears it, so an older ERANGE would make a good
    // value look bad.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(p, &end, hex ? 16 : 10);
    if (errno == ERANGE) return JsonNumber::bad;
    if (quoted && *end++ != '"') return JsonNumber::bad;
    end = const_cast<char*>(skip_blanks(end));
    // Refuses trailing text such as 12abc or 1.5; out is written only after this last test.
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
    // Only the start of the value is compared. When neither form matches, out keeps its old value.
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
        // For example, E0 80 80 fails as overlong and ED A0 80 as the surrogate U+D800.
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
            (lead == 0xF4 && second > 0x8F))
            return false;
        i += n;
    }
    return true;
}
