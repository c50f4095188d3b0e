; Where the MMC3's scanline IRQ for line 0 reaches the CPU, with the
; sprite patterns at $1000 ($2000 = $08) and with the background's there
; ($2000 = $10). The counter's latch is 1 and its reload is asked for in the
; vertical blank, so the pre-render line's A12 rise reloads it and the next
; rise takes it to zero. The NMI handler slides through NOPs (two cycles a
; byte); the IRQ handler keeps how far it came.
;
; $10-$11, $12-$13: the NOPs run before the IRQ, per case (low byte first);
; $FFFF when none came. $F8 = 1 when both cases ran.

.include "program_start.inc"

program_header $40, 0  ; MMC3

result     = $F8
slid       = $10
case_index = $20
oam_page   = $02
rendering  = $18        ; background and sprites, no left-column mask
slide_length = 1600

.segment "CODE"

wait_vblank:
    lda $2002
    bpl wait_vblank
    rts

reset:
    reset_cpu
    ppu_off
    frame_irq_off
    lda #0
    sta result
    sta case_index
    wait_two_vblanks
    hide_sprites oam_page * $100
    lda #oam_page
    sta $4014
next_case:
    sta $E000           ; the IRQ off and acknowledged
    lda #1
    sta $C000
    jsr wait_vblank
    ; Rendering from the next frame on; the NMI comes at the start of the
    ; vertical blank after it.
    ldx case_index
    lda controls, x
    sta $2000
    lda #rendering
    sta $2001
wait_nmi:
    jmp wait_nmi

nmi:
    sta $C001           ; reload at the next rise
    sta $E001           ; the IRQ on
    cli
slide:
    .res slide_length, $EA
    lda #$FF
    ldx case_index
    sta slid, x
    sta slid + 1, x
    jmp case_done

irq:
    ; The return address, pushed before P: past the slide's start.
    tsx
    lda $0102, x
    sec
    sbc #<slide
    pha
    lda $0103, x
    sbc #>slide
    ldx case_index
    sta slid + 1, x
    pla
    sta slid, x
case_done:
    sei
    ldx #$FF
    txs
    sta $E000
    lda #0
    sta $2000
    sta $2001
    inc case_index
    inc case_index
    lda case_index
    cmp #4
    beq both_ran
    jmp next_case
both_ran:
    lda #1
    sta result
forever:
    jmp forever

; $2000 per case (index twice the case): NMI on, with the patterns given.
controls:
    .byte $88, 0, $90

.segment "VECTORS"
    .word nmi, reset, irq
