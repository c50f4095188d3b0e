# Programs of the unit tests on the PPU's timing, one NROM image each:
# lag_probe, status_probe and lag_runs for the lagging PPU (probe, status
# reads answered while it lags, long lags over whole frames of RAM work),
# sprite0_polls for sprite-0 hits that come late in the sprite or never,
# ram_status_polls for a vertical-blank poll run from RAM,
# poll_loops for the poll loops repeated without the interpreter
# (poll_loop_test.cpp), sprite_overflow_switch for the overflow flag around
# a mid-frame switch-off, oam_dma_lag for OAM DMA while the PPU lags and
# ppudata_blank for $2007 accesses with rendering off (ppu_lag_test.cpp).
foreach(program lag_probe status_probe sprite0_polls ram_status_polls lag_runs poll_loops sprite_overflow_switch oam_dma_lag
                ppudata_blank)
    icebrand_add_nes(${program}
        ${CMAKE_CURRENT_SOURCE_DIR}/${program}.s
        ${CMAKE_CURRENT_SOURCE_DIR}/state_nrom.cfg
        ${CMAKE_CURRENT_BINARY_DIR}/${program}.nes)
    add_dependencies(unit_tests ${program})
endforeach()

# The same poll loops on the FME-7, whose counter and sound the CPU clocks.
icebrand_add_nes(poll_loops_fme7
    ${CMAKE_CURRENT_SOURCE_DIR}/poll_loops.s
    ${CMAKE_CURRENT_SOURCE_DIR}/state_nrom.cfg
    ${CMAKE_CURRENT_BINARY_DIR}/poll_loops_fme7.nes
    -D FME7)
add_dependencies(unit_tests poll_loops_fme7)

# MMC2 latch flips while the PPU lags (ppu_lag_test.cpp).
icebrand_add_nes(lag_mmc2
    ${CMAKE_CURRENT_SOURCE_DIR}/lag_mmc2.s
    ${CMAKE_CURRENT_SOURCE_DIR}/state_mmc2.cfg
    ${CMAKE_CURRENT_BINARY_DIR}/lag_mmc2.nes)
add_dependencies(unit_tests lag_mmc2)

# An MMC1 (SNROM) whose PRG-RAM follows the PPU's A12 while the PPU lags
# (ppu_lag_test.cpp) and catches up (ppu_catch_up_test.cpp).
icebrand_add_nes(lag_mmc1
    ${CMAKE_CURRENT_SOURCE_DIR}/lag_mmc1.s
    ${CMAKE_CURRENT_SOURCE_DIR}/state_nrom.cfg
    ${CMAKE_CURRENT_BINARY_DIR}/lag_mmc1.nes)
add_dependencies(unit_tests lag_mmc1)

# The disk drive while the PPU lags, programs in place of the BIOS
# (ppu_lag_test.cpp): lag_disk streams a side, lag_disk_quiet runs from the
# adapter's RAM while the drive and the sound unit count, lag_disk_poll polls
# the drive from it.
foreach(program lag_disk lag_disk_quiet lag_disk_poll)
    icebrand_add_nes(${program}
        ${CMAKE_CURRENT_SOURCE_DIR}/${program}.s
        ${CMAKE_CURRENT_SOURCE_DIR}/lag_disk.cfg
        ${CMAKE_CURRENT_BINARY_DIR}/${program}.bin)
    add_dependencies(unit_tests ${program})
endforeach()

# The MMC3's first IRQ of a frame, per pattern-table choice
# (mmc3_first_irq_test.cpp), and its IRQs while the PPU lags
# (ppu_lag_test.cpp).
foreach(program mmc3_first_irq mmc3_irq_lag)
    icebrand_add_nes(${program}
        ${CMAKE_CURRENT_SOURCE_DIR}/${program}.s
        ${CMAKE_CURRENT_SOURCE_DIR}/mmc3_nrom.cfg
        ${CMAKE_CURRENT_BINARY_DIR}/${program}.nes)
    add_dependencies(unit_tests ${program})
endforeach()
