# The isolated-call tests' routines (tests/unit/mod_calls_test.cpp).
icebrand_add_nes(state_routines
    ${CMAKE_CURRENT_SOURCE_DIR}/state_routines.s
    ${CMAKE_CURRENT_SOURCE_DIR}/state_routines.cfg
    ${CMAKE_CURRENT_BINARY_DIR}/state_routines.nes)
add_dependencies(unit_tests state_routines)

# The save-state tests' running program (tests/unit/state_*_test.cpp).
icebrand_add_nes(state_frames
    ${CMAKE_CURRENT_SOURCE_DIR}/state_frames.s
    ${CMAKE_CURRENT_SOURCE_DIR}/state_nrom.cfg
    ${CMAKE_CURRENT_BINARY_DIR}/state_frames.nes)
add_dependencies(unit_tests state_frames)
