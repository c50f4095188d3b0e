/*
 * Builds the single ImGui font atlas the launcher draws with, and the style that goes with it. A
 * build clears the atlas, adds the text font, merges the other fonts into it and reserves a
 * rectangle for each rendered emoji before ImGui packs and rasterises everything. The emoji pixels
 * are copied in after packing, because their places are unknown until then, and the GL texture is
 * made after that so that it carries them. The bitmaps live in the shared registry and are reused
 * by later builds until the pixel size changes.
 */
#include "launcher/text/launcher_fonts.h"

#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>

#include "launcher/netplay/emoji_glyph_registry.h"
#include "launcher/text/colour_emoji.h"
#include "launcher/text/text_utils.h"
#include "ui_kit/system_fonts.h"

const PuiFontFiles pui_font_files[4] = {
    {"assets/fonts/LatoLatin-Regular.ttf", "Lato-Regular.ttf"},
    {"assets/fonts/NotoSansJP-Subset.ttf", "NotoSansCJK-Regular.ttc"},
    {"assets/fonts/NotoSansSymbols2-Regular.ttf", "NotoSansSymbols2-Regular.ttf"},
    // No Debian package carries the pictograph font: only a copy beside
    // the executable is used; the colour emoji cover names and chat.
    {"assets/fonts/OpenMoji-black-glyf.ttf", nullptr},
};

namespace {

// ImGui reads ranges as inclusive first/last pairs ended by a zero and keeps only the pointer
// until the atlas is built, so these tables must outlive the call that passes them. The second
// pair covers U+2026, the ellipsis that starts a shortened path.
constexpr ImWchar text_ranges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};
constexpr ImWchar symbol_ranges[] = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2300, 0x23FF, 0x2460, 0x24FF, 0x25A0,
                                     0x25FF, 0x2600, 0x26FF, 0x2700, 0x27BF, 0x2B00, 0x2BFF, 0};
// These values lie above 0xFFFF, so ImGui must be configured with a 32-bit ImWchar; with the
// 16-bit type this table would not compile.
constexpr ImWchar pictograph_ranges[] = {0x1F300, 0x1F5FF, 0x1F600, 0x1F64F, 0x1F680, 0x1F6FF, 0x1F900, 0x1F9FF, 0};

bool backend_logged = false;

