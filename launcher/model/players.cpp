/*
 * Answers how many players, ports and paks the current game allows, and edits the settings that
 * depend on those answers. The port count feeds the pak port count, which guards the Transfer Pak
 * operations, so a multitap change can alter which ports they accept. Changing a pak or card path
 * refreshes the information cached beside it in the model. The identity code is read from a
 * checked block in the game's save, or from a text file when no save path is given, and saving it
 * ends by loading it again.
 */
#include "launcher/model/players.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/model/launcher_helpers.h"
#include "launcher/model/selection_files.h"
#include "records/atomic_file.h"
#include "records/input_file.h"

namespace {

// The identity block a game keeps in its save file.
constexpr char identity_magic[8] = {'J', 'Y', 'W', 'P', 'A', 'S', 'S', '\0'};
// The block is 8 bytes of magic, one byte that must be 1, twelve digits from byte 9 and a check
// byte at 21, which makes 22. Load and save both use these positions as plain numbers, so a change
// here must be made in both.
constexpr int identity_digits = 12;
constexpr size_t identity_block_size = 22;
constexpr int identity_default_save_size = 2048;
constexpr uint32_t identity_check_start = 0x5A;
constexpr uint32_t identity_check_multiplier = 31;

// Multiplication binds tighter than the exclusive or, so each step is (running * 31) ^ digit, and
// only the low byte is kept. With digits 1, 1 the start gives 0x5A ^ 1 = 91, then 91 * 31 = 2821,
// and 2821 ^ 1 = 2820. The order of the digits matters, so swapped digits normally show up.
uint8_t identity_check(const uint8_t* digits) {
    uint32_t running = identity_check_start ^ digits[0];
    for (int i = 1; i < identity_digits; ++i) running = running * identity_check_multiplier ^ digits[i];
    return uint8_t(running);
}

// Prints three groups of four, so out needs 15 bytes with the terminator. The digits are raw
// values 1 to 8, not characters.
void format_identity(const uint8_t* digits, char* out, size_t size) {
    std::snprintf(out, size, "%u%u%u%u-%u%u%u%u-%u%u%u%u", digits[0], digits[1], digits[2], digits[3], digits[4],
                  digits[5], digits[6], digits[7], digits[8], digits[9], digits[10], digits[11]);
}

bool is_psx(const LauncherModel* model) { return model->profile && std::strcmp(model->profile->id, "psx") == 0; }

bool valid_port(const LauncherModel* model, int port) {
    return port >= 0 && port < launcher_model_pak_port_count(model);
}

// Fills the cached card state only when the host's check succeeds; otherwise memcard_checked stays
// as the caller left it, which is why the caller clears it first.
void check_memcard(LauncherModel* model, int slot) {
    const char* path = model->settings.memcard_path[slot];
    if (!model->memcard_check || !path[0]) return;
    MemcardCheck check = {};
    if (!model->memcard_check(path, &check)) return;
    // Bit 0 stands for the first block: blocks 1, 3 and 6 in use give 1 + 4 + 32 = 37.
    uint16_t mask = 0;
    for (int block = 0; block < 15; ++block)
        if (check.block_used[block]) mask |= uint16_t(1u << block);
    model->memcard_block_mask[slot] = mask;
    model->memcard_checked[slot] = 1;
    model->memcard_formatted[slot] = check.formatted ? 1 : 0;
}

// Blanks and tabs off both ends, cut to the field.
void set_trimmed(char* field, size_t size, const char* text) {
    if (!text) {
        field[0] = '\0';
        return;
    }
    while (*text == ' ' || *text == '\t') ++text;
    size_t length = std::strlen(text);
    while (length && (text[length - 1] == ' ' || text[length - 1] == '\t')) --length;
    // The temporary string supplies the terminator that the trimmed range lacks, since text itself
    // is not modified.
    launcher_text_copy(field, size, std::string(text, length).c_str());
}

// The twelve digits of an identity text; false when it holds anything
// else, or not exactly twelve.
bool parse_identity(const char* text, uint8_t* digits) {
    int count = 0;
    for (const char* c = text; *c; ++c) {
        if (*c >= '1' && *c <= '8') {
            // A thirteenth digit is refused before it could be written past the array.
            if (count == identity_digits) return false;
            digits[count++] = uint8_t(*c - '0');
        } else if (!std::strchr("\t\n\r -", *c)) {
            return false;
        }
    }
    return count == identity_digits;
}

}  // namespace

