/*
 * Draws the memory-card manager's two panes and its confirmation dialogs, and the launcher page
 * section that opens the manager. Widgets read the card drafts and the shared manager state each
 * frame, and clicks or drops call the manager's operations or set its state directly. Errors
 * thrown by a request are turned into status text where they are caught here. The dialogs follow
 * flags in the shared state, so an operation can open or close one without calling ImGui itself.
 * Everything must run inside an ImGui frame, and draw_card_pane expects slot 0 or 1.
 */
#include "launcher/netplay/card_manager_view.h"

#include "launcher/model/launcher_helpers.h"
#include "launcher/model/players.h"
#include "launcher/netplay/netplay_widgets.h"
#include "launcher/text/text_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace card_manager_ui {

namespace {

const char* copy_label(int slot) { return slot == 0 ? "Copy to Card 2" : "Copy to Card 1"; }

float button_width(const char* label, float limit) {
    // The true argument leaves out label text after "##". A label wider than the limit gets a
    // button cut to the limit, so it cannot overflow the pane.
    return std::min(ImGui::CalcTextSize(label, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x, limit);
}

// A natural-width button that moves to a new line when the rest of the line
// is too short for it.
bool flowing_button(const char* label, bool enabled, float limit, bool first) {
    const float width = button_width(label, limit);
    if (!first) {
        // The room left can be measured only after SameLine has moved the cursor back up; NewLine
        // then undoes that move when the button does not fit.
        ImGui::SameLine();
        if (ImGui::GetContentRegionAvail().x < width)
            ImGui::NewLine();
    }
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(label, ImVec2(width, 0));
    ImGui::EndDisabled();
    return clicked && enabled;
}

void send_dropped_copy(const SavePayload& payload, int slot) {
    try {
        // Slot, index and revision come from the drag payload, not from the current selection, so
        // the dragged save is the one requested even if another row is selected.
        card_service_request(card_op_copy, payload.slot, payload.save_index, slot, "", false, payload.revision);
        state().status = "Save copied to the other card draft. Use Save Card to write it.";
    } catch (const std::runtime_error& error) {
        state().status = error.what();
    }
}

void draw_icon(const CardSave& save) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(at, ImVec2(at.x + 32, at.y + 32), ImGui::GetColorU32(ImGuiCol_FrameBg), 4.0f);
    const size_t frames = save.icon_frames.size();
    if (frames > 0) {
        const double period = frames == 2 ? 0.32 : 0.22;
        // The clock picks the frame, so no animation state is kept. With three frames at 0.5
        // seconds, 0.5 / 0.22 gives 2, the third frame. A single frame stays still because the
        // remainder is 0.
        const size_t frame = static_cast<size_t>(ImGui::GetTime() / period) % frames;
        const std::vector<uint32_t>& pixels = save.icon_frames[frame];
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Pixels lie row by row, so x 3, y 2 is entry 35, and a frame must hold at least
                // 256 entries. Each pixel is drawn as a 2 by 2 square to fill the 32 by 32 area.
                const uint32_t colour = pixels[static_cast<size_t>(y * 16 + x)];
                // The top byte is the opacity in ImGui's default colour layout; fully transparent
                // pixels are skipped and the background shows through.
                if (colour >> 24)
                    draw->AddRectFilled(ImVec2(at.x + 2 * x, at.y + 2 * y), ImVec2(at.x + 2 * x + 2, at.y + 2 * y + 2),
                                        colour);
            }
    }
    // Draw-list shapes take up no layout space, so this reserves the icon's area in the table
    // cell.
    ImGui::Dummy(ImVec2(32, 32));
}

void refresh_icon(ImVec2 button_min) {
    const float radius = 0.27f * ImGui::GetFontSize();
    const ImVec2 centre(button_min.x + ImGui::GetStyle().FramePadding.x + radius,
                        button_min.y + ImGui::GetFrameHeight() / 2);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
    // The arc runs clockwise on screen from upper left to lower left, leaving a gap on the left
    // side. The triangle at its upper right is the arrow head.
    draw->PathArcTo(centre, radius, -2.1f, 2.5f, 16);
    draw->PathStroke(colour, 0, 1.5f);
    draw->AddTriangleFilled(ImVec2(centre.x + radius, centre.y - radius),
                            ImVec2(centre.x + radius + 2, centre.y + 1), ImVec2(centre.x - 1, centre.y - radius),
                            colour);
}

