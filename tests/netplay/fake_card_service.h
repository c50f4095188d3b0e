// A memory-card service of the tests: two drafts of saves in memory, each
// request logged; open of a path containing "bad" fails, and fail_next makes
// the next request fail with its text.
#pragma once

#include "launcher/netplay/card_manager.h"

#include <string>
#include <vector>

struct FakeCardDraft {
    std::string path;
    std::vector<CardServiceSave> saves;
    std::vector<std::string> titles;  // owns the texts the saves point at
    int open = 0, valid = 1, structure_ok = 1, writable = 1, dirty = 0;
    uint16_t used = 0;
    uint64_t revision = 1;
    std::string warning;
};

struct FakeCardService {
    CardServiceTable table{};
    FakeCardDraft drafts[2];
    CardServiceCard cards[2]{};
    std::vector<CardServiceRequest> requests;
    std::vector<std::string> request_paths;
    std::string fail_next;
    bool create_fails = false;
    bool null_card = false;
    int destroyed = 0;
};

// Installs the fake as the table of the tests' manager.
void fake_card_install(FakeCardService& fake);
// A draft with the given save titles (file names "BESLES-<title>").
void fake_card_fill(FakeCardService& fake, int slot, std::vector<std::string> titles);