// The netplay service is asked first, and its answer counts only above 1. Otherwise the game's own
// maximum is used, and the result is at least 2 on every path.
int launcher_model_player_limit(const LauncherModel* model, int online) {
    if (!model) return 2;
    const NetplayServiceTable* service = model->netplay_service;
    // netplay_available promises a service table: the pointer is used here without a test of its
    // own.
    if (model->netplay_available && service->player_limit) {
        const int answer = service->player_limit(service->user, online);
        if (answer > 1) return std::min(answer, launcher_max_players);
    }
    const int players = std::min(int(model->max_players), launcher_max_players);
    return players <= 1 ? 2 : players;
}

// A PlayStation game for more than two players has just two ports until the multitap is on. Other
// games get one port per player, and a maximum of 0 counts as 1.
int launcher_model_port_count(const LauncherModel* model) {
    if (!model) return 1;
    const int players = std::clamp(int(model->max_players), 1, launcher_max_players);
    return is_psx(model) && players > 2 && !model->settings.multitap ? 2 : players;
}

int launcher_model_multitap_available(const LauncherModel* model) {
    return model && is_psx(model) && model->max_players > 2;
}

int launcher_model_get_multitap(const LauncherModel* model) {
    return launcher_model_multitap_available(model) && model->settings.multitap;
}

void launcher_model_toggle_multitap(LauncherModel* model) {
    if (!launcher_model_multitap_available(model)) return;
    model->settings.multitap = model->settings.multitap ? 0 : 1;
    // With the multitap gone only two players remain, so a selected player at index 4 moves to
    // index 1 rather than pointing at a port that is no longer there.
    const int limit = model->settings.multitap ? std::min(int(model->max_players), launcher_max_players) : 2;
    if (model->selected_player >= limit) model->selected_player = limit - 1;
}

// Unavailable only when both hold: analog pads are disallowed and the default port type is 2.
// Either one alone does not hide the option.
int launcher_model_multitap_analog_available(const LauncherModel* model) {
    return model && is_psx(model) && model->max_players > 2 &&
           !(!model->analog_pads_allowed && model->default_port_type == 2);
}

int launcher_model_get_multitap_analog(const LauncherModel* model) {
    return launcher_model_multitap_analog_available(model) && model->settings.multitap_analog;
}

void launcher_model_toggle_multitap_analog(LauncherModel* model) {
    if (launcher_model_multitap_analog_available(model))
        model->settings.multitap_analog = model->settings.multitap_analog ? 0 : 1;
}

int launcher_model_has_virtual_stylus(const LauncherModel* model) { return model && model->virtual_stylus_supported; }

// A stored 0 counts as on, so a setting nobody has touched means enabled; only a negative value is
// off. The toggle therefore takes 0 to -1.
int launcher_model_get_virtual_stylus(const LauncherModel* model) {
    return launcher_model_has_virtual_stylus(model) && model->settings.virtual_stylus >= 0;
}

void launcher_model_toggle_virtual_stylus(LauncherModel* model) {
    if (launcher_model_has_virtual_stylus(model))
        model->settings.virtual_stylus = model->settings.virtual_stylus >= 0 ? -1 : 1;
}

// Profiles with paks on every port ignore pak_count; others get the smaller of ports and paks.
// Four is the upper limit in both cases: 2 ports with 4 paks give 2.
int launcher_model_pak_port_count(const LauncherModel* model) {
    if (!model) return 0;
    const int ports = launcher_model_port_count(model);
    if (model->profile && model->profile->paks_on_every_port) return std::clamp(ports, 0, 4);
    return std::clamp(std::min(ports, int(model->pak_count)), 0, 4);
}

void launcher_model_set_tpak_rom(LauncherModel* model, int port, const char* path) {
    if (!model || !valid_port(model, port)) return;
    launcher_text_copy(model->settings.tpak_rom_path[port], 512, path);
    // Choosing a ROM turns the pak on even if it had been switched off. An empty path leaves the
    // state as it is.
    if (model->settings.tpak_rom_path[port][0]) model->settings.tpak_state[port] = 1;
    launcher_model_refresh_pak_info(model, port);
}

void launcher_model_set_tpak_save(LauncherModel* model, int port, const char* path) {
    if (!model || !valid_port(model, port)) return;
    launcher_text_copy(model->settings.tpak_save_path[port], 512, path);
    launcher_model_refresh_pak_info(model, port);
}

