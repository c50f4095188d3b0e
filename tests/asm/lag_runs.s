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

.segment "HEADER"
    .byte "NES", $1A
    .byte 2             ; 32 KB PRG ROM
    .byte 0             ; CHR RAM
    .byte $00, $00      ; mapper 0, horizontal mirroring
    .byte 0
    .res 7, 0

.segment "CODE"
reset:
    sei
    cld
    ldx #$FF
    txs
    lda #$40            ; no frame IRQ: the IRQ line stays settled
    sta $4017
    lda #$00
    sta $2000
    sta $2001
    bit $2002
@vblank1:
    bit $2002
    bpl @vblank1
@vblank2:
    bit $2002
    bpl @vblank2

    lda #$00            ; tile 1: colour 1 everywhere
    sta $2006
    lda #$10
    sta $2006
    ldx #8
    lda #$FF
@plane0:
    sta $2007
    dex
    bne @plane0
    ldx #8
    lda #$00
@plane1:
    sta $2007
    dex
    bne @plane1

    lda #$20            ; name table 0 and its attributes: all tile 1
    sta $2006
    lda #$00
    sta $2006
    ldy #4
    ldx #0
    lda #1
@nametable:
    sta $2007
    inx
    bne @nametable
    dey
    bne @nametable

    lda #$3F            ; palettes
    sta $2006
    lda #$00
    sta $2006
    ldx #0
@palette:
    txa
    sta $2007
    inx
    cpx #32
    bne @palette

    ldx #0              ; OAM: all hidden but sprite 0 on the background
    lda #$FF            ; and a row of nine on line 140
@hide:
    sta oam,x
    inx
    bne @hide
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
