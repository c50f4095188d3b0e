; The MMC3's scanline IRQ while the PPU may lag behind the CPU: every frame
; runs one of sixteen cases (two frames each), picked in the NMI: the
; pattern tables and sprite size of $2000 (all four table choices, 8x8 and
; 8x16 sprites), the counter's latch, and what else happens in the frame:
; a reload ($C001) and a new latch written from the main loop at a time
; that moves from frame to frame, rendering switched off and on again in
; the IRQ handler with an A12 pulse through $2006 in between, or a new latch
; and a reload written at each IRQ, at the line's edge. Sprites of even and
; odd tiles stand on lines down the picture. The main loop's RAM work lets
; the PPU lag between the IRQs. Nothing here judges itself: the tests run it
; stepping and lagging and compare every frame.

.include "program_start.inc"

program_header $40, 0  ; MMC3

oam_page  = $02
frame     = $10
case      = $11
irq_count = $12
nmi_seen  = $13
work      = $40
rendering = $1E         ; background and sprites, left columns shown

; What a case does beside its $2000 and latch.
plain       = 0
main_reload = 1
switch_off  = 2
edge_reload = 3

.segment "CODE"

reset:
    reset_cpu
    ppu_off
    frame_irq_off
    wait_two_vblanks
    solid_tile_1
    name_table_0_of_tile_1
    palettes_in_order
    ; Sprite i on line 3i + 8, tile i (even and odd), X 4i.
    ldx #0
    ldy #0
place_sprite:
    txa
    sta oam_page * $100 + 1, y
    asl
    asl
    sta oam_page * $100 + 3, y
    txa
    asl
    adc #8
    sta work
    txa
    adc work
    sta oam_page * $100, y
    lda #0
    sta oam_page * $100 + 2, y
    iny
    iny
    iny
    iny
    inx
    cpx #64
    bne place_sprite
    lda #0
    sta frame
    sta nmi_seen
    lda #$80
    sta $2000
    cli

main:
    inc work
    lda nmi_seen
    beq main
    lda #0
    sta nmi_seen
    ; A wait that moves through the frame: (frame & 3) + 1 rounds of a
    ; count that moves by 37 a frame.
    lda frame
    and #3
    tay
    iny
    lda frame
    asl
    asl
    asl
    asl
    asl
    clc
    adc frame
    adc frame
    adc frame
    adc frame
    adc frame
    tax
wait:
    inc work
    dex
    bne wait
    dey
    bne wait
    ldx case
    lda behaviours, x
    cmp #main_reload
    bne main
    lda frame
    and #15
    sta $C000
    sta $C001
    jmp main

nmi:
    pha
    txa
    pha
    lda #oam_page
    sta $4014
    inc frame
    lda frame
    lsr
    and #15
    sta case
    tax
    lda controls, x
    sta $2000
    lda #0
    sta $2005
    sta $2005
    lda #rendering
    sta $2001
    lda latches, x
    sta $C000
    sta $C001
    sta $E001
    lda #0
    sta irq_count
    lda #1
    sta nmi_seen
    pla
    tax
    pla
    rti

irq:
    pha
    txa
    pha
    sta $E000           ; acknowledged
    sta $E001
    inc irq_count
    ldx case
    lda behaviours, x
    cmp #edge_reload
    beq reload_at_edge
    cmp #switch_off
    bne irq_done
    lda irq_count
    cmp #2
    bne irq_done
    lda #0
    sta $2001
    ldx #120
off_wait:
    dex
    bne off_wait
    ; A12 up and down again through v while nothing renders.
    lda #$10
    sta $2006
    lda #$00
    sta $2006
    sta $2006
    sta $2006
    ldx #120
pulse_wait:
    dex
    bne pulse_wait
    lda #rendering
    sta $2001
    jmp irq_done
reload_at_edge:
    lda irq_count
    asl
    sta $C000
    sta $C001
irq_done:
    pla
    tax
    pla
    rti

; Per case: $2000 (NMI on with the tables and sprite size), the latch, and
; what else it does.
controls:
    .byte $88, $80, $90, $98, $A0, $88, $88, $88
    .byte $B0, $88, $88, $90, $A0, $A0, $90, $B0
latches:
    .byte 10, 1, 0, 30, 7, 50, 20, 5
    .byte 3, 0, 239, 12, 60, 9, 4, 2
behaviours:
    .byte plain, plain, plain, plain, plain, main_reload, switch_off, edge_reload
    .byte plain, plain, plain, plain, plain, main_reload, switch_off, edge_reload

.segment "VECTORS"
    .word nmi, reset, irq
