; Twelve sprites side by side on the same lines (Y 99, lines 100-107), each a
; solid 8x8 tile, over a transparent background: the console shows the first
; eight, a picture drawn without the 8-per-line limit shows all twelve. The
; program then waits forever with rendering on.

.include "program_start.inc"

nrom_program_header 0

oam_page = $02
sprite_count = 12
sprite_y = 99

.segment "CODE"
reset:
    reset_cpu
    ppu_off
    frame_irq_off
    wait_two_vblanks
    solid_tile_1
    palettes_in_order
    hide_sprites oam_page * $100
    ; Entry n: Y 99, tile 1, attribute 0, X 16 n + 8.
    ldx #0
    lda #8
place:
    tay
    lda #sprite_y
    sta oam_page * $100, x
    lda #1
    sta oam_page * $100 + 1, x
    lda #0
    sta oam_page * $100 + 2, x
    tya
    sta oam_page * $100 + 3, x
    clc
    adc #16
    inx
    inx
    inx
    inx
    cpx #sprite_count * 4
    bne place
    lda #0
    sta $2003
    lda #oam_page
    sta $4014
    lda #0
    sta $2005
    sta $2005
    lda #$1E            ; background and sprites, left columns too
    sta $2001
forever:
    jmp forever

interrupt:
    rti

.segment "VECTORS"
    .word interrupt, reset, interrupt
