/*
 * Keeps each console's gamepad bindings in memory and in step with its ini file. Public calls go
 * through pad_binds_get_store, which returns the cached store for a spec or reads, repairs and if
 * needed rewrites the file first. Changes to a pad are made in that cache and followed at once by
 * a rewrite of the file, in which sections of other owners are kept and the store's own are
 * generated anew. The cache is shared static state without a lock, so calls must not overlap
 * across threads.
 */
#include "launcher/bindings/pad_binds_store.h"

#include "launcher/bindings/binding_labels.h"
#include "launcher/bindings/ini_text.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Starts zeroed, and a null spec marks a free slot. A slot once claimed stays with its spec until
// the program ends.
PadBindsStore stores[PUI_PAD_MAX_STORES];

// Mapping tables have a fixed number of rows, so loops over actions stop here even if a spec lists
// more.
int action_limit(const PadBindsSpec* spec) {
    return spec->action_count < pad_binds_max_actions ? spec->action_count : pad_binds_max_actions;
}

// Returns "" rather than null, so callers can compare and copy without a check. action must
// already be below action_limit.
const char* default_source(const PadBindsSpec* spec, int action) {
    const char* source = spec->default_sources ? spec->default_sources[action] : nullptr;
    return source ? source : "";
}

// Applied to values from the file and from callers alike: -5 becomes 0 and 250 becomes 100.
int clamp_deadzone(long value) { return value < 0 ? 0 : value > 100 ? 100 : static_cast<int>(value); }

bool has_text(const char* text) { return text && *text; }

// The comparison is exact, while read_store lowers the guids it reads, so callers have to pass
// lower case to find a pad again after a reload. The pointer leads into the store and goes stale
// when the pad is forgotten or the file is read again.
PadBindsPad* find_pad(PadBindsStore* store, const char* guid) {
    if (!has_text(guid)) return nullptr;
    for (PadBindsPad& pad : store->pads)
        if (pad.in_use && std::strcmp(pad.guid, guid) == 0) return &pad;
    return nullptr;
}

// An unknown key is ignored. As the store's sections are generated anew on each write, such a line
// does not outlast the next rewrite.
void set_mapping_value(const PadBindsSpec* spec, char (*mapping)[48], std::string_view key, std::string_view value) {
    std::string name = ini_lower(key.substr(0, 31));
    for (int a = 0; a < action_limit(spec); ++a) {
        if (name != spec->action_names[a]) continue;
        // Only the first source of a list survives, so a rewrite keeps one.
        std::string_view first = value.substr(0, 47);
        // "A, dpup" becomes "a". Without a comma, find gives npos and the whole value is taken.
        std::string source = ini_lower(ini_trim_space(first.substr(0, first.find(','))));
        // An empty string stands for unbound in memory; append_action_lines turns it back into
        // "none".
        if (source == "none" || source == "disabled") source.clear();
        ini_copy(mapping[a], 48, source);
        return;
    }
}

// An action moved onto another d-pad direction's default while that
// direction still has it is a mix-up from an older writer: put it back.
bool repair_dpad(const PadBindsSpec* spec, char (*mapping)[48]) {
    // For psx the run is actions 0 to 3, for n64 it is 4 to 7.
    int start = spec->dpad_repair_start < 0 ? 0 : spec->dpad_repair_start;
    int end = start + spec->dpad_repair_span;
    if (end > action_limit(spec)) end = action_limit(spec);
    bool changed = false;
    for (int i = start; i < end; ++i) {
        // An unbound action, or one already on its own default, needs no repair.
        if (!mapping[i][0] || std::strcmp(mapping[i], default_source(spec, i)) == 0) continue;
        for (int j = start; j < end; ++j) {
            if (j == i || std::strcmp(default_source(spec, j), mapping[i]) != 0) continue;
            // This spares a deliberate swap. With up on dpdown and down still on dpdown, up goes
            // back to dpup; with down moved to dpup, both stay as they are.
            if (std::strcmp(mapping[j], default_source(spec, j)) != 0) continue;
            ini_copy(mapping[i], 48, default_source(spec, i));
            changed = true;
            break;
        }
    }
    return changed;
}

// Returns null when the pad is new and no slot is free. Callers must rule out an empty guid first:
// it would take a slot that find_pad never returns, and so another one on each call.
PadBindsPad* find_or_add_pad(PadBindsStore* store, const char* guid) {
    if (PadBindsPad* found = find_pad(store, guid)) return found;
    for (PadBindsPad& pad : store->pads) {
        if (pad.in_use) continue;
        // The slot is cleared first so that the name and custom flag start out empty.
        std::memset(&pad, 0, sizeof pad);
        pad.in_use = 1;
        pad.deadzone = store->spec->default_deadzone;
        ini_copy(pad.guid, sizeof pad.guid, guid ? guid : "");
        // The new pad gets a copy of the shared mapping as it stands now. Later changes to the
        // shared mapping do not reach it.
        for (int a = 0; a < action_limit(store->spec); ++a)
            ini_copy(pad.mapping[a], 48, store->mapping[a][0] ? store->mapping[a] : default_source(store->spec, a));
        return &pad;
    }
    return nullptr;
}

// Defaults go in before the file is opened, so a file that can't be read leaves a usable store
// with no pads, and actions the file does not mention keep their default.
void read_store(PadBindsStore* store, const char* path) {
    const PadBindsSpec* spec = store->spec;
    for (int a = 0; a < pad_binds_max_actions; ++a)
        ini_copy(store->mapping[a], 48, a < action_limit(spec) ? default_source(spec, a) : "");
    std::memset(store->pads, 0, sizeof store->pads);
    std::vector<std::string> lines;
    if (!ini_read_lines(path, lines)) return;
    std::string section;
    PadBindsPad* section_pad = nullptr;
    for (const std::string& raw : lines) {
        std::string_view line = ini_trim_space(raw);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        std::string_view name;
        if (ini_header_name(line, name)) {
            section = ini_lower(name.substr(0, 95));
            // Cleared at each header, so that lines of a foreign section can't land in the pad
            // read before it.
            section_pad = nullptr;
            // "mapping." has 8 characters, so a longer name is needed for there to be a guid at
            // all.
            if (section.rfind("mapping.", 0) == 0 && section.size() > 8) {
                std::string guid = section.substr(8, 39);
                // Null when all pad slots are taken; the lines of that section are then skipped.
                section_pad = find_or_add_pad(store, guid.c_str());
            }
            continue;
        }
        std::string_view key, value;
        if (!ini_split_entry(line, key, value)) continue;
        if (section == "mapping") {
            set_mapping_value(spec, store->mapping, key, value);
        } else if (section == "gamepads") {
            std::string guid = ini_lower(key.substr(0, 39));
            // A pad listed here without a mapping section of its own still becomes a pad, with
            // seeded bindings.
            PadBindsPad* pad = guid.empty() ? nullptr : find_or_add_pad(store, guid.c_str());
            if (pad) ini_copy(pad->name, sizeof pad->name, value);
        } else if (section_pad) {
            std::string field = ini_lower(key.substr(0, 31));
            long number = 0;
            if (field == "deadzone") {
                ini_parse_int(value, number);
                section_pad->deadzone = clamp_deadzone(number);
            } else if (field == "name_custom") {
                ini_parse_int(value, number);
                section_pad->name_custom = number != 0;
            } else if (field == "name") {
                // Taken only while the pad has no name, whereas a [gamepads] entry overwrites. The
                // [gamepads] name therefore wins whichever section comes first.
                if (!section_pad->name[0]) ini_copy(section_pad->name, sizeof section_pad->name, value);
            } else {
                set_mapping_value(spec, section_pad->mapping, key, value);
            }
        }
    }
}

// Lowers and cuts the name just as read_store does, so the sections dropped on a rewrite are the
// ones that were read.
bool is_store_section(std::string_view name) {
    std::string lower = ini_lower(name.substr(0, 95));
    return lower == "mapping" || lower == "gamepads" || lower.rfind("mapping.", 0) == 0;
}

void append_action_lines(std::string& t, const PadBindsSpec* spec, int width, const char (*mapping)[48]) {
    char line[160];
    for (int a = 0; a < action_limit(spec); ++a) {
        // The width pads the name on the right: with width 9, "up" is followed by seven spaces
        // before " = dpup". A longer name is printed in full.
        std::snprintf(line, sizeof line, "%-*s = %s\n", width, spec->action_names[a], mapping[a][0] ? mapping[a] : "none");
        t += line;
    }
}

