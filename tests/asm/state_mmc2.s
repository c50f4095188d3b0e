; An MMC2 program for the save-state resume tests
; (tests/state_roms/state_rom_resume_test.cpp). The name table and the
; sprites are full of tiles $FD and $FE, so both CHR latches flip many times
; in every frame; the main loop keeps switching the $8000 bank and calling
; into it; the NMI moves the sprites, scrolls, swaps which pattern table the
; background and the sprites use, and rewrites CHR banks and mirroring.

counter = $00
frame   = $01
bank    = $02
results = $0300
oam     = $0200

PRG_BANK   = $A000
CHR0_FD    = $B000
CHR0_FE    = $C000
CHR1_FD    = $D000
CHR1_FE    = $E000
MIRRORING  = $F000

.include "program_start.inc"
.include "mmc2_picture.inc"

mmc2_header

; Each switchable bank answers with its own mix of the counter.
.macro bank_routine segment_name, number
.segment segment_name
    lda #number * $11
    eor counter
    adc #number
    rts
.endmacro
bank_routine "BANK0", 0
bank_routine "BANK1", 1
bank_routine "BANK2", 2
bank_routine "BANK3", 3
bank_routine "BANK4", 4

; Eight 4 KB CHR banks, each with its own byte pattern, so every latch and
; bank choice shows in the rendered picture.
.segment "CHARS"
.repeat 8, chr_bank
    .repeat 4096, offset
        .byte <(offset * (chr_bank * 2 + 3) + chr_bank * 17)
    .endrepeat
.endrepeat

.segment "CODE"
reset:
    reset_cpu
    wait_two_vblanks

    lda #0
    sta PRG_BANK
    sta CHR0_FD
    sta MIRRORING
    lda #1
    sta CHR0_FE
    lda #2
    sta CHR1_FD
    lda #3
    sta CHR1_FE

    fd_fe_picture $11, 16

    lda #$88
    sta $2000           ; NMI on
    lda #$1E
    sta $2001           ; background and sprites on

main:
    inc counter
    lda frame
    and #$01
    sta bank
    lda counter
    and #$03
    clc
    adc bank
    sta PRG_BANK        ; banks 0-4 in turn
    jsr $8000
    ldx counter
    sta results,x
    jmp main

nmi:
    nmi_entry_with_oam_dma frame, oam

    lda frame           ; even frames: background $0000, sprites $1000;
    and #$01            ; odd frames the other way round
    beq @even
    lda #$90
    bne @ctrl
@even:
    lda #$88
@ctrl:
    sta $2000

    lda frame
    and #$07
    sta CHR1_FD
    lda frame
    lsr a
    lsr a
    and #$07
    sta CHR0_FE
    lda frame
    lsr a
    lsr a
    lsr a
    lsr a
    sta MIRRORING

    scroll_by_frame frame

    drift_sprites_right oam, 0

    pla
    tax
    pla
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
