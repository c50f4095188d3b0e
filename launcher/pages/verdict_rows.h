// A verdict shown as a check or a cross, the label-value rows of the game
// panel, and the disc checklist of disc consoles.
#pragma once

#include "launcher/model/launcher_model.h"
#include "ui_kit/launcher_theme.h"

// The identification checks of a disc as the model keeps them from the
// host's disc description (the record's words by their meaning here).
struct DiscChecks {
    const char* serial;
    const char* region;
    bool iso_header;      // the image's ISO header was recognised
    int sbi_state;        // 0 none needed, 1 missing, 2 present and matching
    int track_count;
    bool tracks_match;    // the track layout suits netplay
    const char* track_note;
};
DiscChecks disc_checks(const LauncherModel* model);

// A check mark in the ok colour or a cross in the warning colour, one text
// line high, at the cursor.
void draw_verdict_badge(bool ok, const LauncherTheme& theme);
// One table row: the label dimmed, the value, and a badge in the third
// column when asked for.
void draw_verdict_row(const char* label, const char* value, const LauncherTheme& theme, bool with_badge, bool ok);
// The disc verdict with its icon, the disc choice of a multi-disc game and
// the table of identification checks.
void draw_disc_checklist(LauncherModel* model, const LauncherTheme& theme, float width);
