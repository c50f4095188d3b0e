# The save-state resume table's MMC5 row (tests/state_roms).
icebrand_add_nes(state_mmc5
    ${CMAKE_CURRENT_SOURCE_DIR}/state_mmc5.s
    ${CMAKE_CURRENT_SOURCE_DIR}/mmc5.cfg
    ${CMAKE_CURRENT_BINARY_DIR}/state_mmc5.nes)

# The MMC5 while the PPU lags (ppu_lag_test.cpp).
icebrand_add_nes(mmc5_lag
    ${CMAKE_CURRENT_SOURCE_DIR}/mmc5_lag.s
    ${CMAKE_CURRENT_SOURCE_DIR}/mmc5.cfg
    ${CMAKE_CURRENT_BINARY_DIR}/mmc5_lag.nes)
add_dependencies(unit_tests mmc5_lag)

# The MMC5's CPU-cycle steps owed through the lag's quiet stretch (ppu_lag_test.cpp).
icebrand_add_nes(mmc5_quiet
    ${CMAKE_CURRENT_SOURCE_DIR}/mmc5_quiet.s
    ${CMAKE_CURRENT_SOURCE_DIR}/mmc5.cfg
    ${CMAKE_CURRENT_BINARY_DIR}/mmc5_quiet.nes)
add_dependencies(unit_tests mmc5_quiet)
