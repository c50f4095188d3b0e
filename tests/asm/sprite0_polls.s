; Waits for the sprite-0 hit in tight $2002 poll loops, for the tests of the
; status reads answered while the PPU lags (tests/unit/ppu_lag_test.cpp):
; each frame takes the next of eight placements of sprite 0 over a solid
; background, where the hit comes late in the sprite or never:
;  - a tile whose top six rows are clear and whose last two hold one pixel
;    each (row 6 its rightmost, row 7 its leftmost), plain and flipped;
;  - X near 255 (one of its pixels at 255, where no hit is taken, one
;    before it) and X = 255 (never a hit);
;  - a hit on the first line that shows sprites and on the last visible one;
;  - 8x16 sprites whose top half is that tile and whose bottom half is clear;
;  - rendering switched off at a varying point while the loop waits.
; Each wait starts after a delay that grows with the frame count, BIT $2002
; / BEQ with A = $C0 until the hit or the vertical blank, then BIT $2002 /
; BPL until the blank; what each poll loop saw last is stored in RAM.

frame   = $00
case    = $01
delay   = $02
rindex  = $03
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
    lda #$00            ; tile 2: rows 0-5 clear, row 6 its rightmost
    sta $2006           ; pixel, row 7 its leftmost (tile 3 stays clear)
    lda #$20
    sta $2006
    ldx #0
@tile2:
    lda tile2,x
    sta $2007
    inx
    cpx #16
    bne @tile2
    name_table_0_of_tile_1
    palettes_in_order
    hide_sprites oam

main:
    inc frame
    lda frame
    and #7
    sta case
    asl a
    asl a
    tax
    ldy #0
@entry:
    lda cases,x         ; sprite 0 of this case
    sta oam,y
    inx
    iny
    cpy #4
    bne @entry
    lda #>oam           ; in the vertical blank: OAM, then the case's
    sta $4014           ; sprite size and rendering
    ldx case
    lda ctrl,x
    sta $2000
    lda #$00
    sta $2005
    sta $2005
    lda mask,x
    sta $2001

@clear:                 ; the pre-render line clears the hit
    bit $2002
    bvs @clear

    lda frame           ; a delay of frame * 5 loop turns
    asl a
    asl a
    clc
    adc frame
    sta delay
    tax
@delay:
    dex
    bne @delay

    lda case
    cmp #7
    bne @poll
    ldx delay           ; case 7: rendering off a varying time later
@late:
    dex
    bne @late
    ldx #$00
    stx $2001
@poll:
    lda #$C0
@hit:
    bit $2002
    beq @hit
    php
    pla
    jsr record
@vblank:
    bit $2002
    bpl @vblank
    php
    pla
    jsr record
    jmp main

record:
    ldx rindex
    sta results,x
    inc rindex
    rts

nmi:
irq:
    rti

; Y, tile, attributes and X of sprite 0 in each case.
cases:
    .byte 100, 2, $00, 80    ; 0: the hit on its last row
    .byte 100, 2, $80, 0     ; 1: flipped vertically, the hit on its first row
    .byte 100, 2, $00, 248   ; 2: row 6's pixel at 255, row 7's at 248
    .byte 100, 2, $00, 255   ; 3: at 255, never a hit
    .byte 0, 1, $00, 4       ; 4: solid on the first line that shows sprites
    .byte 232, 2, $00, 10    ; 5: row 6 on line 239, the last visible one
    .byte 150, 2, $40, 120   ; 6: 8x16 flipped horizontally, the top half's last rows
    .byte 100, 2, $00, 200   ; 7: rendering off while the loop waits
; $2000 and $2001 of each case (case 4 hides the left eight pixels).
ctrl:
    .byte $00, $00, $00, $00, $00, $00, $20, $00
mask:
    .byte $1E, $1E, $1E, $1E, $18, $1E, $1E, $1E

tile2:
    .byte $00, $00, $00, $00, $00, $00, $01, $80
    .byte $00, $00, $00, $00, $00, $00, $00, $00

.segment "VECTORS"
    .word nmi, reset, irq
