/*
 * Draws the memory card slots and the per-player pak cards and passes button presses to the
 * launcher model. Widgets read the model's settings on each draw, and changes go through
 * launcher_model functions. Chosen paths arrive later through picker callbacks built by
 * store_path, which checks their length before storing. The pak section collects the ports with a
 * pak, arranges them in columns and draws a card for each, whose body comes from the pak_kinds
 * table.
 */
#include "launcher/pages/pak_cards.h"

#include <imgui.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/model/players.h"
#include "launcher/pages/page_paths.h"
#include "launcher/pages/pages_shell.h"
#include "launcher/pages/pages_theme.h"

namespace {

// Card picture proportions of the memory card artwork.
constexpr float memcard_aspect = 0.902439f;

// A null body leaves the card with its title alone.
struct PakKind {
    int kind;
    const char* label;
    void (*body)(LauncherModel* model, const LauncherTheme& theme, int port);
};

// pak_kind_of uses the kind as the index, so each row must stand at the position its kind number
// names.
const PakKind pak_kinds[] = {{0, "None", nullptr}, {1, "Transfer Pak", pak_body_transfer}};

const PakKind& pak_kind_of(const LauncherModel* model, int port) {
    const int kind = launcher_model_tpak_enabled(model, port);
    return pak_kinds[kind == 1 ? 1 : 0];
}

const char* file_name_of(const char* path) {
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\') name = c + 1;
    return name;
}

// Picker callbacks that refuse a path their field could not hold.
template <void (*store)(LauncherModel*, int, const char*)>
std::function<void(const char*)> store_path(LauncherModel* model, int index, size_t capacity) {
    // Captures by value, since the picker answers after the drawing call may have ended; the model
    // must still exist then. A cancelled picker's null path fails the length check, so store is
    // not called.
    return [model, index, capacity](const char* path) {
        if (page_path_fits(model, path, capacity)) store(model, index, path);
    };
}

void draw_memcard_buttons(LauncherModel* model, const LauncherTheme& theme, int slot, bool large) {
    const float s = theme.space[1];
    // In the large layout the spacer takes the remaining height less the 32 pixels of the buttons,
    // which pushes them to the bottom: 200 left gives 168. It never falls below 16.
    ImGui::Dummy(ImVec2(0, large ? std::max(16.0f, ImGui::GetContentRegionAvail().y - 32) : 16.0f));
    const float width = (ImGui::GetContentRegionAvail().x - s) / 2;
    const size_t capacity = sizeof model->settings.memcard_path[0];
    if (ImGui::Button(launcher_text("Browse"), ImVec2(width, 32)))
        request_file_picker(model, "Select memory card image", {"*.mcd", "*.mcr", "*.mc"},
                            "PS1 memory card (.mcd .mcr .mc)",
                            store_path<launcher_model_set_memcard_path>(model, slot, capacity));
    ImGui::SameLine(0.0f, s);
    if (ImGui::Button(launcher_text("New"), ImVec2(width, 32))) {
        PickerRequest request;
        request.kind = picker_save_file;
        request.title = "Create new memory card";
        request.patterns = {"*.mcd", "*.mcr", "*.mc"};
        request.filter_label = "PS1 memory card (.mcd)";
        // Same length check as Browse, but the accepted path goes to the function that creates a
        // card.
        request.on_result = store_path<launcher_model_create_memcard>(model, slot, capacity);
        open_picker_request(model, std::move(request));
    }
}

void draw_block_strip(uint16_t mask, const LauncherTheme& theme, bool used) {
    // Fifteen squares have 14 gaps of 4 pixels, hence the 56. With 206 pixels available a square
    // is 10 wide; from 326 on it stays at 18.
    const float side = std::min(18.0f, (ImGui::GetContentRegionAvail().x - 56) / 15);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float alpha = used ? 1.0f : 0.4f * ImGui::GetStyle().Alpha;
    auto faded = [alpha](const LauncherColour& c) { return ImGui::GetColorU32(ImVec4(c.r, c.g, c.b, c.a * alpha)); };
    for (int i = 0; i < 15; ++i) {
        const ImVec2 min(at.x + float(i) * (side + 4), at.y);
        const ImVec2 max(min.x + side, min.y + side);
        // Bit i of the mask lights square i, counted from the left.
        draw->AddRectFilled(min, max, faded(mask & (1u << i) ? theme.accent : theme.control_bg), 3.0f);
        draw->AddRect(min, max, faded(theme.border), 3.0f, 0, 1.0f);
    }
    // Draw-list shapes do not move the cursor, so this reserves their room for what follows.
    ImGui::Dummy(ImVec2(15 * side + 56, side));
}

}  // namespace

