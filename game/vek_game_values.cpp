/*
 * Keeps two successive reads of the game's RAM values and decides from them whether the rink is
 * showing.
 */
#include "game/vek_game_values.h"

#include "game/vek_machine.h"

GameValuePair vek_values;

void vek_read_game_values() {
    // Must come before the read, or current would lose its one-frame delay.
    vek_values.current = vek_values.next;
    GameValues& v = vek_values.next;
    v.valid = vek_machine() && vek_machine()->cpu_ram && vek_machine()->cpu_ram();
    v.state = vek_ram_byte(0x18);
    v.mode = vek_ram_byte(0x30);
    // Low byte first: 0x2C and 0x01 give 300.
    v.camera_x = vek_ram_byte(0x40) | vek_ram_byte(0x41) << 8;
    v.camera_y = vek_ram_byte(0x42);
}

void vek_game_values_reset() { vek_values = {}; }

bool vek_values_show_rink(const GameValues& v) {
    return v.valid && v.state == 5 && v.mode >= 2 && v.mode <= 14 && v.camera_x <= 768;
}
