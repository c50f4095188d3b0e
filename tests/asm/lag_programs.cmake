# The lagging PPU's probe program (tests/unit/ppu_lag_test.cpp).
icebrand_add_nes(lag_probe
    ${CMAKE_CURRENT_SOURCE_DIR}/lag_probe.s
    ${CMAKE_CURRENT_SOURCE_DIR}/state_nrom.cfg
    ${CMAKE_CURRENT_BINARY_DIR}/lag_probe.nes)
add_dependencies(unit_tests lag_probe)
