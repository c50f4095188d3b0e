// The four consoles that keep their gamepad bindings in an input.ini store,
// and thin entry points per console so that callers name only the file.
#pragma once

#include "launcher/bindings/pad_binds_store.h"

// The store finds a console's cached file by the address of its spec, not by its contents. Each
// declaration therefore names one shared object; a copy made by a caller would claim a store slot
// of its own and keep a second cache.
extern const PadBindsSpec psx_pad_binds_spec;
extern const PadBindsSpec snes_pad_binds_spec;
// The n64 d-pad actions are 4 to 7, not 0 to 3 as in the other three, so action numbers can't be
// carried from one console to another.
extern const PadBindsSpec n64_pad_binds_spec;
// No inline family below uses this spec, so a caller passes its address to the pad_binds_
// functions directly.
extern const PadBindsSpec gba_pad_binds_spec;

// The SDL controller name of a SNES source alias ("lb" -> "leftshoulder"),
// or null.
const char* snes_pad_source_alias(const char* text);
// The snes spec's action of a SNES button slot (up, down, left, right, a, b,
// x, y, l, r, start, select), or -1.
int snes_pad_action_for_slot(int slot);

// One family of entry points per console, each forwarding to the store
// operation of the same name with the console's spec.

inline void psx_pad_binds_load(const char* path) { pad_binds_reload(&psx_pad_binds_spec, path); }
// Looks in the pad's own mapping, then the shared [mapping], then the spec's defaults. A null or
// unknown guid skips the first step and so shows the shared layout.
inline void psx_pad_binds_binding_text(const char* path, const char* guid, int action, char* out, size_t size) { pad_binds_binding_text(&psx_pad_binds_spec, path, guid, action, out, size); }
// kind 1 reads code as an SDL button and kind 2 as an axis, where only the sign of direction
// counts. Another kind leaves the action unbound.
inline void psx_pad_binds_set_binding(const char* path, const char* guid, int action, int32_t kind, int32_t code, int32_t direction) { pad_binds_set_binding(&psx_pad_binds_spec, path, guid, action, kind, code, direction); }
// Puts back the spec's default sources, not those of the shared [mapping]. The name and deadzone
// stay.
inline void psx_pad_binds_reset_pad(const char* path, const char* guid) { pad_binds_reset_pad(&psx_pad_binds_spec, path, guid); }
// Can be repeated for a stored pad: a negative deadzone keeps the present one, and a custom name
// survives.
inline void psx_pad_binds_register_pad(const char* path, const char* guid, const char* name, int32_t deadzone) { pad_binds_register_pad(&psx_pad_binds_spec, path, guid, name, deadzone); }
// Unlike register, this also replaces a custom name, and a negative deadzone means the spec's
// default, not the present value.
inline void psx_pad_binds_set_pad_profile(const char* path, const char* guid, const char* name, int32_t custom, int32_t deadzone) { pad_binds_set_pad_profile(&psx_pad_binds_spec, path, guid, name, custom, deadzone); }
// Marks the name as custom, which keeps later register calls from replacing it. A null or empty
// name changes nothing.
inline void psx_pad_binds_rename_pad(const char* path, const char* guid, const char* name) { pad_binds_rename_pad(&psx_pad_binds_spec, path, guid, name); }
// Registering the same guid afterwards starts a fresh pad with no name and no custom flag carried
// over.
inline void psx_pad_binds_forget_pad(const char* path, const char* guid) { pad_binds_forget_pad(&psx_pad_binds_spec, path, guid); }
// Even a query like this one can write, because opening a store whose file does not exist creates
// the file.
inline int psx_pad_binds_pad_count(const char* path) { return pad_binds_pad_count(&psx_pad_binds_spec, path); }
// n runs from 0 to the count minus one. Forgetting or adding a pad can shift the others, so don't
// keep an index across changes. On a return of 0 the outputs are untouched.
inline int psx_pad_binds_pad_at(const char* path, int n, char* guid_out, size_t guid_size, char* name_out, size_t name_size) { return pad_binds_pad_at(&psx_pad_binds_spec, path, n, guid_out, guid_size, name_out, name_size); }
// Gives the stored name as it is, or an empty string for an unknown or unnamed pad; it makes up no
// label as pad_at does.
inline void psx_pad_binds_pad_name(const char* path, const char* guid, char* out, size_t size) { pad_binds_pad_name(&psx_pad_binds_spec, path, guid, out, size); }
inline bool psx_pad_binds_pad_name_is_custom(const char* path, const char* guid) { return pad_binds_pad_name_is_custom(&psx_pad_binds_spec, path, guid); }
inline int32_t psx_pad_binds_pad_deadzone(const char* path, const char* guid) { return pad_binds_pad_deadzone(&psx_pad_binds_spec, path, guid); }