// Tries the open before ImGui does, since ImGui's own loader asserts on a file it cannot open.
// Null and empty paths count as unreadable, which is how a merge font gets skipped.
bool readable(const char* path) {
    if (!path || !*path) return false;
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// With merge set, the glyphs join the font added just before instead of starting a new one, so the
// text font has to be added first.
ImFontConfig font_config(float scale, bool merge) {
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 2;
    config.RasterizerDensity = scale;
    config.MergeMode = merge;
    config.PixelSnapH = merge;
    return config;
}

// Renders every registered cluster again when the emoji size changed,
// within the pixel budget; entries past it stay without a glyph.
void render_registry_at(int size) {
    EmojiGlyphRegistry& registry = emoji_glyph_registry();
    // The size is the only trigger: at an unchanged size the bitmaps already held are reused, and
    // a cluster that failed to render is not tried again here.
    if (registry.pixel_size == size) return;
    registry.pixel_size = size;
    registry.pixel_bytes = 0;
    for (EmojiGlyph& glyph : registry.glyphs) {
        glyph.has_glyph = false;
        glyph.pixels.clear();
        glyph.width = glyph.height = 0;
        // The test comes before the render, so the bitmap that crosses the budget is still kept
        // and the ones after it are skipped. The old pixels are already cleared by then, so no
        // glyph keeps a bitmap of the former size.
        if (registry.pixel_bytes > emoji_max_pixel_bytes) continue;
        PuiEmojiBitmap bitmap{};
        if (!pui_render_emoji(glyph.cluster.data(), glyph.cluster.size(), size, &bitmap)) continue;
        const size_t bytes = size_t(bitmap.width) * size_t(bitmap.height) * 4;
        glyph.pixels.assign(bitmap.pixels, bitmap.pixels + bytes);
        glyph.width = bitmap.width;
        glyph.height = bitmap.height;
        glyph.has_glyph = true;
        registry.pixel_bytes += bytes;
        pui_free_emoji_bitmap(&bitmap);
    }
}

void copy_glyphs_into_atlas(ImFontAtlas* atlas) {
    EmojiGlyphRegistry& registry = emoji_glyph_registry();
    bool any = false;
    // Without a placed emoji the atlas needs no patching, and the RGBA copy is not requested here.
    for (const EmojiGlyph& glyph : registry.glyphs) any = any || (glyph.has_glyph && glyph.atlas_rect >= 0);
    if (!any) return;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // ImGui caches this RGBA buffer in the atlas, and the OpenGL3 back-end uploads the same buffer
    // later, so pixels written here reach the texture.
    atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
    for (const EmojiGlyph& glyph : registry.glyphs) {
        if (!glyph.has_glyph || glyph.atlas_rect < 0) continue;
        const ImFontAtlasCustomRect* rect = atlas->GetCustomRectByIndex(glyph.atlas_rect);
        // ImGui leaves X at 0xFFFF for a rectangle it could not pack; writing there would land
        // outside the intended area.
        if (!rect || rect->X == 0xFFFF) continue;
        // The copy is limited to the smaller of bitmap and rectangle, so it neither reads past the
        // glyph's pixels nor spills into a neighbour.
        const int rows = std::min<int>(glyph.height, rect->Height);
        const int columns = std::min<int>(glyph.width, rect->Width);
        for (int y = 0; y < rows; ++y)
            std::memcpy(pixels + (size_t(rect->Y + y) * size_t(width) + rect->X) * 4,
                        glyph.pixels.data() + size_t(y) * size_t(glyph.width) * 4, size_t(columns) * 4);
    }
}

ImVec4 colour(const LauncherColour& c) { return ImVec4(c.r, c.g, c.b, c.a); }

}  // namespace

// An index outside 0..3 gives the empty text, which pui_build_fonts accepts as a font to leave
// out.
std::string pui_font_path(int index) {
    if (index < 0 || index >= 4) return "";
    const PuiFontFiles& files = pui_font_files[index];
    const std::string beside = resolve_asset_path(files.asset_name);
    std::error_code error;
    // The error_code overload makes an unreadable folder count as absent instead of throwing.
    if (std::filesystem::is_regular_file(beside, error)) return beside;
    if (!files.system_name) return "";
    const std::string system = system_font_path(files.system_name);
    if (system.empty())
        std::fprintf(stderr, "[pui] font %s not found in the system's font folders (install its package); drawing "
                             "without it\n", files.system_name);
    return system;
}

// Starts from a fresh ImGuiStyle, so the result depends on the theme alone and not on whatever
// style is current.
ImGuiStyle pui_launcher_style(const LauncherTheme& theme) {
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    style.WindowPadding = ImVec2(theme.space[3], theme.space[3]);
    style.WindowRounding = style.ChildRounding = theme.radius_large;
    style.ChildBorderSize = style.FrameBorderSize = 1;
    style.FramePadding = style.ItemSpacing = ImVec2(theme.space[2], theme.space[1]);
    style.FrameRounding = style.GrabRounding = theme.radius_small;
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = colour(theme.text);
    c[ImGuiCol_TextDisabled] = colour(theme.text_dim);
    c[ImGuiCol_WindowBg] = colour(theme.window_bg);
    c[ImGuiCol_ChildBg] = c[ImGuiCol_PopupBg] = c[ImGuiCol_ScrollbarBg] = colour(theme.panel_bg);
    c[ImGuiCol_Border] = c[ImGuiCol_Separator] = c[ImGuiCol_ScrollbarGrab] = colour(theme.border);
    c[ImGuiCol_FrameBg] = c[ImGuiCol_Button] = colour(theme.control_bg);
    for (ImGuiCol hover : {ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive, ImGuiCol_ButtonHovered, ImGuiCol_Header,
                           ImGuiCol_HeaderHovered, ImGuiCol_ScrollbarGrabHovered})
        c[hover] = colour(theme.control_hover);
    c[ImGuiCol_CheckMark] = c[ImGuiCol_ButtonActive] = c[ImGuiCol_HeaderActive] = colour(theme.accent);
    // Dear ImGui 1.90 has no link colour; its navigation highlight is the cursor.
    c[ImGuiCol_NavHighlight] = colour(theme.focus);
    return style;
}