// A port outside 0 to 3, or one without valid cartridge data, gives an all-zero description, whose
// valid field then reads as not described.
PakCartridgeDescription pak_cartridge_description(const LauncherModel* model, int port) {
    PakCartridgeDescription description{};
    if (port >= 0 && port < 4 && model->pak_cart_valid[port])
        std::memcpy(&description, &model->pak_cart_info[port], sizeof description);
    // The copied texts may fill their fields completely, so each gets a terminator before it is
    // used as a string.
    description.title[sizeof description.title - 1] = '\0';
    description.save_description[sizeof description.save_description - 1] = '\0';
    description.id[sizeof description.id - 1] = '\0';
    return description;
}

void draw_memcard_slot(LauncherModel* model, const LauncherTheme& theme, int slot) {
    ImGui::PushID(slot);
    const uint16_t mask = launcher_model_memcard_block_mask(model, slot);
    // Only the low 15 bits are blocks: a mask of 0x8007 counts as 3.
    const int used_blocks = std::popcount(unsigned(mask & 0x7fff));
    const bool large = launcher_large_card();
    float height = 108.0f;
    if (large) {
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        // The factor 1.10811 is the inverse of memcard_aspect, so the card becomes half the
        // available width, unless the height left after 110 pixels is smaller. With 300 by 400
        // available, height is about 166 and width 150. The result is then held between 92 and
        // 200.
        height = std::min(avail.x * 0.5f * 1.10811f, avail.y - 110);
        height = height < 92 ? 92 : std::min(height, 200.0f);
    }
    const float width = height * memcard_aspect;
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const PuiTexture& card = pui_page_textures().memcard;
    // The picture keeps its own proportions, while the text beside it is placed by memcard_aspect;
    // the empty placeholder holds the same height when no picture is loaded.
    if (card.id && card.width > 0 && card.height > 0)
        ImGui::Image(pui_texture_id(card), ImVec2(height * float(card.width) / float(card.height), height));
    else ImGui::Dummy(ImVec2(width, height));
    const bool in_use = model->settings.memcard_enabled[slot] != 0;
    ImGui::SetCursorScreenPos(ImVec2(top.x + width + 14, top.y));
    // The checkbox edits a local copy and the model does the actual toggle, so the rest of this
    // draw still shows the earlier state.
    bool enabled = in_use;
    if (ImGui::Checkbox(launcher_text("Enabled"), &enabled)) launcher_model_toggle_memcard_slot(model, slot);
    ImGui::SetCursorScreenPos(ImVec2(top.x + width + 14, top.y + ImGui::GetFrameHeight() + 10));
    const char* path = model->settings.memcard_path[slot];
    char name[40];
    // Names longer than 39 bytes are cut here.
    if (path[0]) std::snprintf(name, sizeof name, "%s", file_name_of(path));
    else std::snprintf(name, sizeof name, "%s %d", launcher_text("Memory Card"), slot + 1);
    ImGui::TextColored(im_colour(in_use ? theme.accent : theme.text_dim), "%s", name);
    ImGui::SetCursorScreenPos(
        ImVec2(top.x + width + 14, top.y + ImGui::GetFrameHeight() + 10 + ImGui::GetTextLineHeight() + 6));
    ImGui::TextColored(im_colour(theme.text_dim), "%d / 15", used_blocks);
    // The right-hand column ended at its own height, so the cursor goes back to the left edge
    // below the picture.
    ImGui::SetCursorScreenPos(ImVec2(top.x, top.y + height + 14));
    draw_block_strip(mask, theme, in_use);
    draw_memcard_buttons(model, theme, slot, large);
    ImGui::PopID();
}

