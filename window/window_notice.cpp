/*
 * Picks the title and body for one moment: the disk drive's status while a disk program runs and
 * the drive has one to report, otherwise the stored notice. The caller's buffers are filled on
 * both paths.
 */
#include "window/window_notice.h"

#include <cstdio>

#include "runtime/disk_control.h"
#include "settings/bindings.h"
#include "window/window_state.h"

bool window_notice_text(uint64_t now_ms, char* title, size_t title_size, char* body, size_t body_size) {
    const WindowState& ws = window_state;
    DiskDriveStatus status = {};
    if (ws.disk_program && disk_drive_status(now_ms, status)) {
        // The panel names the disk button as the player has bound it.
        char binding[64];
        config_binding_text(ws.settings.bindings.shortcut[shortcut_disk], binding, sizeof binding);
        disk_status_text(status, binding, title, unsigned(title_size), body, unsigned(body_size));
        return true;
    }
    const WindowNotice& notice = ws.notice;
    // A deadline of 0 means no notice; at exactly the deadline the text is already gone.
    const bool up = notice.deadline_ms && now_ms < notice.deadline_ms;
    std::snprintf(title, title_size, "%s", up ? notice.title : "");
    std::snprintf(body, body_size, "%s", up ? notice.body : "");
    return up;
}
