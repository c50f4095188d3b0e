; $2007 writes and reads with rendering off, as a game uploads tiles, name
; tables and palettes between screens, for the tests of the lagging PPU
; (tests/unit/ppu_lag_test.cpp). The program never waits for the vertical
; blank: pass after pass, all frame long, it copies a page to CHR RAM, a
; name table or the palette (with the address stepping by 1 or by 32),
; writes eight bytes back to back, and reads sixteen, storing what it read
; in RAM (which the memory hash covers). A delay that grows with the pass
; count moves the accesses over every dot. Every eighth pass turns
; rendering on for its copy.

pass    = $00
delay   = $01
target  = $02          ; the copy's address, high byte first
results = $0300

.include "program_start.inc"

nrom_program_header 0

.segment "CODE"
reset:
    reset_cpu
    ppu_off
    wait_two_vblanks
    solid_tile_1
    palettes_in_order

main:
    inc pass
    lda pass            ; NMI off; every other four passes step by 32
    and #4
    sta $2000
    lda pass            ; a page in CHR RAM, a name table or the palette
    and #3
    tax
    lda targets_high,x
    sta target
    lda pass
    asl a
    asl a
    asl a
    asl a
    sta target+1
    lda pass
    and #7
    bne @off
    lda #$1E
    sta $2001
@off:
    lda target
    sta $2006
    lda target+1
    sta $2006
    ldx #0
@copy:
    lda source,x
    eor pass
    sta $2007
    inx
    bne @copy
    lda #$00
    sta $2001

    lda pass            ; eight writes back to back, four cycles apart
    sta $2007
    sta $2007
    sta $2007
    sta $2007
    sta $2007
    sta $2007
    sta $2007
    sta $2007

    lda target          ; sixteen reads from the copy's start
    sta $2006
    lda target+1
    sta $2006
    ldx #16
@read:
    lda $2007
    sta results,x
    dex
    bne @read

    lda pass            ; a delay of pass * 2 + 1 loop turns
    asl a
    ora #1
    sta delay
    tax
@delay:
    dex
    bne @delay
    jmp main

nmi:
irq:
    rti

targets_high:
    .byte $00, $20, $3F, $10

source:
    .repeat 256, i
    .byte (i * 37 + 11) & $FF
    .endrepeat

.segment "VECTORS"
    .word nmi, reset, irq
