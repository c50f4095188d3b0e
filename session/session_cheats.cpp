// Cheats and pokes as the QA server asks for them.
#include <cstdio>

#include "runtime/cheats.h"
#include "runtime/mod_api.h"
#include "session/session.h"

SessionResult session_cheat(const char* text) {
    SessionResult result = {false, ""};
    CheatCommand command;
    if (!cheat_parse(text, command, result.message, sizeof result.message)) return result;
    cheat_apply_now(command);
    result.ok = true;
    return result;
}

// Only RAM and PRG-RAM take a poke; on ROM it changes nothing. A byte that
// already holds the value is written back once to learn which it is.
SessionResult session_poke(uint16_t address, uint8_t value) {
    SessionResult result = {false, ""};
    uint8_t before = 0, after = 0;
    if (cyc_peek_checked(address, before)) {
        if (before == value) {
            result.ok = cyc_poke_ram(address, value);
        } else {
            const CheatCommand poke = {cheat_poke, address, address, value, 0, cheat_op_eq, 0, 0};
            cheat_apply_now(poke);
            result.ok = cyc_peek_checked(address, after) && after == value;
        }
    }
    if (!result.ok)
        std::snprintf(result.message, sizeof result.message, "$%04X is not RAM or PRG-RAM here: nothing was written",
                      unsigned(address));
    return result;
}

SessionHolds session_cheat_holds() {
    SessionHolds holds = {unsigned(cheat_hold_count()), ""};
    cheat_format_holds(holds.list, sizeof holds.list);
    return holds;
}