// Rebuilds the whole file: kept foreign text first, then names, the shared mapping and one section
// per pad.
void write_store(PadBindsStore* store, const char* path) {
    const PadBindsSpec* spec = store->spec;
    int width = spec->name_column_width;
    if (width < 1) {
        // 11 is the length of "name_custom", the longer of the two extra keys in a pad section, so
        // the equals signs line up.
        width = 11;
        for (int a = 0; a < action_limit(spec); ++a)
            if (static_cast<int>(std::strlen(spec->action_names[a])) > width)
                width = static_cast<int>(std::strlen(spec->action_names[a]));
    }
    std::vector<std::string> old_lines;
    bool missing = false;
    // A missing file is fine and gives no old lines. On another read failure the foreign sections
    // are unknown, and writing would lose them, so the change then stays in memory only.
    if (!ini_read_lines(path, old_lines, true, &missing) && !missing) return;  // not ours to replace

    std::string t;
    bool dropping = false;
    for (const std::string& line : old_lines) {
        std::string_view name;
        // Each header decides for the lines below it. Text above the first header is kept, while
        // comments inside a store section go with it.
        if (ini_header_name(line, name)) dropping = is_store_section(name);
        // Blank lines are left out here because the generated sections add their own; otherwise
        // they would pile up with each rewrite.
        if (!dropping && !line.empty()) t += line + "\n";
    }
    // An existing file with any kept text does not get the header added.
    if (t.empty() && has_text(spec->header)) t = spec->header;

    bool any_name = false;
    // Checked beforehand so that no empty [gamepads] section is written.
    for (const PadBindsPad& pad : store->pads) any_name |= pad.in_use && pad.name[0];
    if (any_name) {
        t += "[gamepads]\n";
        for (const PadBindsPad& pad : store->pads)
            if (pad.in_use && pad.name[0]) t += std::string(pad.guid) + " = " + pad.name + "\n";
        t += "\n";
    }
    // Comes before the pad sections, so that a pad first met in its own section is seeded from the
    // shared values just read.
    t += "[mapping]\n";
    append_action_lines(t, spec, width, store->mapping);
    t += "\n";
    char line[160];
    for (const PadBindsPad& pad : store->pads) {
        if (!pad.in_use) continue;
        t += "[mapping." + std::string(pad.guid) + "]\n";
        std::snprintf(line, sizeof line, "%-*s = %d\n%-*s = %d\n", width, "deadzone", clamp_deadzone(pad.deadzone),
                      width, "name_custom", pad.name_custom ? 1 : 0);
        t += line;
        // Every action is written, bound or not, so reading the section back replaces whatever the
        // pad was seeded with.
        append_action_lines(t, spec, width, pad.mapping);
        t += "\n";
    }
    ini_write_text(path, t);
}

// Needs a spec with marker_prefixes set; pad_binds_get_store checks that. A file that can't be
// read has no lines and gives false.
bool file_has_marker(const PadBindsSpec* spec, const char* path) {
    std::vector<std::string> lines;
    ini_read_lines(path, lines);
    for (const std::string& raw : lines) {
        std::string_view line = ini_trim_space(raw);
        for (const char* const* prefix = spec->marker_prefixes; *prefix; ++prefix)
            if (line.rfind(*prefix, 0) == 0) return true;
    }
    return false;
}

// A file that exists but can't be opened also counts as absent; write_store then makes its own
// check before replacing anything.
bool file_exists(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

// The spec must not be null, since null would match a free slot in the first loop. Looking for a
// match before claiming keeps a spec from holding two slots.
PadBindsStore* slot_for(const PadBindsSpec* spec) {
    for (PadBindsStore& store : stores)
        if (store.spec == spec) return &store;
    for (PadBindsStore& store : stores)
        if (!store.spec) {
            std::memset(&store, 0, sizeof store);
            store.spec = spec;
            return &store;
        }
    std::fprintf(stderr, "[pad_binds] no free store for spec %p \u2014 raise PUI_PAD_MAX_STORES\n",
                 static_cast<const void*>(spec));
    return nullptr;
}

// Writes the change when the pad exists (a store with 16 pads takes no 17th).
template <typename Change>
void change_pad(const PadBindsSpec* spec, const char* path, const char* guid, Change change) {
    PadBindsStore* store = pad_binds_get_store(spec, path);
    if (!store || !has_text(guid)) return;
    // An unknown guid is added here, so renaming or resetting a pad also creates it.
    PadBindsPad* pad = find_or_add_pad(store, guid);
    if (!pad) return;
    change(*pad);
    // Uses the store's path because the caller's may be null, in which case the store has fallen
    // back to input.ini.
    write_store(store, store->path);
}

}  // namespace