void launcher_model_clear_tpak(LauncherModel* model, int port) {
    if (!model || !valid_port(model, port)) return;
    model->settings.tpak_rom_path[port][0] = '\0';
    model->settings.tpak_save_path[port][0] = '\0';
    // Back to 0, the undecided state, so that the pak follows the ROM path again instead of
    // staying forced on or off.
    model->settings.tpak_state[port] = 0;
    launcher_model_refresh_pak_info(model, port);
}

// The state has three meanings: positive is on, negative is off, and 0 is on exactly when a ROM
// path is set.
int launcher_model_tpak_enabled(const LauncherModel* model, int port) {
    if (!model || !valid_port(model, port)) return 0;
    const int state = model->settings.tpak_state[port];
    return state > 0 || (state == 0 && model->settings.tpak_rom_path[port][0]);
}

// Works from the effective state, so an undecided pak with a ROM goes to -1 and one without goes
// to 1. The result is always an explicit choice.
void launcher_model_toggle_tpak(LauncherModel* model, int port) {
    if (!model || !valid_port(model, port)) return;
    model->settings.tpak_state[port] = launcher_model_tpak_enabled(model, port) ? -1 : 1;
}

void launcher_model_refresh_pak_info(LauncherModel* model, int port) {
    if (!model || !valid_port(model, port)) return;
    // Emptied before anything can return, so a missing ROM or a failed description never leaves
    // the previous cartridge's details on show.
    model->pak_cart_info[port] = {};
    model->pak_cart_valid[port] = 0;
    const char* rom = model->settings.tpak_rom_path[port];
    const char* save = model->settings.tpak_save_path[port];
    if (!model->describe_pak_cartridge || !rom[0]) return;
    PakCartInfo info = {};
    // A missing save is passed as null, not as an empty path.
    if (model->describe_pak_cartridge(rom, save[0] ? save : nullptr, &info)) {
        model->pak_cart_info[port] = info;
        model->pak_cart_valid[port] = 1;
    }
}

void launcher_model_set_memcard_path(LauncherModel* model, int slot, const char* path) {
    if (!model || slot < 0 || slot > 1) return;
    launcher_text_copy(model->settings.memcard_path[slot], 512, path);
    // The flags belong to the old card. Without this reset, a failed check of the new path would
    // let the old block mask be reported for it.
    model->memcard_created[slot] = model->memcard_checked[slot] = model->memcard_formatted[slot] = 0;
    check_memcard(model, slot);
}

void launcher_model_create_memcard(LauncherModel* model, int slot, const char* path) {
    if (!model || slot < 0 || slot > 1 || !path || !path[0]) return;
    if (memcard_write_blank(path) != 0) return;
    launcher_model_set_memcard_path(model, slot, path);
    // Set last, because launcher_model_set_memcard_path clears the flag.
    model->memcard_created[slot] = 1;
}

// A checked card reports its real mask. A newly created one, or one that the host's checker could
// not confirm, reports no blocks. Only a host without a checker gets a substitute, from the
// profile's callback if it succeeds, else the fixed picture.
uint16_t launcher_model_memcard_block_mask(LauncherModel* model, int slot) {
    if (!model || slot < 0 || slot > 1) return 0;
    if (model->memcard_checked[slot]) return model->memcard_block_mask[slot];
    if (model->memcard_created[slot] || model->memcard_check) return 0;
    if (model->profile && model->profile->memcard_default_masks && model->profile->memcard_default_masks(model, slot))
        return model->memcard_block_mask[slot];
    return slot == 0 ? 37 : 9;  // the picture of a card in use: blocks 1, 3 and 6, or 1 and 4
}

// A limit of 0 or less means no limit, and the count passes through unchanged. With a limit of 2,
// a count of 5 becomes 2.
int launcher_model_clamp_card_slots(const LauncherModel* model, int count) {
    return model && model->memcard_slot_limit > 0 && count >= model->memcard_slot_limit ? model->memcard_slot_limit
                                                                                         : count;
}

void launcher_model_toggle_memcard_slot(LauncherModel* model, int slot) {
    if (model && slot >= 0 && slot <= 1) model->settings.memcard_enabled[slot] = model->settings.memcard_enabled[slot] ? 0 : 1;
}

// This and the other solar setters do nothing unless the game has a solar sensor.
void launcher_model_set_solar_postal_code(LauncherModel* model, const char* text) {
    if (model && model->solar_sensor)
        set_trimmed(model->settings.solar_postal_code, sizeof model->settings.solar_postal_code, text);
}

void launcher_model_set_solar_country(LauncherModel* model, const char* text) {
    if (model && model->solar_sensor)
        set_trimmed(model->settings.solar_country, sizeof model->settings.solar_country, text);
}