void header(int slot, CardState& c) {
    ImGui::Text("Memory Card %d%s", slot + 1, c.dirty ? "  * Unsaved changes" : "");
    const std::string name = std::filesystem::path(c.path).filename().string();
    const std::string shown =
        shorten_text_to_width(name.empty() ? "No card selected" : name, ImGui::GetContentRegionAvail().x);
    ImGui::TextUnformatted(shown.c_str());
    // This refers to the text item just drawn, so the shortened name shows its full path on hover.
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", c.path.c_str());
    // Measured once at the start of a line; after SameLine the same call would give just the rest
    // of that line.
    const float body = ImGui::GetContentRegionAvail().x;
    if (flowing_button("Open Card", true, body, true)) {
        try {
            request_open(slot, nullptr);
        } catch (const std::runtime_error& error) {
            state().status = error.what();
        }
    }
    ImGui::SameLine();
    // The limit of 1e9 means the natural width. The three leading spaces in the label leave room
    // for the drawn icon.
    if (ImGui::GetContentRegionAvail().x < button_width("   Refresh", 1e9f))
        ImGui::NewLine();
    const bool refresh = ImGui::Button("   Refresh");
    // Must follow the button, as it reads the rectangle of the last item. The icon adds no item,
    // so the hover test below still refers to the button.
    refresh_icon(ImGui::GetItemRectMin());
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Read the card again. No backup is created.");
    if (refresh) {
        // A refresh is an open of the same path. A dirty draft leaves it pending, and dialogs()
        // then asks what to do with the changes.
        state().pending = {pending_refresh, slot, c.path, nullptr, false};
        if (!c.dirty)
            resume_pending_action();
    }
    // Writing to the card's own file needs changes and a writable file. Save Card As needs
    // neither, which lets a read-only card be saved elsewhere.
    if (flowing_button("Save Card", c.dirty && c.open && c.structure_ok && c.writable, body, false))
        request_save(slot, false);
    if (flowing_button("Save Card As", c.open && c.structure_ok, body, false)) {
        try {
            request_save(slot, true);
        } catch (const std::runtime_error& error) {
            state().status = error.what();
        }
    }
}

void block_map(const CardState& c) {
    // Fifteen squares have 14 gaps of 3 pixels, 42 in total. A width of 312 gives squares of 18
    // pixels; very narrow or wide panes are held between 2 and 22.
    const float side = std::clamp((ImGui::GetContentRegionAvail().x - 42) / 15, 2.0f, 22.0f);
    for (int block = 0; block < card_blocks; ++block) {
        if (block)
            ImGui::SameLine(0, 3);
        // Taken before Dummy moves the cursor, because the square is painted at this position
        // afterwards.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::PushID(block);
        ImGui::Dummy(ImVec2(side, side));
        ImGui::PopID();
        const ImU32 colour = c.used_blocks[block] ? IM_COL32(60, 160, 130, 255) : ImGui::GetColorU32(ImGuiCol_FrameBg);
        ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + side, at.y + side), colour, 3.0f);
        // Tests the Dummy, which is still the last item since the painted square is not one.
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("Block %d: %s", block + 1, c.used_blocks[block] ? "Used" : "Free / deleted");
    }
}

