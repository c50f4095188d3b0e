/*
 * Keeps one shell state for the whole process, created on first use, and gives the pages read
 * access to parts of it through small getters.
 */
#include "launcher/shell/shell_state.h"

#include "launcher/shell/textures.h"

LauncherShellState& launcher_shell() {
    static LauncherShellState state;
    return state;
}

void launcher_shell_free_textures() {
    LauncherShellTextures& t = launcher_shell().textures;
    PuiPageTextures& p = t.pages;
    // Only the slots listed here are freed, so a new picture needs an entry. Zeroing each one
    // afterwards keeps a freed texture id from being used again.
    PuiTexture* all[] = {&p.boxart,       &p.verdict_ok, &p.verdict_warn, &p.verdict_bad, &p.verdict_none,
                         &p.memcard,      &p.tpak_empty, &p.carts[0],     &p.carts[1],    &p.carts[2],
                         &p.carts[3],     &p.carts[4],   &t.pad,          &t.pad_second,  &t.pad_third,
                         &t.brand,        &t.wordmark};
    for (PuiTexture* texture : all) {
        pui_free_texture(texture);
        *texture = {};
    }
}

const PuiPageTextures& pui_page_textures() { return launcher_shell().textures.pages; }
float launcher_dashboard_height() { return launcher_shell().dashboard_height; }
bool launcher_game_in_side_column() { return launcher_shell().game_in_side_column; }
bool launcher_large_card() { return launcher_shell().large_card; }
