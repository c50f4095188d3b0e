; Waits in tight poll loops, for the tests of loops repeated without the
; interpreter (tests/unit/poll_loop_test.cpp). Each frame:
;  - a varying delay (frame * 7 turns), so every loop starts at many dots;
;  - the sprite-0 split: BIT $2002 / BVS until the hit flag is clear, then
;    BIT $2002 / BEQ with A = $C0 until the hit or the vertical blank;
;  - one of four waits for the NMI handler, chosen by the frame's low bits:
;    LDA zp / BEQ, CMP zp / BEQ, CPX abs / BEQ, BIT abs / BPL;
;  - what each loop left in the flags and registers is stored in RAM.
; Frames 16-31 play a looping DMC sample (its DMA cycles land inside the
; loops); from frame 32 on the frame IRQ is on and taken.

frame   = $00
flag    = $01
nmis    = $02
delay   = $03
rindex  = $04
irqs    = $05
oam     = $0200
word    = $0300
results = $0400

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
    lda #$40            ; no frame IRQ until frame 32
    sta $4017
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

    lda #$20            ; name table 0: all tile 1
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

    ldx #0              ; OAM: all hidden but sprite 0 on line 100
    lda #$FF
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

    lda #$80            ; NMI on, then rendering on
    sta $2000
    lda #$1E
    sta $2001

main:
    inc frame
    lda frame
    cmp #16
    bne @no_dmc
    lda #$4F            ; a looping sample at the highest rate
    sta $4010
    lda #$00
    sta $4012
    lda #$10
    sta $4013
    sta $4015
@no_dmc:
    lda frame
    cmp #32
    bne @no_irq
    lda #$00            ; the sample off, the frame IRQ on
    sta $4015
    sta $4017
    cli
@no_irq:
    lda frame           ; delay = frame * 7
    asl a
    asl a
    asl a
    sec
    sbc frame
    sta delay
    tax
@delay:
    dex
    bne @delay

@hit_clear:
    bit $2002
    bvs @hit_clear
    lda #$C0
@hit_or_vblank:
    bit $2002
    beq @hit_or_vblank
    php
    pla
    jsr record

    lda frame
    and #3
    beq wait_flag
    cmp #1
    beq wait_count
    cmp #2
    beq wait_word
    lda #$00            ; BIT abs / BPL: the handler sets bit 7
    sta word+1
@wait_sign:
    bit word+1
    bpl @wait_sign
    php
    pla
    jsr record
    jmp main

wait_flag:              ; LDA zp / BEQ: the handler sets the flag
    lda #$00
    sta flag
@wait:
    lda flag
    beq @wait
    jsr record
    jmp main

wait_count:             ; CMP zp / BEQ: the handler counts
    lda nmis
@wait:
    cmp nmis
    beq @wait
    php
    pla
    jsr record
    jmp main

wait_word:              ; CPX abs / BEQ: the handler counts in the word
    ldx word
@wait:
    cpx word
    beq @wait
    txa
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
    inc word
    lda #1
    sta flag
    lda #$80
    sta word+1
    lda #$00
    sta $2003
    lda #>oam
    sta $4014
    lda #$00
    sta $2005
    sta $2005
    pla
    rti

irq:
    pha
    inc irqs
    lda $4015
    pla
    rti

.segment "VECTORS"
    .word nmi, reset, irq
