# The save-state resume table's MMC2 row (tests/state_roms).
icebrand_add_nes(state_mmc2
    ${CMAKE_CURRENT_SOURCE_DIR}/state_mmc2.s
    ${CMAKE_CURRENT_SOURCE_DIR}/state_mmc2.cfg
    ${CMAKE_CURRENT_BINARY_DIR}/state_mmc2.nes)
