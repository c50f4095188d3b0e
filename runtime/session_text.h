// The "nes-session/1" text form: a host registers named settings (a getter
// that prints the value, an apply function that sets it from text) and can
// write them as key=value lines or apply such a text back, every registered
// key having to be given.
#pragma once

#include <cstddef>

constexpr int session_key_capacity = 12;
constexpr size_t session_key_field = 32;    // keys are 1..31 characters
constexpr size_t session_value_field = 96;  // values are at most 95 characters
constexpr size_t session_line_limit = 159;

using SessionGetFn = void (*)(char* out, size_t size);
using SessionApplyFn = bool (*)(const char* value);
using SessionNotifyFn = void (*)();

// An existing key gets the three new callbacks.
bool session_register_key(const char* key, SessionGetFn get, SessionApplyFn apply, SessionNotifyFn notify);
bool session_set_alt_getter(const char* key, SessionGetFn getter);
bool session_has_key(const char* key);
void session_set_applied_callback(SessionNotifyFn callback);

// Both return the sum of the formatted lengths, which can exceed size; the
// buffer always holds a terminated prefix. 0 without a buffer or size.
int session_text(char* buffer, int size);
int session_text_alt(char* buffer, int size);

bool session_apply_text(const char* text, char* error, size_t error_size);
void session_notify_all();

// One-line transport: line feeds travel as ';'.
void session_escape_newlines(const char* text, char* out, int size);
void session_unescape_newlines(const char* text, char* out, int size);
