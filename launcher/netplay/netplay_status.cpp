/*
 * Hands out the service table only when the model marks netplay available, and keeps one status
 * line inside the model, where each new text replaces the last.
 */
#include "launcher/netplay/netplay_records.h"

#include <cstdarg>
#include <cstdio>

const NetplayServiceTable* netplay_service(const LauncherModel* model) {
    return model && model->netplay_available ? model->netplay_service : nullptr;
}

void netplay_set_status(LauncherModel* model, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(model->netplay_page.status, sizeof model->netplay_page.status, format, args);
    va_end(args);
}

const char* netplay_status(const LauncherModel* model) { return model->netplay_page.status; }