bool tpak_section_visible(const LauncherModel* model) {
    if (!model || !model->tpak_section_offered) return false;
    for (int port = 0; port < launcher_model_pak_port_count(model); ++port)
        if (launcher_model_tpak_enabled(model, port)) return true;
    return false;
}

void draw_tpak_section(LauncherModel* model, const LauncherTheme& theme) {
    int ports[4];
    int cards = 0;
    for (int port = 0; port < launcher_model_pak_port_count(model) && cards < 4; ++port)
        if (pak_kind_of(model, port).kind != 0) ports[cards++] = port;
    // Besides drawing nothing, this keeps the upper bound of the clamp below at 1 or more, as
    // std::clamp requires.
    if (cards == 0) return;
    const float m = theme.space[2];
    const float avail = ImGui::GetContentRegionAvail().x;
    // Counts how many 300-pixel cards fit with gaps between them. With 640 available and a gap of
    // 20, 660 / 320 gives 2 columns, each (640 - 20) / 2 = 310 wide.
    const int columns = std::clamp(int((avail + m) / (300 + m)), 1, cards);
    float width = (avail - float(columns - 1) * m) / float(columns);
    if (width < 1) width = avail;
    for (int i = 0; i < cards; ++i) {
        // The first card of each row starts a new line; the others continue beside their
        // predecessor.
        if (i % columns != 0) ImGui::SameLine(0.0f, m);
        else if (i > 0) ImGui::Dummy(ImVec2(0, m));
        draw_player_pak_card(model, theme, ports[i], width);
    }
}

