; A program that keeps every unit busy from frame to frame, for the save
; state tests (tests/unit/state_*_test.cpp): CHR-RAM and name tables written
; through $2007, scrolling and sprites (OAM DMA) in the NMI, a tone whose
; pitch follows the frame count, the controller read every frame, and a
; main loop that keeps storing a pseudo-random sequence into PRG-RAM.

seed    = $00
counter = $01
frame   = $02
pad     = $03
oam     = $0200

.include "program_start.inc"

nrom_program_header 1  ; with 8 KB of PRG-RAM

.segment "CODE"
reset:
    reset_cpu
    wait_two_vblanks

    lda #$01
    sta seed
    sta $4015           ; pulse 1 on
    lda #$BF
    sta $4000           ; duty 2, constant volume 15
    lda #$FD
    sta $4002
    lda #$00
    sta $4003

    lda #$00            ; CHR-RAM: 256 tiles of a pattern
    sta $2006
    sta $2006
    ldy #16
    ldx #0
@chr:
    txa
    eor #$5A
    sta $2007
    inx
    bne @chr
    dey
    bne @chr

    name_tables_counting 4  ; name table 0 and its attributes

    lda #$3F            ; palette
    sta $2006
    lda #$00
    sta $2006
@palette:
    txa
    and #$3F
    sta $2007
    inx
    cpx #32
    bne @palette

    ldx #0              ; sprites spread over the screen
@sprites:
    txa
    sta oam,x
    inx
    bne @sprites

    lda #$80
    sta $2000           ; NMI on
    lda #$1E
    sta $2001           ; background and sprites on

main:
    lda seed            ; an 8-bit LFSR
    asl
    bcc @keep
    eor #$1D
@keep:
    sta seed
    ldx counter
    sta $6000,x
    sta oam,x
    inc counter
    jmp main

nmi:
    nmi_entry_with_oam_dma frame, oam
    lda frame
    sta $2005
    lda #$00
    sta $2005
    lda frame
    and #$3F
    ora #$40
    sta $4002           ; the tone follows the frame count
    lda #$01
    sta $4016
    lda #$00
    sta $4016
    ldx #8
@read:
    lda $4016
    lsr a
    rol pad
    dex
    bne @read
    pla
    tax
    pla
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