void launcher_model_set_solar_fixed(LauncherModel* model, int fixed) {
    if (model && model->solar_sensor) model->settings.solar_fixed = fixed ? 1 : 0;
}

void launcher_model_set_solar_level(LauncherModel* model, int level) {
    if (model && model->solar_sensor) model->settings.solar_level = std::clamp(level, 0, 8);
}

void launcher_model_set_solar_full_sun(LauncherModel* model, int irradiance) {
    if (model && model->solar_sensor) model->settings.solar_full_sun = std::clamp(irradiance, 300, 1200);
}

void launcher_model_load_identity(LauncherModel* model) {
    if (!model) return;
    // Emptied first, so each early return below leaves no code instead of an outdated one.
    model->identity_code[0] = '\0';
    // A configured save path settles the source: when its block is missing or invalid, the text
    // file is not tried.
    if (model->identity_save_path && model->identity_save_path[0]) {
        FILE* file = std::fopen(model->identity_save_path, "rb");
        if (!file) return;
        uint8_t block[identity_block_size];
        // A zero or negative offset means the block starts the file, where a newly opened file
        // already stands.
        const bool placed = model->identity_offset <= 0 || std::fseek(file, model->identity_offset, SEEK_SET) == 0;
        const bool read = placed && std::fread(block, 1, sizeof block, file) == sizeof block;
        std::fclose(file);
        if (!read || std::memcmp(block, identity_magic, sizeof identity_magic) != 0 || block[8] != 1) return;
        const uint8_t* digits = block + 9;
        // The range is tested apart from the check byte because each digit must print as one
        // character; a larger value would break the four-digit groups.
        for (int i = 0; i < identity_digits; ++i)
            if (digits[i] < 1 || digits[i] > 8) return;
        if (identity_check(digits) != block[21]) return;
        format_identity(digits, model->identity_code, sizeof model->identity_code);
        return;
    }
    if (model->identity_text_path && model->identity_text_path[0]) {
        FILE* file = std::fopen(model->identity_text_path, "r");
        if (!file) return;
        // Starts empty, and only the first line is used, up to 127 characters. Unlike the save
        // block, this text is not tested for being twelve digits.
        char line[128] = "";
        if (std::fgets(line, sizeof line, file)) {
            size_t length = std::strlen(line);
            while (length && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = '\0';
            launcher_text_copy(model->identity_code, sizeof model->identity_code, line);
        }
        std::fclose(file);
    }
}

// The save file is rewritten whole through the atomic write: a failed
// write leaves the game's save as it was.
void launcher_model_save_identity(LauncherModel* model, const char* text) {
    if (!model) return;
    if (model->identity_save_path && model->identity_save_path[0]) {
        uint8_t digits[identity_digits];
        if (!text || !text[0] || !parse_identity(text, digits)) return;
        const size_t offset = size_t(std::max(0, int(model->identity_offset)));
        size_t size = size_t(model->identity_save_size > 0 ? model->identity_save_size : identity_default_save_size);
        // Makes room for the whole block even when the configured size is too small: offset 4000
        // with size 2048 gives 4022.
        size = std::max(size, offset + identity_block_size);
        std::vector<uint8_t> save;
        InputProblem problem;
        // A missing save is fine and gets built from zeros. Any other read error stops here, since
        // going on would replace an existing save with a nearly empty one.
        if (!input_read_all(model->identity_save_path, image_file_cap, save, problem) && !problem.missing) return;
        // Only ever grows the data; a longer save keeps its extra bytes, and everything outside
        // the 22-byte block is written back unchanged.
        if (save.size() < size) save.resize(size, 0);
        uint8_t* block = save.data() + offset;
        std::memcpy(block, identity_magic, sizeof identity_magic);
        block[8] = 1;
        std::memcpy(block + 9, digits, identity_digits);
        block[21] = identity_check(digits);
        if (!atomic_write_file(model->identity_save_path, save.data(), save.size())) return;
        // Reading the file back puts the code into the model in its dashed form and confirms that
        // the block passes the loader's own tests.
        launcher_model_load_identity(model);
        return;
    }
    if (model->identity_text_path && model->identity_text_path[0]) {
        // A null text is written as an empty line, which loads back as no code.
        const std::string line = std::string(text ? text : "") + "\n";
        if (atomic_write_file(model->identity_text_path, line.data(), line.size())) launcher_model_load_identity(model);
    }
}
