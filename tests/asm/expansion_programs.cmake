# The expansion-sound test's programs (tests/cli/cli_expansion_audio_test.py):
# one source built once per chip.
foreach(chip IN ITEMS vrc6:1 5b:2 n163:3 vrc7:4)
    string(REPLACE ":" ";" parts ${chip})
    list(GET parts 0 name)
    list(GET parts 1 number)
    icebrand_add_nes(expansion_tone_${name}
        ${CMAKE_CURRENT_SOURCE_DIR}/expansion_tone.s
        ${CMAKE_CURRENT_SOURCE_DIR}/expansion_tone.cfg
        ${CMAKE_CURRENT_BINARY_DIR}/expansion_tone_${name}.nes
        -D CHIP=${number})
endforeach()
