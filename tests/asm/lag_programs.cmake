# The lagging PPU's probe program (tests/unit/ppu_lag_test.cpp).
icebrand_add_nes(lag_probe
    ${CMAKE_CURRENT_SOURCE_DIR}/lag_probe.s
    ${CMAKE_CURRENT_SOURCE_DIR}/state_nrom.cfg
    ${CMAKE_CURRENT_BINARY_DIR}/lag_probe.nes)
add_dependencies(unit_tests lag_probe)

# Status reads answered while the PPU lags (tests/unit/ppu_lag_test.cpp).
icebrand_add_nes(status_probe
    ${CMAKE_CURRENT_SOURCE_DIR}/status_probe.s
    ${CMAKE_CURRENT_SOURCE_DIR}/state_nrom.cfg
    ${CMAKE_CURRENT_BINARY_DIR}/status_probe.nes)
add_dependencies(unit_tests status_probe)

# Long lags over whole frames of RAM work (tests/unit/ppu_lag_test.cpp).
icebrand_add_nes(lag_runs
    ${CMAKE_CURRENT_SOURCE_DIR}/lag_runs.s
    ${CMAKE_CURRENT_SOURCE_DIR}/state_nrom.cfg
    ${CMAKE_CURRENT_BINARY_DIR}/lag_runs.nes)
add_dependencies(unit_tests lag_runs)

# Poll loops repeated without the interpreter (tests/unit/poll_loop_test.cpp).
icebrand_add_nes(poll_loops
    ${CMAKE_CURRENT_SOURCE_DIR}/poll_loops.s
    ${CMAKE_CURRENT_SOURCE_DIR}/state_nrom.cfg
    ${CMAKE_CURRENT_BINARY_DIR}/poll_loops.nes)
add_dependencies(unit_tests poll_loops)