void saves_table(int slot, CardState& c) {
    // One text line is kept free below the table for the "No saves" hint, unless the pane is so
    // short that the minimum of 90 applies.
    const float height = std::max(90.0f, ImGui::GetContentRegionAvail().y - ImGui::GetTextLineHeightWithSpacing());
    if (!ImGui::BeginTable("saves", 3,
                           ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_ScrollY,
                           ImVec2(0, height)))
        return;
    // Keeps the header row in view while the saves scroll.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Icon", ImGuiTableColumnFlags_WidthFixed, 38);
    ImGui::TableSetupColumn("Save / PS1 file", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Blocks", ImGuiTableColumnFlags_WidthFixed, ImGui::CalcTextSize("Blocks").x);
    ImGui::TableHeadersRow();
    const bool usable = c.open && c.structure_ok;
    for (size_t i = 0; i < c.saves.size(); ++i) {
        const CardSave& save = c.saves[i];
        // Rows share the labels "##save" and "save_actions", so the index is needed to give them
        // distinct ImGui IDs.
        ImGui::PushID(static_cast<int>(i));
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        draw_icon(save);
        ImGui::TableSetColumnIndex(1);
        // Position and width are noted before the Selectable moves the cursor; the two text lines
        // are painted over it later.
        const ImVec2 cell = ImGui::GetCursorScreenPos();
        const float cell_width = ImGui::GetContentRegionAvail().x;
        // At least 36 pixels, so that the 32-pixel icon fits even with a small font.
        const float row = std::max(36.0f, 2 * ImGui::GetTextLineHeightWithSpacing());
        if (ImGui::Selectable("##save", c.selected == static_cast<int32_t>(i), ImGuiSelectableFlags_SpanAllColumns,
                              ImVec2(0, row)))
            c.selected = static_cast<int32_t>(i);
        // Attaches to the Selectable just submitted, so it has to stay directly behind it. Damaged
        // or closed cards offer no drag.
        if (usable && ImGui::BeginDragDropSource()) {
            // ImGui copies these bytes, so a local variable is enough. The revision identifies the
            // draft that this row was drawn from.
            const SavePayload payload{slot, {}, i, c.revision};
            ImGui::SetDragDropPayload(save_payload_type, &payload, sizeof payload);
            ImGui::TextWrapped("%s", save.title.c_str());
            ImGui::Text("Copy %zu block(s)", static_cast<size_t>(save.block_count));
            ImGui::EndDragDropSource();
        }
        if (ImGui::BeginPopupContextItem("save_actions")) {
            // The menu's actions work on the slot's selection, so the row under the menu has to
            // become selected first.
            c.selected = static_cast<int32_t>(i);
            if (ImGui::MenuItem(copy_label(slot), nullptr, false, usable))
                copy_selected(slot);
            if (ImGui::MenuItem("Export", nullptr, false, usable)) {
                try {
                    request_export(slot);
                } catch (const std::runtime_error& error) {
                    state().status = error.what();
                }
            }
            // This merely records a confirmation and leaves the list alone, so the save reference
            // stays valid for the rest of the row.
            if (ImGui::MenuItem("Delete from draft", nullptr, false, usable))
                request_delete(slot);
            // Not tied to usable: details can be opened for a card with a damaged structure too.
            if (ImGui::MenuItem("Details")) {
                state().details_open = true;
                state().details_card = slot;
            }
            ImGui::EndPopup();
        }
        const std::string title = shorten_text_to_width(save.title, cell_width);
        const std::string file = shorten_text_to_width(save.file_name, cell_width);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        // The true argument intersects with the current clip area, so a half-scrolled row does not
        // paint over the header or outside the table.
        draw->PushClipRect(cell, ImVec2(cell.x + cell_width, cell.y + row), true);
        draw->AddText(cell, ImGui::GetColorU32(ImGuiCol_Text), title.c_str());
        draw->AddText(ImVec2(cell.x, cell.y + ImGui::GetTextLineHeightWithSpacing()),
                      ImGui::GetColorU32(ImGuiCol_TextDisabled), file.c_str());
        draw->PopClipRect();
        ImGui::TableSetColumnIndex(2);
        ImGui::Text("%d", static_cast<int>(save.block_count));
        ImGui::PopID();
    }
    ImGui::EndTable();
}

}  // namespace

int footer_line_count(int slot, float width) {
    // Must list the same buttons in the same order as draw_card_pane, or the reserved footer
    // height will not match what is drawn.
    const char* labels[] = {"Export", "Import", copy_label(slot), "Delete", "Details"};
    const ImGuiStyle& style = ImGui::GetStyle();
    int lines = 1;
    float used = 0;
    for (const char* label : labels) {
        const float button = ImGui::CalcTextSize(label).x + 2 * style.FramePadding.x;
        // Repeats the wrapping of flowing_button in numbers. With width 300, spacing 8 and buttons
        // of 60, 60, 110, 60 and 60, the first three use 246, the fourth would reach 314 and
        // starts line two, so the result is 2.
        if (used > 0 && used + style.ItemSpacing.x + button > width) {
            ++lines;
            used = button;
        } else {
            used += (used > 0 ? style.ItemSpacing.x : 0) + button;
        }
    }
    return lines;
}