void draw_player_pak_card(LauncherModel* model, const LauncherTheme& theme, int port, float width) {
    char id[16];
    std::snprintf(id, sizeof id, "pk%d", port);
    begin_transparent_child(id, ImVec2(width, 0), ImGuiChildFlags_AutoResizeY);
    std::snprintf(id, sizeof id, "pak%d", port);
    if (ImGui::BeginChild(id, ImVec2(width, 0), pages_child_borders | ImGuiChildFlags_AutoResizeY)) {
        ImGui::PushID(port);
        const PakKind& kind = pak_kind_of(model, port);
        char title[64];
        std::snprintf(title, sizeof title, "%s %d - %s", launcher_text("PLAYER"), port + 1, launcher_text(kind.label));
        // Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters in a translated
        // label stay intact.
        for (char* c = title; *c; ++c)
            if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
        draw_section_title(title);
        if (kind.body) kind.body(model, theme, port);
        ImGui::PopID();
    }
    // ImGui needs EndChild even when BeginChild returned false, so it stands outside the
    // condition. The second one and the colour pop close what begin_transparent_child opened.
    ImGui::EndChild();
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

// Items are placed at offsets from origin: the pak picture at the left, the cartridge icon and
// buttons from 100, the texts from 132. Moving one row means checking the fixed offsets of the
// rows below it.
void pak_body_transfer(LauncherModel* model, const LauncherTheme& theme, int port) {
    const PuiPageTextures& textures = pui_page_textures();
    const float column = std::min(420.0f, ImGui::GetContentRegionAvail().x);
    const float text_width = std::max(80.0f, column - 100);
    const ImVec2 origin = ImGui::GetCursorPos();
    const PuiTexture& pak = textures.tpak_empty;
    if (pak.id && pak.width > 0 && pak.height > 0) {
        // The smaller ratio wins, so the picture fits in 88 by 112 undistorted: 176 by 112 scales
        // by 0.5 to 88 by 56.
        const float scale = std::min(88.0f / float(pak.width), 112.0f / float(pak.height));
        ImGui::Image(pui_texture_id(pak), ImVec2(float(pak.width) * scale, float(pak.height) * scale));
    } else {
        ImGui::Dummy(ImVec2(88, 112));
    }
    const char* rom = model->settings.tpak_rom_path[port];
    const PakCartridgeDescription cart = pak_cartridge_description(model, port);
    const bool described = cart.valid != 0;
    // Used as an index into the five cartridge pictures, so an unknown colour, a missing
    // description or an empty slot falls back to 0, the empty one.
    const int colour = described && rom[0] && cart.colour >= 1 && cart.colour <= 4 ? cart.colour : 0;
    ImGui::SetCursorPos(ImVec2(origin.x + 100, origin.y));
    const PuiTexture& icon = textures.carts[colour];
    draw_texture_fitted(icon.id, icon.width, icon.height, 28, 28);
    ImGui::SetCursorPos(ImVec2(origin.x + 132, origin.y));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + text_width - 32);
    if (!rom[0]) {
        ImGui::TextColored(im_colour(theme.text_dim), "%s", launcher_text("Empty"));
        ImGui::TextColored(im_colour(theme.text_dim), "%s", launcher_text("No cartridge"));
    } else {
        // Without a usable title the file name stands in for it.
        ImGui::TextUnformatted(described && cart.title[0] ? cart.title : file_name_of(rom));
        char line[128];
        if (!described || !cart.save_description[0]) std::snprintf(line, sizeof line, "%s", launcher_text("No save data"));
        else if (cart.id[0]) std::snprintf(line, sizeof line, "%s  ·  ID %s", cart.save_description, cart.id);
        else std::snprintf(line, sizeof line, "%s", cart.save_description);
        ImGui::TextColored(im_colour(theme.text_dim), "%s", shorten_text_to_width(line, text_width - 32).c_str());
    }
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    const size_t capacity = sizeof model->settings.tpak_rom_path[0];
    ImGui::SetCursorPos(ImVec2(origin.x + 100, origin.y + 48));
    if (ImGui::Button(launcher_text(rom[0] ? "Change cartridge..." : "Insert cartridge..."), ImVec2(text_width, 28)))
        request_file_picker(model, "Select Game Boy cartridge", {"*.gb", "*.gbc"}, "Game Boy cartridge (.gb .gbc)",
                            store_path<launcher_model_set_tpak_rom>(model, port, capacity));
    if (!rom[0]) {
        ImGui::SetCursorPos(ImVec2(origin.x, origin.y + 122));
        ImGui::Dummy(ImVec2(0, 0));  // the card reaches down to here
        return;
    }
    ImGui::SetCursorPos(ImVec2(origin.x + 100, origin.y + 80));
    if (ImGui::Button(launcher_text("Remove"), ImVec2(text_width, 26))) {
        // The enabled state is tested after clearing, so the toggle runs only when the port is off
        // by then and cannot switch off a pak that is still on.
        launcher_model_clear_tpak(model, port);
        // The pak stays plugged in, empty.
        if (!launcher_model_tpak_enabled(model, port)) launcher_model_toggle_tpak(model, port);
    }
    ImGui::SetCursorPos(ImVec2(origin.x, origin.y + 122));
    ImGui::TextColored(im_colour(theme.text_dim), "%s", launcher_text("Battery save"));
    const char* save = model->settings.tpak_save_path[port];
    char shown[160];
    std::snprintf(shown, sizeof shown, "%s",
                  shorten_text_to_width(save[0] ? file_name_of(save) : launcher_text("Default (runtime chooses)"),
                                        column)
                      .c_str());
    ImGui::TextUnformatted(shown);
    const float half = (column - theme.space[1]) / 2;
    if (ImGui::Button(launcher_text("Browse save..."), ImVec2(half, 26)))
        request_file_picker(model, "Select battery save", {"*.srm"}, "Game Boy battery save (.srm)",
                            store_path<launcher_model_set_tpak_save>(model, port, capacity));
    ImGui::SameLine(0.0f, theme.space[1]);
    // An empty save path stands for the default, which is also how the line above the buttons
    // decides what to show.
    if (ImGui::Button(launcher_text("Use default"), ImVec2(half, 26))) launcher_model_set_tpak_save(model, port, "");
}
