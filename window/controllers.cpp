/*
 * Fills the numbered slots of open_controllers with SDL game controllers. window_open_controllers
 * closes what is open, registers button layouts, then walks the devices twice, so that devices
 * with a known layout take the lower slots and those on a generic one follow. Layouts come from
 * gamecontrollerdb.txt first and from generic_layout_mapping for joysticks SDL still does not
 * know. The list of generic GUIDs links these steps: it is filled as layouts are added and read by
 * both passes.
 */
#include "window/controllers.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "records/input_file.h"

OpenControllers open_controllers;

namespace {

constexpr int max_generic_layouts = 8;
// Kept for the whole run, even when controllers are closed: once a generic layout is added, SDL
// reports the device as an ordinary game controller, so this list is the only way to tell it apart
// at the next opening.
char generic_guids[max_generic_layouts][binding_guid_capacity];
int generic_count = 0;
bool database_loaded = false;

// The position is the joystick button number. The four D-pad names must stay last, at 13 to 16,
// because a device with a hat stops at 13.
const char* const layout_buttons[] = {"a",         "b",         "x",     "y",          "leftshoulder", "rightshoulder",
                                      "lefttrigger", "righttrigger", "back", "start", "leftstick",   "rightstick",
                                      "guide",     "dpup",      "dpdown", "dpleft",    "dpright"};
// Lower case only, since contains_nocase lowers the text but not the word.
const char* const excluded_words[] = {"keyboard", "mouse",          "motion",         "touchpad",
                                      "accelerometer", "consumer control", "system control", "headset"};

bool contains_nocase(const char* text, const char* word) {
    const size_t n = std::strlen(word);
    for (; *text; ++text) {
        size_t i = 0;
        while (i < n && text[i] && std::tolower(static_cast<unsigned char>(text[i])) == word[i]) ++i;
        if (i == n) return true;
    }
    return false;
}

bool is_generic(const char* guid) {
    for (int i = 0; i < generic_count; ++i)
        if (std::strcmp(generic_guids[i], guid) == 0) return true;
    return false;
}

void load_database() {
    if (database_loaded) return;
    // Set before the file is read, so a missing or unreadable file is not tried again at each
    // reopening.
    database_loaded = true;
    char* base = SDL_GetBasePath();
    if (!base) return;
    char path[1200];
    std::snprintf(path, sizeof path, "%sgamecontrollerdb.txt", base);
    SDL_free(base);
    // Read as every input is: a FIFO or a device named like the layouts
    // file neither blocks the start nor is read without end.
    std::vector<uint8_t> bytes;
    InputProblem problem;
    if (!input_read_all(path, settings_file_cap, bytes, problem)) {
        if (!problem.missing) std::fprintf(stderr, "[cyc input] %s: %s\n", path, problem.reason);
        return;
    }
    // SDL reads straight from bytes without copying, so the vector must live until the mappings
    // are added. The 1 in the next call makes SDL close the stream.
    SDL_RWops* file = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!file) return;
    const int added = SDL_GameControllerAddMappingsFromRW(file, 1);
    std::fprintf(stderr, "[cyc input] %s: %d controller layouts\n", path, added);
}

void joystick_guid_text(int device, char* out) {
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device), out, binding_guid_capacity);
}

void open_pass(bool generic) {
    // A device number is not a slot number: devices that are skipped or fail to open use no slot,
    // so the slots stay without gaps.
    for (int device = 0; device < SDL_NumJoysticks() && open_controllers.count < binding_max_controllers; ++device) {
        if (!SDL_IsGameController(device)) continue;
        char guid[binding_guid_capacity];
        joystick_guid_text(device, guid);
        if (is_generic(guid) != generic) continue;
        SDL_GameController* controller = SDL_GameControllerOpen(device);
        if (!controller) continue;
        const int index = open_controllers.count++;
        open_controllers.handles[index] = controller;
        std::memcpy(open_controllers.guid[index], guid, sizeof guid);
        const char* name = SDL_GameControllerName(controller);
        std::printf("[cyc input] controller %d: %s (%s)\n", index, name ? name : "", guid);
    }
}

}  // namespace

