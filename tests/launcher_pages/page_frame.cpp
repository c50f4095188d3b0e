/*
 * Runs drawing code in an ImGui context without a window or renderer and returns the text it drew.
 * run() wraps one frame around the callback and gathers the logged text through the clipboard
 * hook. item() and item_in() rebuild the ID of a widget from its window and ID stack, and click()
 * queues an activation that the next run() carries out.
 */
#include "page_frame.h"

#include <cstdio>

namespace {

// ImGui ends a log capture when any top-level window (a popup, a tooltip)
// ends, handing what it has to the clipboard: the frame's text is
// gathered from there.
std::string* clipboard_capture = nullptr;

// Appends, because one frame can hand over its text in several parts.
void capture_clipboard(void*, const char* text) {
    if (clipboard_capture) *clipboard_capture += text;
}

const char* no_clipboard(void*) { return ""; }

}  // namespace

PageFrame::PageFrame(float width, float height) : context_(ImGui::CreateContext()) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width, height);
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.SetClipboardTextFn = capture_clipboard;
    io.GetClipboardTextFn = no_clipboard;
    io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // ImGui needs a built font atlas before the first frame; with no renderer to ask for it, this
    // call builds it and the pixels go unused.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
}

PageFrame::~PageFrame() { ImGui::DestroyContext(context_); }

std::string PageFrame::run(const std::function<void()>& draw) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    std::string text;
    clipboard_capture = &text;
    if (capture_text) ImGui::LogToClipboard();
    draw();
    if (capture_text) ImGui::LogFinish();
    ImGui::End();
    ImGui::Render();
    // text is local to this call, so the hook must not keep its address.
    clipboard_capture = nullptr;
    return text;
}

ImGuiWindow* PageFrame::window(std::initializer_list<const char*> windows) const {
    ImGui::SetCurrentContext(context_);
    ImGuiWindow* at = ImGui::FindWindowByName("page");
    for (const char* child : windows) {
        if (!at) return nullptr;
        // Follows ImGui's own naming of child windows: parent name, child name and the ID in eight
        // hex digits, hashed with the parent's ID as seed.
        const ImGuiID id = ImHashStr(child, 0, at->ID);
        char name[512];
        std::snprintf(name, sizeof name, "%s/%s_%08X", at->Name, child, id);
        at = ImGui::FindWindowByName(name);
    }
    return at;
}

namespace {

ImGuiID id_below(const ImGuiWindow* at, std::initializer_list<IdPart> ids) {
    ImGuiID seed = at ? at->ID : 0;
    // Text and numbers are hashed as PushID() does it, each result seeding the next, so the parts
    // must come in the order they were pushed.
    for (const IdPart& part : ids)
        seed = part.text ? ImHashStr(part.text, 0, seed) : ImHashData(&part.number, sizeof part.number, seed);
    return seed;
}

}  // namespace

ImGuiID PageFrame::item(std::initializer_list<const char*> windows, std::initializer_list<IdPart> ids) const {
    return id_below(window(windows), ids);
}

ImGuiID PageFrame::item_in(const char* window_name, std::initializer_list<IdPart> ids) const {
    ImGui::SetCurrentContext(context_);
    return id_below(ImGui::FindWindowByName(window_name), ids);
}

void PageFrame::click(ImGuiID id) const {
    ImGui::SetCurrentContext(context_);
    ImGui::ActivateItemByID(id);
}
