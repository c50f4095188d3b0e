# Picture-unit timing programs, run by the cartridge runner (tests/roms).
foreach(program odd_frame_skip sprite_overflow)
    icebrand_add_nes(${program}
        ${CMAKE_CURRENT_SOURCE_DIR}/${program}.s
        ${CMAKE_CURRENT_SOURCE_DIR}/apu_nrom.cfg
        ${CMAKE_CURRENT_BINARY_DIR}/${program}.nes
        -I ${CMAKE_CURRENT_SOURCE_DIR})
endforeach()