void draw_card_pane(int slot, ImVec2 size) {
    CardState& c = card(slot);
    ImGui::PushID(slot);
    ImGui::BeginChild("card_pane", size, ImGuiChildFlags_Border, ImGuiWindowFlags_NoScrollbar);
    const float width = ImGui::GetContentRegionAvail().x;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float footer = footer_line_count(slot, width) * ImGui::GetFrameHeightWithSpacing() + 2 * style.WindowPadding.y;
    // The body takes what the footer leaves. The minimum of 1 matters because BeginChild reads
    // zero and negative heights as relative to the remaining space.
    ImGui::BeginChild("card_body", ImVec2(0, std::max(1.0f, ImGui::GetContentRegionAvail().y - footer)));
    header(slot, c);
    // An error hides the card's contents, while the header above stays usable so that another card
    // can be opened.
    if (!c.error.empty()) {
        ImGui::TextWrapped("Unavailable: %s", c.error.c_str());
    } else if (c.open) {
        ImGui::TextColored(c.valid ? ImVec4(0.35f, 0.85f, 0.55f, 1) : ImVec4(1.0f, 0.4f, 0.35f, 1),
                           "%s | %d / 15 blocks free", c.valid ? "Valid card" : "Damaged card", c.free_blocks);
        if (c.read_only)
            ImGui::TextDisabled("Disk file is read-only: use Save Card As.");
        for (const std::string& message : c.messages)
            ImGui::TextWrapped("%s", message.c_str());
        block_map(c);
        saves_table(slot, c);
        if (c.saves.empty() && c.valid)
            ImGui::TextDisabled("No saves. Drop a save from the other card here.");
    }
    ImGui::EndChild();
    // The finished child window is the last item here, which makes the whole card body the drop
    // area. Moving this away from EndChild would change the target.
    if (c.open && c.structure_ok && ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(save_payload_type);
            payload && payload->DataSize == static_cast<int>(sizeof(SavePayload))) {
            // ImGui hands over untyped bytes. Their size is checked above, then they are copied
            // into a proper object before its fields are read.
            SavePayload dropped;
            std::memcpy(&dropped, payload->Data, sizeof dropped);
            send_dropped_copy(dropped, slot);
        }
        ImGui::EndDragDropTarget();
    }
    const bool usable = c.open && c.structure_ok;
    // Read after the table was drawn, so a row clicked in this frame already enables the buttons
    // below.
    const bool selected = has_selection(slot);
    // Both requests throw while another file selection is pending. Catching here lets the EndChild
    // and PopID calls at the end still run.
    try {
        if (flowing_button("Export", selected && usable, width, true))
            request_export(slot);
        if (flowing_button("Import", usable, width, false))
            request_import(slot);
    } catch (const std::runtime_error& error) {
        state().status = error.what();
    }
    if (flowing_button(copy_label(slot), selected && usable, width, false))
        copy_selected(slot);
    if (flowing_button("Delete", selected && usable, width, false))
        request_delete(slot);
    if (flowing_button("Details", selected, width, false)) {
        state().details_open = true;
        state().details_card = slot;
    }
    ImGui::EndChild();
    ImGui::PopID();
}

