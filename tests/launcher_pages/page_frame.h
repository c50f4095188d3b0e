// Window-less Dear ImGui frames for the page tests: a context with the
// default font, one full-screen window "page" per frame, the text the
// frame rendered (through ImGui's log capture), and clicks by item id.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <initializer_list>
#include <string>

// One step of an id path: a string id or an index pushed with PushID(int).
struct IdPart {
    const char* text = nullptr;
    int number = 0;
    IdPart(const char* t) : text(t) {}
    IdPart(int n) : number(n) {}
};

class PageFrame {
public:
    explicit PageFrame(float width = 1280, float height = 800);
    ~PageFrame();
    PageFrame(const PageFrame&) = delete;
    PageFrame& operator=(const PageFrame&) = delete;

    // Draws one frame; returns the text it rendered up to the end of the
    // first popup or tooltip (and that one's text), or all of it without.
    std::string run(const std::function<void()>& draw);
    // The id of an item: the child windows from "page" inward, then the id
    // path inside the innermost one.
    ImGuiID item(std::initializer_list<const char*> windows, std::initializer_list<IdPart> ids) const;
    // The id of an item in a top-level window by name (a combo's list is
    // "##Combo_00", a popup its own name).
    ImGuiID item_in(const char* window_name, std::initializer_list<IdPart> ids) const;
    // The window of that child path (null when it was not drawn).
    ImGuiWindow* window(std::initializer_list<const char*> windows) const;
    // Presses the item in the next frame, as keyboard activation does.
    void click(ImGuiID id) const;

    // Off: frames are drawn without gathering their text (for timing).
    bool capture_text = true;

private:
    ImGuiContext* context_;
};

// Whether text holds needle.
inline bool shows(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }
