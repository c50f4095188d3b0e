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

.include "program_start.inc"

nrom_program_header 0

.segment "CODE"
reset:
    reset_cpu
    ppu_off
    wait_two_vblanks

    solid_tile_1
    name_table_0_of_tile_1
    palettes_in_order
    hide_sprites oam    ; all but sprite 0 on the background and nine
                        ; sprites on line 60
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
