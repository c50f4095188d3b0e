// What the launcher model's stand-ins answer (see model_stand_ins.cpp).
#pragma once

#include <set>

struct ModelStandInAnswers {
    int can_play = 1;
    int can_netplay = 1;
    int player_limit_lan = 2;
    int player_limit_online = 4;
    int free_port = 7778;  // 0: no free UDP port
    std::set<int> busy_ports;
};
extern ModelStandInAnswers model_stand_in_answers;

void model_stand_ins_reset();