// Each dialog pairs a request with a flag saying that its popup was opened. A new request opens
// the popup once; when the request is gone, the popup closes itself and clears the flag. Both
// parts are needed because ImGui popups must be opened and closed from within the frame's drawing
// code.
void dialogs() {
    CardManagerState& manager = state();
    const ImVec2 display = ImGui::GetIO().DisplaySize;

    CardSaveConfirmation& save = manager.save_confirmation;
    if (save.requested && !save.popup_open) {
        ImGui::OpenPopup("Save Card confirmation");
        save.popup_open = true;
        ImGui::SetNextWindowSize(ImVec2(std::min(display.x - 32, 600.0f), 0));
    }
    // The flag keeps this branch running for one more frame after the request is cleared, so that
    // the popup can be closed from inside.
    if ((save.requested || save.popup_open) &&
        ImGui::BeginPopupModal("Save Card confirmation", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        if (!save.requested) {
            save.popup_open = false;
            ImGui::CloseCurrentPopup();
        } else {
            ImGui::Text("Save Memory Card %d?", save.card + 1);
            ImGui::TextWrapped("%s", save.target.empty() ? card(save.card).path.c_str() : save.target.c_str());
            ImGui::TextWrapped("Write this complete card draft after validation and verified backups? Existing Save "
                               "As targets are never overwritten.");
            // Clears just the request; the next frame takes the branch above and closes the popup.
            // Save ends the same way, through confirm_save.
            if (ImGui::Button("Cancel"))
                save.requested = false;
            ImGui::SameLine();
            if (ImGui::Button("Save"))
                confirm_save();
        }
        ImGui::EndPopup();
    }

    CardDeleteConfirmation& erase = manager.delete_confirmation;
    if (erase.requested && !erase.popup_open) {
        ImGui::OpenPopup("Delete save from draft");
        erase.popup_open = true;
    }
    if ((erase.requested || erase.popup_open) &&
        ImGui::BeginPopupModal("Delete save from draft", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        if (!erase.requested) {
            erase.popup_open = false;
            ImGui::CloseCurrentPopup();
        } else {
            ImGui::Text("Delete from Memory Card %d draft?", erase.card + 1);
            ImGui::TextWrapped("%s\n%s", erase.title.c_str(), erase.file_name.c_str());
            ImGui::TextWrapped("The disk file stays unchanged until Save Card.");
            if (ImGui::Button("Cancel"))
                erase.requested = false;
            ImGui::SameLine();
            if (ImGui::Button("Delete")) {
                confirm_delete();
                // confirm_delete has already cleared the request, so closing at once leaves both
                // flags false and ready for the next deletion.
                erase.popup_open = false;
                ImGui::CloseCurrentPopup();
            }
        }
        ImGui::EndPopup();
    }

    CardPendingAction& pending = manager.pending;
    // Actions are stored with question_open false, which makes the question appear the next time
    // this runs with the action still pending. One that finished at once has kind pending_none and
    // shows nothing.
    if (pending.kind != pending_none && !pending.question_open) {
        ImGui::OpenPopup("Unsaved card changes");
        pending.question_open = true;
        ImGui::SetNextWindowSize(ImVec2(std::min(display.x - 32, 650.0f), 0));
    }
    if ((pending.kind != pending_none || pending.question_open) &&
        ImGui::BeginPopupModal("Unsaved card changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        // Reached after the action was settled elsewhere, for example by a save-as whose file was
        // chosen later.
        if (pending.kind == pending_none) {
            pending.question_open = false;
            ImGui::CloseCurrentPopup();
        } else {
            // Read again each frame: on close or quit, resume_pending_action may move the action
            // to the other dirty card, and the open question then continues with that one.
            const int slot = pending.card;
            ImGui::Text("Memory Card %d has unsaved changes.", slot + 1);
            ImGui::TextWrapped("%s", card(slot).path.c_str());
            ImGui::TextWrapped("Save the draft before closing or opening another card?");
            if (ImGui::Button("Keep Editing")) {
                keep_editing();
                pending.question_open = false;
                ImGui::CloseCurrentPopup();
            }
            ImGui::SameLine();
            if (ImGui::Button("Discard Changes"))
                discard_and_continue();
            ImGui::SameLine();
            // A card that cannot be written to its own file leaves discarding, saving elsewhere or
            // editing on as the choices.
            ImGui::BeginDisabled(!can_save_and_continue(slot));
            if (ImGui::Button("Save and Continue"))
                save_and_continue();
            ImGui::EndDisabled();
            ImGui::SameLine();
            // The question stays up while the file is being chosen, because the action remains
            // pending until the save succeeds and the action completes.
            if (ImGui::Button("Save As and Continue"))
                save_as_and_continue();
        }
        ImGui::EndPopup();
    }
}

}  // namespace card_manager_ui

// Draws the saves part of a launcher page: the manager button if a version 1 card service is
// present, then either a grid of memory-card columns or one framed save section. The contents of
// both come from page hooks, and a hook that is not set leaves its frame empty.
void draw_save_section(LauncherModel* model, const LauncherTheme& theme) {
    using namespace card_manager_ui;
    if (!model)
        return;
    const CardServiceTable* table = model->card_service;
    if (table && table->version == 1) {
        ImGui::BeginDisabled(model->opened_in_game != 0);
        const bool pressed = ImGui::Button("Open Memory Card Manager");
        ImGui::EndDisabled();
        // Disabled items normally report no hover; the flag is needed for the tooltip to explain
        // why the button is greyed out.
        if (model->opened_in_game && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("Close the game before editing memory cards.");
        if (pressed && !model->opened_in_game) {
            const char* paths[2] = {model->settings.memcard_path[0], model->settings.memcard_path[1]};
            open_manager(table, paths);
        }
        ImGui::Spacing();
    }
    const LauncherPageHooks& hooks = launcher_page_hooks();
    if (model->profile && model->profile->save_word == 2) {
        const float m = theme.space[1];
        int slots = model->profile->save_slot_count;
        // Counts other than 1 and 2 are passed on as 2, and the clamp call has the last word.
        slots = launcher_model_clamp_card_slots(model, slots == 1 || slots == 2 ? slots : 2);
        // The quick-mods panel takes one extra column after the card slots, at index slots.
        const int columns = slots + (model->quick_mods_offered ? 1 : 0);
        const float available = ImGui::GetContentRegionAvail().x;
        float column_width = 300;
        // Solves n columns of 300 with gaps of m between them. With m 10 and 950 available, 960 /
        // 310 gives 3 columns.
        const int fit = std::max(1, static_cast<int>((m + available) / (m + 300)));
        // When a single column results, it may shrink below 300 to fit a narrow page.
        if (std::min(fit, std::max(1, columns)) == 1)
            column_width = std::min(available, 300.0f);
        // Must come before the clamp below, whose upper bound may not be less than its lower bound
        // of 1.
        if (columns <= 0)
            return;
        // At least 1, which also keeps the remainder in the loop from dividing by zero.
        const int per_row = std::clamp(static_cast<int>((m + available) / (m + column_width)), 1, columns);
        for (int i = 0; i < columns; ++i) {
            char outer[16], inner[16];
            std::snprintf(outer, sizeof outer, "mcc%d", i);
            std::snprintf(inner, sizeof inner, "mcp%d", i);
            const bool quick = i == slots;
            ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
            // The outer child fixes the column's width and has no border. Card columns grow with
            // their contents, while the quick-mods column has a set height of 250 that the inner
            // frame fills.
            ImGui::BeginChild(outer, ImVec2(column_width, quick ? 250.0f : 0.0f),
                              quick ? ImGuiChildFlags_None : ImGuiChildFlags_AutoResizeY);
            ImGui::BeginChild(inner, ImVec2(0, 0),
                              ImGuiChildFlags_Border | (quick ? ImGuiChildFlags_None : ImGuiChildFlags_AutoResizeY));
            if (quick) {
                if (hooks.draw_quick_mods)
                    hooks.draw_quick_mods(model);
            } else if (hooks.draw_memcard_slot) {
                hooks.draw_memcard_slot(model, theme, i);
            }
            // EndChild is required whatever BeginChild returned, so both calls stand outside any
            // condition.
            ImGui::EndChild();
            ImGui::EndChild();
            ImGui::PopStyleColor();
            if (i + 1 < columns) {
                // After a full row the cursor stays on the new line and a gap of height m is
                // added. With two per row, that happens after columns 1 and 3 if more follow;
                // otherwise the next column goes beside this one.
                if ((i + 1) % per_row == 0)
                    ImGui::Dummy(ImVec2(0, m));
                else
                    ImGui::SameLine(0, m);
            }
        }
        return;
    }
    ImGui::BeginChild("save", ImVec2(0, 0), ImGuiChildFlags_Border | ImGuiChildFlags_AutoResizeY);
    page_section_title(theme, launcher_text("SAVES"));
    if (hooks.draw_save_row)
        hooks.draw_save_row(model, theme);
    ImGui::EndChild();
}
