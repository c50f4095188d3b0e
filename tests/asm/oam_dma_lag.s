; OAM DMA while the picture unit lags, for tests/unit/ppu_lag_test.cpp. The
; NMI starts its DMA after a delay that grows with the frame count, so over
; the frames the DMA starts early in the blank, runs into the pre-render
; line and runs into the first visible lines, from an OAM address that
; moves and with rendering on or off; mid-frame a second DMA runs with
; rendering off. The sprites move each frame, so every DMA copies new
; bytes. After each DMA the CPU reads $2002 (the I/O latch's low bits are
; the last byte written) and $2004; what it saw is stored in RAM, which the
; memory hash covers.

frame   = $00
rindex  = $01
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
    ldx #0              ; every sprite on the background, a few per line
@fill:
    txa
    sta oam,x
    lda #1
    sta oam+1,x
    txa
    and #$E3
    sta oam+2,x
    txa
    asl a
    sta oam+3,x
    inx
    inx
    inx
    inx
    bne @fill

    lda #$80            ; NMI on, then rendering on
    sta $2000
    lda #$1E
    sta $2001

main:
    lda frame           ; after the NMI and about 25 lines more
@wait_nmi:
    cmp frame
    beq @wait_nmi
    ldx #0
    jsr delay_x

    lda #$00            ; rendering off for a DMA in the middle of the frame
    sta $2001
    lda frame
    sta $2003
    lda #>oam
    sta $4014
    jsr record_reads
    lda #$1E
    sta $2001
    jmp main

move_sprites:           ; every byte but the attributes one on
    ldx #0
@move:
    inc oam,x
    inc oam+1,x
    inc oam+3,x
    inx
    inx
    inx
    inx
    bne @move
    rts

delay_x:                ; X turns of eleven cycles (256 for X = 0)
    nop
    nop
    nop
    dex
    bne delay_x
    rts

record_reads:
    ldx rindex
    lda $2002
    sta results,x
    lda $2004
    sta results+1,x
    inx
    inx
    stx rindex
    rts

nmi:
    pha
    txa
    pha
    tya
    pha
    inc frame
    lda frame           ; frame * 11 turns of the delay
    asl a
    asl a
    asl a
    clc
    adc frame
    adc frame
    adc frame
    tax
    jsr delay_x
    lda frame           ; every other pair of frames with rendering off
    and #$02
    beq @dma
    lda #$00
    sta $2001
@dma:
    lda frame           ; from an address that moves, so the copy wraps
    and #$07
    sta $2003
    lda #>oam
    sta $4014
    lda #$1E
    sta $2001
    jsr record_reads
    jsr move_sprites
    lda #$00
    sta $2005
    sta $2005
    pla
    tay
    pla
    tax
    pla
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
