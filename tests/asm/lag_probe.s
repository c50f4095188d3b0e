; Watches the picture unit from the CPU at every phase, for the tests of the
; lagging PPU (tests/unit/ppu_lag_test.cpp): sprite 0 hit and the
; vertical-blank flag polled in tight loops, rendering switched off and on
; mid-frame beside a line of nine sprites (overflow), OAM DMA in the NMI,
; and the NMI enable toggled inside the blank. The delays grow with the
; frame count, so over the frames each access lands at many dots; what
; every poll saw is stored in RAM, which the memory hash covers.

frame   = $00
delay   = $01
polls   = $02
nmis    = $03
rindex  = $04
oam     = $0200
results = $0300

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

    ldx #0              ; OAM: all hidden, sprite 0 on the background,
    lda #$FF            ; nine sprites on line 60
@hide:
    sta oam,x
    inx
    bne @hide
    lda #100
    sta oam+0
    lda #1
    sta oam+1
    lda #0
    sta oam+2
    lda #80
    sta oam+3
    ldx #4
@row:
    lda #60
    sta oam,x
    lda #1
    sta oam+1,x
    lda #0
    sta oam+2,x
    txa
    sta oam+3,x
    inx
    inx
    inx
    inx
    cpx #40
    bne @row

    lda #$80            ; NMI on, then rendering on
    sta $2000
    lda #$1E
    sta $2001

main:
    inc frame           ; delay = frame * 7
    lda frame
    asl a
    asl a
    asl a
    sec
    sbc frame
    sta delay

@hit_clear:             ; sprite 0 hit: wait for the clear, count the polls to the hit
    bit $2002
    bvs @hit_clear
    lda #0
    sta polls
@hit_set:
    inc polls
    bit $2002
    bvc @hit_set
    lda polls
    jsr record

    ldx delay           ; rendering off for a moment at a varying point
@before_off:
    dex
    bne @before_off
    lda #$00
    sta $2001
    ldx #12
@off:
    dex
    bne @off
    lda #$1E
    sta $2001

    lda frame
    and #1
    bne nmi_frame

    lda #$00            ; even frames: NMI off, count the polls to the flag
    sta $2000
    sta polls
@vblank:
    inc polls
    lda $2002
    bpl @vblank
    lda polls
    jsr record
    lda #$80
    sta $2000
    jmp main

nmi_frame:              ; odd frames: wait for the NMI in RAM, then toggle
    lda nmis            ; the enable after a varying delay (a second NMI
@wait:                  ; while the flag is still up)
    cmp nmis
    beq @wait
    lda #$00
    sta $2000
    ldx delay
@before_on:
    dex
    bne @before_on
    lda #$80
    sta $2000
    lda nmis
    jsr record
    jmp main

record:
    ldx rindex
    sta results,x
    inc rindex
    rts

nmi:
    pha
    inc nmis
    lda #$00
    sta $2003
    lda #>oam
    sta $4014
    lda #$00
    sta $2005
    sta $2005
    pla
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
