# The game module's picture drawn without the sprite limit (tests/game_module).
icebrand_add_nes(sprite_row
    ${CMAKE_CURRENT_SOURCE_DIR}/sprite_row.s
    ${CMAKE_CURRENT_SOURCE_DIR}/apu_nrom.cfg
    ${CMAKE_CURRENT_BINARY_DIR}/sprite_row.nes
    -I ${CMAKE_CURRENT_SOURCE_DIR})
