# The audio pitch test's program (tests/unit/audio_pulse_pitch_test.cpp).
icebrand_add_nes(apu_pulse_tone
    ${CMAKE_CURRENT_SOURCE_DIR}/apu_pulse_tone.s
    ${CMAKE_CURRENT_SOURCE_DIR}/apu_nrom.cfg
    ${CMAKE_CURRENT_BINARY_DIR}/apu_pulse_tone.nes)
add_dependencies(unit_tests apu_pulse_tone)