// Drops the cached copy and reads the file again. The other snes calls reuse the cache while the
// path stays the same, so call this after something else has written the file.
inline void snes_pad_binds_load(const char* path) { pad_binds_reload(&snes_pad_binds_spec, path); }
inline void snes_pad_binds_binding_text(const char* path, const char* guid, int action, char* out, size_t size) { pad_binds_binding_text(&snes_pad_binds_spec, path, guid, action, out, size); }
// action counts in the order of snes_actions, not in slot order; convert a slot with
// snes_pad_action_for_slot first.
inline void snes_pad_binds_set_binding(const char* path, const char* guid, int action, int32_t kind, int32_t code, int32_t direction) { pad_binds_set_binding(&snes_pad_binds_spec, path, guid, action, kind, code, direction); }
inline void snes_pad_binds_reset_pad(const char* path, const char* guid) { pad_binds_reset_pad(&snes_pad_binds_spec, path, guid); }
inline void snes_pad_binds_register_pad(const char* path, const char* guid, const char* name, int32_t deadzone) { pad_binds_register_pad(&snes_pad_binds_spec, path, guid, name, deadzone); }
inline void snes_pad_binds_set_pad_profile(const char* path, const char* guid, const char* name, int32_t custom, int32_t deadzone) { pad_binds_set_pad_profile(&snes_pad_binds_spec, path, guid, name, custom, deadzone); }
inline void snes_pad_binds_rename_pad(const char* path, const char* guid, const char* name) { pad_binds_rename_pad(&snes_pad_binds_spec, path, guid, name); }
inline void snes_pad_binds_forget_pad(const char* path, const char* guid) { pad_binds_forget_pad(&snes_pad_binds_spec, path, guid); }
inline int snes_pad_binds_pad_count(const char* path) { return pad_binds_pad_count(&snes_pad_binds_spec, path); }
inline int snes_pad_binds_pad_at(const char* path, int n, char* guid_out, size_t guid_size, char* name_out, size_t name_size) { return pad_binds_pad_at(&snes_pad_binds_spec, path, n, guid_out, guid_size, name_out, name_size); }
inline void snes_pad_binds_pad_name(const char* path, const char* guid, char* out, size_t size) { pad_binds_pad_name(&snes_pad_binds_spec, path, guid, out, size); }
inline bool snes_pad_binds_pad_name_is_custom(const char* path, const char* guid) { return pad_binds_pad_name_is_custom(&snes_pad_binds_spec, path, guid); }
inline int32_t snes_pad_binds_pad_deadzone(const char* path, const char* guid) { return pad_binds_pad_deadzone(&snes_pad_binds_spec, path, guid); }

// Each spec has its own cache, so loading this one leaves the psx and snes copies as they are.
inline void n64_pad_binds_load(const char* path) { pad_binds_reload(&n64_pad_binds_spec, path); }
inline void n64_pad_binds_binding_text(const char* path, const char* guid, int action, char* out, size_t size) { pad_binds_binding_text(&n64_pad_binds_spec, path, guid, action, out, size); }
// Each stick direction is an action of its own, 14 to 17, so binding a whole stick takes four
// calls.
inline void n64_pad_binds_set_binding(const char* path, const char* guid, int action, int32_t kind, int32_t code, int32_t direction) { pad_binds_set_binding(&n64_pad_binds_spec, path, guid, action, kind, code, direction); }
inline void n64_pad_binds_reset_pad(const char* path, const char* guid) { pad_binds_reset_pad(&n64_pad_binds_spec, path, guid); }
inline void n64_pad_binds_register_pad(const char* path, const char* guid, const char* name, int32_t deadzone) { pad_binds_register_pad(&n64_pad_binds_spec, path, guid, name, deadzone); }
inline void n64_pad_binds_set_pad_profile(const char* path, const char* guid, const char* name, int32_t custom, int32_t deadzone) { pad_binds_set_pad_profile(&n64_pad_binds_spec, path, guid, name, custom, deadzone); }
inline void n64_pad_binds_rename_pad(const char* path, const char* guid, const char* name) { pad_binds_rename_pad(&n64_pad_binds_spec, path, guid, name); }
inline void n64_pad_binds_forget_pad(const char* path, const char* guid) { pad_binds_forget_pad(&n64_pad_binds_spec, path, guid); }
inline int n64_pad_binds_pad_count(const char* path) { return pad_binds_pad_count(&n64_pad_binds_spec, path); }
inline int n64_pad_binds_pad_at(const char* path, int n, char* guid_out, size_t guid_size, char* name_out, size_t name_size) { return pad_binds_pad_at(&n64_pad_binds_spec, path, n, guid_out, guid_size, name_out, name_size); }
inline void n64_pad_binds_pad_name(const char* path, const char* guid, char* out, size_t size) { pad_binds_pad_name(&n64_pad_binds_spec, path, guid, out, size); }
inline bool n64_pad_binds_pad_name_is_custom(const char* path, const char* guid) { return pad_binds_pad_name_is_custom(&n64_pad_binds_spec, path, guid); }
inline int32_t n64_pad_binds_pad_deadzone(const char* path, const char* guid) { return pad_binds_pad_deadzone(&n64_pad_binds_spec, path, guid); }
