; An MMC5 program for the save-state resume tests
; (tests/state_roms/state_rom_resume_test.cpp). It keeps most of the board
; busy in every frame: 1 KB CHR banks with the 8x16 background set, a
; scroll over CIRAM, ExRAM and fill-mode name tables, extended attributes
; and the vertical split in turn, a scanline IRQ that rewrites CHR banks
; mid-screen, the CPU-cycle timer, the multiplier, PRG banks switched in at
; $8000, $A000 and $C000 and PRG-RAM banks at $6000, ExRAM writes while the
; picture is drawn, both pulses and the PCM.

frame   = $00
counter = $01
oam     = $0200
results = $0300

.include "program_start.inc"

.segment "HEADER"
    .byte "NES", $1A, 4, 4, $50, $00    ; 64 KB PRG, 32 KB CHR, mapper 5
    .res 8, 0

; Each switchable bank answers with its own mix of the counter.
.macro bank_routine segment_name, number
.segment segment_name
    lda #number * $11
    eor counter
    adc #number
    rts
.endmacro
bank_routine "BANK0", 0
bank_routine "BANK1", 1
bank_routine "BANK2", 2
bank_routine "BANK3", 3
bank_routine "BANK4", 4
bank_routine "BANK5", 5

; Eight 4 KB stretches of CHR, each with its own byte pattern, so every
; bank choice shows in the picture.
.segment "CHARS"
.repeat 8, chr_bank
    .repeat 4096, offset
        .byte <(offset * (chr_bank * 2 + 3) + chr_bank * 17)
    .endrepeat
.endrepeat

.segment "CODE"
reset:
    reset_cpu
    frame_irq_off       ; every IRQ is the board's
    wait_two_vblanks

    lda #2              ; PRG-RAM writable
    sta $5102
    lda #1
    sta $5103
    lda #3              ; 1 KB CHR banks: $5120-$512B = 0-11
    sta $5101
    ldx #0
@chr:
    txa
    sta $5120,x
    inx
    cpx #12
    bne @chr

    lda #2              ; ExRAM as plain RAM while it is filled
    sta $5104
    ldx #0
@exram:
    txa
    eor #$5A
    sta $5C00,x
    sta $5D00,x
    sta $5E00,x
    sta $5F00,x
    inx
    bne @exram
    lda #1              ; then extended attributes
    sta $5104
    lda #$E4            ; CIRAM 0, CIRAM 1, ExRAM, fill
    sta $5105
    lda #$33
    sta $5106
    lda #2
    sta $5107

    lda #$20            ; both CIRAM name tables: tile = index
    sta $2006
    lda #$00
    sta $2006
    tax
    ldy #8
@names:
    stx $2007
    inx
    bne @names
    dey
    bne @names

    lda #$3F            ; palette
    sta $2006
    lda #$00
    sta $2006
@palette:
    txa
    adc #$13
    and #$3F
    sta $2007
    inx
    cpx #32
    bne @palette

    ldx #0              ; 64 8x16 sprites down the screen
@sprites:
    txa
    sta oam+3,x         ; x
    lsr a
    adc #20
    sta oam,x           ; y
    txa
    lsr a
    lsr a
    sta oam+1,x         ; tile: both tables
    and #$03
    sta oam+2,x         ; palette
    inx
    inx
    inx
    inx
    bne @sprites

    lda #$03            ; both pulses
    sta $5015
    lda #$B8            ; pulse 1: 50 %, held, constant volume 8
    sta $5000
    lda #$FD
    sta $5002
    lda #$00
    sta $5003
    lda #$43            ; pulse 2: 25 %, decaying envelope, length counted
    sta $5004
    lda #$80
    sta $5006
    lda #$F9
    sta $5007

    lda #100            ; scanline IRQ at line 100
    sta $5203
    lda #$80
    sta $5204
    lda #$A8            ; NMI on, 8x16 sprites
    sta $2000
    lda #$1E
    sta $2001
    cli

main:
    inc counter
    lda counter         ; the multiplier
    sta $5205
    lda frame
    sta $5206
    lda $5205
    sta results
    lda $5206
    sta results+1
    lda counter         ; a bank at each switchable window, and a call into it
    and #$01
    ora #$80
    sta $5114
    jsr $8000
    sta results+2
    lda counter
    and #$01
    ora #$82
    sta $5115
    jsr $A000
    sta results+3
    lda counter
    and #$01
    ora #$84
    sta $5116
    jsr $C000
    sta results+4
    lda counter         ; PRG-RAM banks at $6000
    and #$03
    sta $5113
    ldx counter
    lda $6000,x
    adc counter
    sta $6000,x
    sta results+5
    lda counter         ; ExRAM while drawing (0 outside the picture)
    sta $5D00,x
    ora #$01            ; the PCM, never 0
    sta $5011
    jmp main

nmi:
    nmi_entry_with_oam_dma frame, oam

    lda frame           ; every 64 frames: extended attributes or the split
    and #$40
    beq @attributes
    lda #0
    sta $5104
    lda frame           ; left or right of a column that moves
    and #$1F
    ora #$80
    sta $5200
    lda frame
    and #$80
    lsr a
    ora $5200
    sta $5200
    lda frame
    sta $5201
    lda frame
    lsr a
    lsr a
    sta $5202
    jmp @chr
@attributes:
    lda #1
    sta $5104
    lda #0
    sta $5200
@chr:
    lda frame           ; background set and one sprite bank
    and #$03
    tax
    lda frame
    lsr a
    lsr a
    sta $5128,x
    lda frame
    and #$07
    sta $5123

    lda frame           ; name table select moves over all four sources
    rol a
    rol a
    rol a
    and #$03
    ora #$A8
    sta $2000
    scroll_by_frame frame

    lda frame           ; pulse 1 glides; pulse 2 restarts every 16 frames
    sta $5002
    and #$0F
    bne @timer
    lda #$F9
    sta $5007
@timer:
    lda frame           ; every 8 frames a 5000-cycle timer
    and #$07
    bne @done
    lda #>5000
    sta $520A
    lda #<5000
    sta $5209
@done:
    pla
    tax
    pla
    rti

irq:
    pha
    lda $5204           ; scanline IRQ: acknowledge, then new CHR mid-screen
    sta results+8
    bpl @not_scanline
    lda frame
    and #$0F
    sta $5129
    lda frame
    adc #120
    sta $5203           ; and the next line further down
@not_scanline:
    lda $5209           ; the timer
    sta results+9
    lda $5010           ; the PCM
    sta results+10
    pla
    rti

.segment "VECTORS"
    .word nmi, reset, irq
