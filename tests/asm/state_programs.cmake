# The isolated-call tests' routines (tests/unit/mod_calls_test.cpp).
icebrand_add_nes(state_routines
    ${CMAKE_CURRENT_SOURCE_DIR}/state_routines.s
    ${CMAKE_CURRENT_SOURCE_DIR}/state_routines.cfg
    ${CMAKE_CURRENT_BINARY_DIR}/state_routines.nes)
add_dependencies(unit_tests state_routines)
