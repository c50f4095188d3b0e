; An MMC1 program for the lagging PPU's test (tests/unit/ppu_lag_test.cpp).
; On an SNROM board (8 KB of CHR-RAM and of PRG-RAM) bit 4 of the CHR
; register in force is a second PRG-RAM disable, and in 4 KB CHR mode the
; PPU's A12 picks the register in force. The background and the sprites
; come from different pattern tables, so A12 rises and falls on every line.
; Each frame the main loop first does RAM work with both CHR registers'
; bit 4 clear, where A12 switches nothing and the PPU may lag; then, at a
; time that moves from frame to frame, it sets CHR 1's bit 4 and samples
; $6000 256 times: PRG-RAM answers while A12 selects CHR 0, open bus while
; it selects CHR 1. The samples land in RAM, which the hash lines cover, so
; a register in force picked at another dot, or from an A12 the watch was
; not told of, shows. Some frames swap the pattern tables, take 8x16
; sprites or the 8 KB CHR mode (where A12 picks nothing).

frame   = $00
work    = $02           ; two bytes of RAM work
after   = $04           ; $6000 read just after the registers agree again
third   = $05           ; counts frames down to the next with 8x16 sprites
samples = $0400         ; this frame's $6000 samples
oam     = $0200
wram    = $6000

CTRL    = $8000
CHR0    = $A000
CHR1    = $C000
PRG     = $E000

.include "program_start.inc"

program_header $10, 1

; A's five low bits into an MMC1 register, lowest first (each write a few
; cycles after the one before, so the serial port takes them all).
.macro mmc1_write register
    sta register
    lsr a
    sta register
    lsr a
    sta register
    lsr a
    sta register
    lsr a
    sta register
.endmacro

.segment "CODE"
reset:
    reset_cpu
    frame_irq_off
    lda #0
    sta frame
    sta work
    sta work+1
    sta third
    wait_two_vblanks

    lda #$80            ; the serial port and the control register reset
    sta CTRL
    lda #$1E            ; 4 KB CHR, $8000 switched, vertical mirroring
    mmc1_write CTRL
    lda #$00            ; PRG-RAM on
    mmc1_write PRG
    lda #$00
    mmc1_write CHR0
    lda #$01
    mmc1_write CHR1
    lda #$A5
    sta wram

    lda #$00            ; 8 KB of patterns, every byte its own
    sta $2006
    sta $2006
    ldy #32
    ldx #0
@chr:
    txa
    eor chr_seed-1,y
    sta $2007
    inx
    bne @chr
    dey
    bne @chr

    ldx #0              ; both name tables: tiles in order, varied attributes
    name_tables_counting 8

    palettes_in_order

    ldx #0              ; 64 sprites over the picture, several to a line
@sprite:
    txa
    asl a
    sta oam,x           ; Y
    sta oam+1,x         ; tile
    txa
    lsr a
    lsr a
    and #$03
    sta oam+2,x         ; palette, in front
    txa
    sta oam+3,x         ; X
    inx
    inx
    inx
    inx
    bne @sprite

    lda #$88            ; NMI on, background $0000, sprites $1000
    sta $2000
    lda #$1E
    sta $2001

main:
    wait_frame_doing_work frame, work

    lda frame           ; frames 4-5 of eight in 8 KB CHR mode
    and #$06
    cmp #$04
    bne @four_k
    lda #$0E
    bne @mode
@four_k:
    lda #$1E
@mode:
    mmc1_write CTRL

    lda frame           ; wait 0-63 lines, then up to 255 steps of 5 cycles
    and #$3F
    tay
    iny
@lines:
    ldx #23
@line:
    dex
    bne @line
    dey
    bne @lines
    lda frame
    asl a
    asl a
    asl a
    adc frame
    tax
    inx
@steps:
    dex
    bne @steps

    lda #$11            ; CHR 1's bit 4 set: A12 switches PRG-RAM
    mmc1_write CHR1
    ldx #0
@sample:
    lda wram
    sta samples,x
    inx
    bne @sample
    lda #$01            ; the registers agree again
    mmc1_write CHR1
    lda wram
    sta after
    jmp main

nmi:
    nmi_entry_with_oam_dma frame, oam
    lda frame           ; frames 2-3 of four: background $1000, sprites
    and #$02            ; $0000; every third frame 8x16 sprites
    beq @low_background
    lda #$90
    bne @height
@low_background:
    lda #$88
@height:
    dec third
    bpl @store
    ldx #2
    stx third
    ora #$20
@store:
    sta $2000
    scroll_by_frame frame
    drift_sprites_right oam, 0
    pla
    tax
    pla
irq:
    rti

chr_seed:
    .byte $00, $3C, $5A, $81, $FF, $0F, $F0, $66, $99, $C3, $18, $24, $42, $7E, $E7, $DB
    .byte $A5, $5A, $11, $22, $44, $88, $77, $BB, $DD, $EE, $01, $80, $10, $08, $FE, $7F

.segment "VECTORS"
    .word nmi, reset, irq