void pui_build_fonts(const LauncherTheme& theme, const char* text_font_path, const char* japanese_font_path,
                     const char* symbol_font_path, const char* pictograph_font_path, float ui_scale) {
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas* atlas = io.Fonts;
    // Drops the fonts, the custom rectangles and the texture data of the last build; ImFont
    // pointers taken from it are invalid from here on.
    atlas->Clear();
    const float scale = ui_scale > 0 ? ui_scale : 1.0f;
    const float size = theme.font_size;

    ImFontConfig text_config = font_config(scale, false);
    ImFont* text_font = nullptr;
    if (text_font_path && *text_font_path && readable(text_font_path))
        text_font = atlas->AddFontFromFileTTF(text_font_path, size, &text_config, text_ranges);
    // Reached for an empty path, an unreadable file or a failed load. The default font is
    // otherwise 13 pixels high, hence the explicit size.
    if (!text_font) {
        text_config.SizePixels = size;
        text_font = atlas->AddFontDefault(&text_config);
    }
    if (readable(japanese_font_path)) {
        ImFontConfig config = font_config(scale, true);
        // Japanese glyphs keep their fractional advances, unlike the symbols and pictographs
        // merged below.
        config.PixelSnapH = false;
        atlas->AddFontFromFileTTF(japanese_font_path, size, &config, atlas->GetGlyphRangesJapanese());
    }
    if (readable(symbol_font_path)) {
        ImFontConfig config = font_config(scale, true);
        atlas->AddFontFromFileTTF(symbol_font_path, size, &config, symbol_ranges);
    }
    if (readable(pictograph_font_path)) {
        ImFontConfig config = font_config(scale, true);
        atlas->AddFontFromFileTTF(pictograph_font_path, size, &config, pictograph_ranges);
    }

    // Rounds to the nearest whole pixel: a font size of 17.5 renders emoji at 18.
    render_registry_at(int(size + 0.5f));
    EmojiGlyphRegistry& registry = emoji_glyph_registry();
    for (EmojiGlyph& glyph : registry.glyphs) {
        // The cleared atlas no longer knows the old index, so a glyph that gets no rectangle now
        // must not keep it.
        glyph.atlas_rect = -1;
        if (!glyph.has_glyph || !text_font) continue;
        // The advance leaves one pixel after the picture, and the offset centres it on the line:
        // at size 18 a bitmap 16 high starts 1 pixel down.
        glyph.atlas_rect = atlas->AddCustomRectFontGlyph(text_font, ImWchar(glyph.code_point), glyph.width,
                                                         glyph.height, float(glyph.width + 1),
                                                         ImVec2(0, (size - float(glyph.height)) / 2));
    }
    // Custom rectangles receive their positions here, so they must all be added before this call
    // and filled after it.
    atlas->Build();
    copy_glyphs_into_atlas(atlas);
    registry.atlas_dirty = false;

    if (!backend_logged) {
        backend_logged = true;
        std::fprintf(stderr, "[pui] color emoji backend: %s; flags: %s\n", pui_emoji_backend_name(),
                     pui_flag_atlas_loaded() ? "bundled sheet" : "provider");
    }
    // Set once the renderer back-end is initialised. The old texture is destroyed first because
    // creating a new one does not release it.
    if (io.BackendRendererUserData) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    // Replaces the whole current style, including changes made to it elsewhere.
    ImGui::GetStyle() = pui_launcher_style(theme);
}
