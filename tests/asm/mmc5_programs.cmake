# The save-state resume table's MMC5 row (tests/state_roms).
icebrand_add_nes(state_mmc5
    ${CMAKE_CURRENT_SOURCE_DIR}/state_mmc5.s
    ${CMAKE_CURRENT_SOURCE_DIR}/mmc5.cfg
    ${CMAKE_CURRENT_BINARY_DIR}/state_mmc5.nes)