// A spec caches one path at a time. Asking for another path reads it over the old contents, and
// pointers to pads obtained before then no longer mean the same pad.
PadBindsStore* pad_binds_get_store(const PadBindsSpec* spec, const char* path) {
    if (!spec) return nullptr;
    PadBindsStore* store = slot_for(spec);
    if (!store) return nullptr;
    // A null or empty path never matches, so such calls read the file each time.
    if (store->loaded && has_text(path) && store->path[0] && std::strcmp(store->path, path) == 0) return store;
    ini_copy(store->path, sizeof store->path, path ? path : "input.ini");
    read_store(store, store->path);
    bool repaired = repair_dpad(spec, store->mapping);
    // With |= the repair still runs for each pad in use after one has reported a change; || would
    // stop at the first.
    for (PadBindsPad& pad : store->pads)
        if (pad.in_use) repaired |= repair_dpad(spec, pad.mapping);
    // The file tests run only when no repair was made. The marker test settles after one
    // successful rewrite, because the generated lines contain the markers.
    bool rewrite = repaired || !file_exists(store->path) ||
                   (spec->marker_prefixes && !file_has_marker(spec, store->path));
    if (rewrite) write_store(store, store->path);
    store->loaded = 1;
    return store;
}

void pad_binds_reload(const PadBindsSpec* spec, const char* path) {
    if (!spec) return;
    // Without clearing the flag, the same path would be answered from the cache.
    if (PadBindsStore* store = slot_for(spec)) store->loaded = 0;
    pad_binds_get_store(spec, path ? path : "input.ini");
}

// "Gamepad" is treated as no name, so it never replaces a real one. A deadzone of -1 leaves the
// pad's value alone, and 130 is stored as 100.
void pad_binds_register_pad(const PadBindsSpec* spec, const char* path, const char* guid, const char* name,
                            int32_t deadzone) {
    change_pad(spec, path, guid, [&](PadBindsPad& pad) {
        // A name the user chose outlives the names SDL reports.
        if (has_text(name) && std::strcmp(name, "Gamepad") != 0 && (!pad.name_custom || !pad.name[0]))
            ini_copy(pad.name, sizeof pad.name, name);
        if (deadzone >= 0) pad.deadzone = clamp_deadzone(deadzone);
    });
}

void pad_binds_set_pad_profile(const PadBindsSpec* spec, const char* path, const char* guid, const char* name,
                               int32_t custom, int32_t deadzone) {
    change_pad(spec, path, guid, [&](PadBindsPad& pad) {
        if (has_text(name)) ini_copy(pad.name, sizeof pad.name, name);
        pad.name_custom = custom != 0;
        pad.deadzone = clamp_deadzone(deadzone < 0 ? spec->default_deadzone : deadzone);
    });
}

void pad_binds_rename_pad(const PadBindsSpec* spec, const char* path, const char* guid, const char* name) {
    // Checked before the store is opened, so an empty name neither adds a pad nor writes the file.
    if (!has_text(name)) return;
    change_pad(spec, path, guid, [&](PadBindsPad& pad) {
        ini_copy(pad.name, sizeof pad.name, name);
        pad.name_custom = 1;
    });
}

// Uses find_pad instead of change_pad, which would add an unknown pad only to remove it.
void pad_binds_forget_pad(const PadBindsSpec* spec, const char* path, const char* guid) {
    PadBindsStore* store = pad_binds_get_store(spec, path);
    PadBindsPad* pad = store ? find_pad(store, guid) : nullptr;
    if (!pad) return;
    // Zeroing clears in_use, so the slot is free for the next new pad. Pads in later slots are not
    // moved.
    std::memset(pad, 0, sizeof *pad);
    write_store(store, store->path);
}

void pad_binds_binding_text(const PadBindsSpec* spec, const char* path, const char* guid, int action, char* out,
                            size_t size) {
    if (!out || size == 0) return;
    // Set first, so that each early return below leaves readable text.
    ini_copy(out, size, "(unbound)");
    PadBindsStore* store = pad_binds_get_store(spec, path);
    if (!store || action < 0 || action >= action_limit(spec)) return;
    const PadBindsPad* pad = find_pad(store, guid);
    // In order of precedence: a pad's own "x" wins over a shared "a", which wins over the spec's
    // default.
    const char* sources[] = {pad ? pad->mapping[action] : "", store->mapping[action], default_source(spec, action)};
    for (const char* source : sources)
        if (*source) return ini_copy(out, size, source);
}

