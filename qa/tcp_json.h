// The QA server's small JSON line helpers: quoting text for replies, and
// reading one request line's arguments by name. The readers scan for a
// quoted key followed by ':' rather than parse the object, which is all a
// flat command object needs.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes text as a JSON string, quotes included, into out (always
// terminated); text that does not fit is cut at a character boundary.
void json_quote(const char* text, char* out, size_t capacity);

// The first character of the value of "name", or null when absent.
const char* json_find_key(const char* line, const char* name);
// A string value with its escapes decoded (the "u" escapes into UTF-8).
// False when it is absent, not a well-formed string, holds a NUL, or does
// not fit in size - 1 bytes (never cut: a cut path names another file).
bool json_get_string(const char* line, const char* name, char* buffer, size_t size);

enum class JsonNumber { absent, ok, bad };
// Decimal or 0x-hexadecimal, optionally negative and optionally quoted. A
// leading 0 followed by more digits is refused rather than read as octal,
// and so is a value that does not end where its digits end.
JsonNumber json_read_int(const char* line, const char* name, int64_t* out);
// True when the argument is present and a valid number.
bool json_get_int(const char* line, const char* name, int64_t* out);
// "true" or a value starting with '1' is 1, "false" or '0' is 0.
bool json_get_bool(const char* line, const char* name, uint8_t* out);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool utf8_valid(const char* text, size_t length);
