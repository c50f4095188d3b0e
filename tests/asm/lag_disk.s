; A program in place of the disk-system BIOS for the lagging PPU's test
; (tests/unit/ppu_lag_test.cpp): the drive streams the side with a byte IRQ
; every byte, the interval timer raises its own IRQ at an odd period, and
; the main loop does RAM work only, so the PPU lags through most of each
; frame while the drive and both IRQs run at their CPU cycles. The IRQ
; handler reads the drive's registers and folds them into RAM, and the RAM
; work counts between interrupts, so a drive step or an IRQ at another
; cycle changes the RAM. The main loop flips the adapter's mirroring (a
; write that maps the PPU's name tables) mid-frame, and the NMI scrolls, so
; the right part of the picture shows one name-table page or the other.

.include "disk_lag_program.inc"

DRIVE_STAT2 = $4032

; Motor on, read mode, transfer and byte IRQ enabled; bit 3 picks the
; mirroring.
DRIVE_READING = $C5

.include "program_start.inc"

.segment "CODE"
reset:
    reset_cpu
    frame_irq_off
    wait_two_vblanks
    solid_tile_1
    name_table_0_of_tile_1
    palettes_in_order

    timer_irq_every 1237  ; an odd period
    lda #DRIVE_READING
    sta DRIVE_CTRL
    cli

    lda #$80
    sta $2000           ; NMI on
    lda #$0A
    sta $2001           ; background on

main:
    inc work
    bne main
    inc work+1
    lda work+1          ; the mirroring flips every 256 turns, mid-frame
    and #$01
    asl a
    asl a
    asl a
    ora #DRIVE_READING
    sta DRIVE_CTRL
    lda DRIVE_STAT2     ; the drive's state now and then
    eor fold
    sta fold
    jmp main

irq:
    drive_irq_handler

nmi:
    nmi_frame_start
    sta results,x
    lda frame           ; both scrolls by eight pixels a frame
    asl a
    asl a
    asl a
    sta $2005
    sta $2005
    pla
    tax
    pla
    rti

.segment "VECTORS"
    .word nmi, reset, irq