void pad_binds_set_binding(const PadBindsSpec* spec, const char* path, const char* guid, int action, int32_t kind,
                           int32_t code, int32_t direction) {
    // Tested before change_pad, so that a bad action number can't create a pad or cause a write.
    if (!spec || action < 0 || action >= action_limit(spec)) return;
    change_pad(spec, path, guid, [&](PadBindsPad& pad) {
        // Cleared first, so a code without a name and an unknown kind both end as unbound.
        pad.mapping[action][0] = '\0';
        if (kind == 1) {
            // The range is checked before the cast to the SDL enum. Code 0,
            // SDL_CONTROLLER_BUTTON_A, gives "a".
            const char* name = code >= 0 && code < SDL_CONTROLLER_BUTTON_MAX
                                   ? SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(code))
                                   : nullptr;
            if (has_text(name)) ini_copy(pad.mapping[action], 48, name);
        } else if (kind == 2) {
            ini_copy(pad.mapping[action], 48, binds_axis_source_text(code, direction < 0));
        }
    });
}

void pad_binds_reset_pad(const PadBindsSpec* spec, const char* path, const char* guid) {
    change_pad(spec, path, guid, [&](PadBindsPad& pad) {
        // Runs over the actions of the spec and leaves the pad's other fields alone.
        for (int a = 0; a < action_limit(spec); ++a) ini_copy(pad.mapping[a], 48, default_source(spec, a));
    });
}

int pad_binds_pad_count(const PadBindsSpec* spec, const char* path) {
    PadBindsStore* store = pad_binds_get_store(spec, path);
    int count = 0;
    if (store)
        for (const PadBindsPad& pad : store->pads) count += pad.in_use ? 1 : 0;
    return count;
}

int pad_binds_pad_at(const PadBindsSpec* spec, const char* path, int n, char* guid_out, size_t guid_size,
                     char* name_out, size_t name_size) {
    PadBindsStore* store = pad_binds_get_store(spec, path);
    if (!store || n < 0) return 0;
    for (const PadBindsPad& pad : store->pads) {
        // The test of in_use comes first, so free slots don't use up n. With pads in slots 0 and 2
        // and n = 1, slot 0 lowers n to 0, slot 1 is passed over and slot 2 is returned.
        if (!pad.in_use || n-- > 0) continue;
        if (guid_out && guid_size > 0) ini_copy(guid_out, guid_size, pad.guid);
        if (name_out && name_size > 0) {
            size_t guid_length = std::strlen(pad.guid);
            if (pad.name[0] && std::strcmp(pad.name, "Gamepad") != 0)
                ini_copy(name_out, name_size, pad.name);
            else if (guid_length >= 8)
                ini_copy(name_out, name_size, std::string("Controller \u2026") + (pad.guid + guid_length - 8));
            else
                ini_copy(name_out, name_size, "Controller");
        }
        return 1;
    }
    return 0;
}

void pad_binds_pad_name(const PadBindsSpec* spec, const char* path, const char* guid, char* out, size_t size) {
    if (!out || size == 0) return;
    // Emptied first, so an unknown pad or a failed store gives an empty string instead of old
    // text.
    out[0] = '\0';
    PadBindsStore* store = pad_binds_get_store(spec, path);
    const PadBindsPad* pad = store ? find_pad(store, guid) : nullptr;
    if (pad && pad->name[0]) ini_copy(out, size, pad->name);
}

bool pad_binds_pad_name_is_custom(const PadBindsSpec* spec, const char* path, const char* guid) {
    PadBindsStore* store = pad_binds_get_store(spec, path);
    const PadBindsPad* pad = store ? find_pad(store, guid) : nullptr;
    // False for an unknown pad as well as for one with a reported name.
    return pad && pad->name_custom;
}

int32_t pad_binds_pad_deadzone(const PadBindsSpec* spec, const char* path, const char* guid) {
    PadBindsStore* store = pad_binds_get_store(spec, path);
    const PadBindsPad* pad = store ? find_pad(store, guid) : nullptr;
    if (pad) return clamp_deadzone(pad->deadzone);
    // The spec is checked again because a null spec also ends up here, without a store.
    return spec ? spec->default_deadzone : 0;
}

// Puts name into the directory of base: "/games/a.z64" and "input.ini" give "/games/input.ini".
// Only '/' counts as a separator, and a base that is null or has none gives the bare name.
void binds_sibling_path(const char* base, const char* name, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    if (!has_text(name)) return;
    const char* slash = base ? std::strrchr(base, '/') : nullptr;
    // The range ends one past the slash, so the slash itself is kept.
    std::string joined = slash ? std::string(base, slash + 1) + name : std::string(name);
    ini_copy(out, size, joined);
}
