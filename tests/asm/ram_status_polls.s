; Waits for the vertical blank in a $2002 poll loop that runs from RAM, for
; the tests of the status reads answered while the PPU lags
; (tests/unit/ppu_lag_test.cpp). The poll-loop repeater takes only loops in
; ROM, so the interpreter runs every turn of this one and each read is
; logged on its own. With rendering on, the waits pass the pre-render line
; and every visible line's end (the general and line-end classes) and its
; render dots; each starts after a delay that grows with the frame count, so
; the polls land on every dot over the frames. Every eighth frame renders
; the background alone and every eighth (another) leaves rendering off.

frame   = $00
delay   = $01
oam     = $0200
wait    = $0300        ; the poll loop, copied from ram_wait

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
    hide_sprites oam
    lda #100            ; sprite 0 over the solid background
    sta oam+0
    lda #1
    sta oam+1
    lda #0
    sta oam+2
    lda #80
    sta oam+3

    ldx #ram_wait_end - ram_wait
@copy:
    lda ram_wait-1,x
    sta wait-1,x
    dex
    bne @copy

main:
    inc frame
    lda #>oam           ; in the vertical blank: OAM, scroll and the mask
    sta $4014
    lda #$00
    sta $2000
    sta $2005
    sta $2005
    lda frame
    and #7
    tax
    lda mask,x
    sta $2001
    lda frame           ; a delay of frame * 3 loop turns
    asl a
    adc frame
    sta delay
    tax
@delay:
    dex
    bne @delay
    jsr wait
    jmp main

nmi:
irq:
    rti

; Copied to RAM: BIT $2002 / BPL until the vertical blank.
ram_wait:
    bit $2002
    .byte $10, $FB      ; bpl ram_wait
    rts
ram_wait_end:

; $2001 of each frame in eight.
mask:
    .byte $1E, $1E, $0A, $1E, $1E, $1E, $00, $1E

.segment "VECTORS"
    .word nmi, reset, irq