bool generic_layout_mapping(const char* guid, const char* name, int buttons, int axes, int hats, char* out,
                            size_t capacity) {
    // Six buttons are the minimum, plus some way to steer: six buttons and one axis fail without a
    // hat but pass with one.
    if (buttons < 6 || (hats == 0 && axes < 2)) return false;
    for (const char* word : excluded_words)
        if (contains_nocase(name, word)) return false;
    size_t used = size_t(std::snprintf(out, capacity, "%s,%s,", guid, name));
    const int limit = hats > 0 ? 13 : 17;  // with a hat, the hat is the D-pad
    // Stopping at 992 leaves 208 of the caller's 1200 bytes for the hat and stick entries added
    // below.
    for (int b = 0; b < limit && b < buttons && used < 992; ++b)
        used += size_t(std::snprintf(out + used, capacity - used, "%s:b%d,", layout_buttons[b], b));
    // The number after the dot is SDL's hat bit: 1 up, 2 right, 4 down, 8 left.
    if (hats > 0) used += size_t(std::snprintf(out + used, capacity - used, "dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,"));
    if (axes >= 2) used += size_t(std::snprintf(out + used, capacity - used, "leftx:a0,lefty:a1,"));
    if (axes >= 4) std::snprintf(out + used, capacity - used, "rightx:a2,righty:a3,");
    return true;
}

void window_add_generic_layouts() {
    // Must come before the loop, so that a layout from the database file wins over a generic one.
    load_database();
    for (int device = 0; device < SDL_NumJoysticks(); ++device) {
        // Also skips devices given a generic layout earlier. Of two joysticks with the same GUID,
        // the first one's mapping covers both, so the GUID is listed once.
        if (SDL_IsGameController(device)) continue;
        SDL_Joystick* joystick = SDL_JoystickOpen(device);
        if (!joystick) continue;
        const int buttons = SDL_JoystickNumButtons(joystick), axes = SDL_JoystickNumAxes(joystick),
                  hats = SDL_JoystickNumHats(joystick);
        char guid[binding_guid_capacity];
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof guid);
        char name[128];
        const char* sdl_name = SDL_JoystickName(joystick);
        std::snprintf(name, sizeof name, "%s", sdl_name && *sdl_name ? sdl_name : "Generic gamepad");
        // Commas separate the fields of a mapping string, so one inside the name would shift
        // everything after it.
        for (char* c = name; *c; ++c)
            if (*c == ',') *c = ' ';
        SDL_JoystickClose(joystick);
        char mapping[1200];
        if (generic_count >= max_generic_layouts ||
            !generic_layout_mapping(guid, name, buttons, axes, hats, mapping, sizeof mapping))
            continue;
        if (SDL_GameControllerAddMapping(mapping) < 0) {
            std::fprintf(stderr, "[cyc input] \"%s\" (%s): generic layout refused: %s\n", name, guid, SDL_GetError());
            continue;
        }
        // Listed only after SDL has accepted the mapping, so a refused layout uses up none of the
        // eight entries.
        std::snprintf(generic_guids[generic_count++], binding_guid_capacity, "%s", guid);
        std::fprintf(stderr, "[cyc input] no layout known for \"%s\" (%s, %d buttons, %d axes, %d hats): using a generic one\n",
                     name, guid, buttons, axes, hats);
    }
}

void window_close_controllers() {
    for (int i = 0; i < open_controllers.count; ++i) SDL_GameControllerClose(open_controllers.handles[i]);
    open_controllers = OpenControllers{};
}

void window_open_controllers() {
    window_close_controllers();
    window_add_generic_layouts();
    open_pass(false);
    open_pass(true);
    std::fflush(stdout);
}
