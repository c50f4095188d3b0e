; Keeps the CPU on RAM work for whole frames, for the tests of the lagging
; PPU (tests/unit/ppu_lag_test.cpp): the lag then runs from one register
; access to the next across line ends, the visible lines' render and
; line-end dots, the lines after the picture, the pre-render line and the
; frame end with its odd-frame skipped dot, while every few cycles a RAM
; access counts by the PPU's class. Each frame the NMI picks what is shown
; (background, sprites, both, the left column clipped or not, nothing)
; and the main loop changes it again after a number of iterations that
; grows with the frame count, so the change lands on many lines and dots.
; The work's results are in RAM, which the memory hash covers.

frame     = $00
countdown = $01
mode      = $02
work      = $10
oam       = $0200

.include "program_start.inc"

nrom_program_header 0

.segment "CODE"
reset:
    reset_cpu
    frame_irq_off       ; the IRQ line stays settled
    ppu_off
    wait_two_vblanks

    solid_tile_1
    name_table_0_of_tile_1
    palettes_in_order
    hide_sprites oam    ; all but sprite 0 on the background and a row
                        ; of nine on line 140
    lda #30
    sta oam+0
    lda #1
    sta oam+1
    sta oam+3
    ldx #4
@row:
    lda #140
    sta oam,x
    lda #1
    sta oam+1,x
    txa
    sta oam+3,x
    inx
    inx
    inx
    inx
    cpx #40
    bne @row

    lda #$00            ; OAM once: every DMA write would pay the lag
    sta $2003
    lda #>oam
    sta $4014

    lda #$80            ; NMI on; the NMI turns rendering on
    sta $2000

main:
    ldx countdown       ; RAM work until the countdown runs out
@work:
    inc work
    lda work
    adc work+1
    sta work+1
    eor work+2
    sta work+2
    ldy #3
@inner:
    inc work+5
    dey
    bne @inner
    dex
    bne @work
    ldy mode            ; then show what the next mask says
    lda masks+1,y
    sta $2001
@more:                  ; and work on until the next NMI
    inc work+3
    lda work+3
    adc work+4
    sta work+4
    jmp @more

nmi:
    inc frame
    lda #$00
    sta $2005
    sta $2005
    lda frame           ; mode = (frame + frame / 8) mod 8: each mask
    lsr a               ; comes on odd and on even frames
    lsr a
    lsr a
    clc
    adc frame
    and #7
    sta mode
    tay
    lda masks,y
    sta $2001
    lda frame           ; countdown = frame * 29 + 1, over the low byte
    asl a
    asl a
    asl a
    asl a
    asl a
    sec
    sbc frame
    sec
    sbc frame
    sec
    sbc frame
    ora #1
    sta countdown
    ldx #$FF            ; the work starts over with every frame
    txs
    jmp main
irq:
    rti

masks:                  ; $2001 by mode: both, background only, sprites
    .byte $1E, $0A, $14, $00, $18, $1E, $08, $1C, $1E  ; only, off, left clip

.segment "VECTORS"
    .word nmi, reset, irq
