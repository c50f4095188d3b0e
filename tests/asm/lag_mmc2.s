; An MMC2 program for the lagging PPU's test (tests/unit/ppu_lag_test.cpp):
; the latches flip on background and sprite fetches inside long lags, and
; what the CPU sees depends on them. Every eight-tile run of the name tables
; holds a $FD and a $FE tile, the sprites alternate between the two, and
; each 4 KB bank has its own patterns, so a flip delivered at another dot
; changes the picture. Sprite 0 sits on a tile whose pattern rows differ
; from bank to bank; the main loop times its hit with a $2002 poll and
; stores the count, so a flip missed before the hit line changes the RAM.
; Between polls it does RAM work only, so the PPU lags through most of the
; frame. The NMI swaps the pattern tables of the background and the
; sprites, rewrites the banks and, every other frame, sets latch 0 through
; a $2007 read of CHR. The scroll moves nine pixels right and half a row
; down a frame.

frame   = $00
count   = $01           ; polls until the hit, this frame
work    = $02           ; two bytes of RAM work
results = $0300         ; the hit counts, by frame
oam     = $0200

CHR0_FD    = $B000
CHR0_FE    = $C000
CHR1_FD    = $D000
CHR1_FE    = $E000
MIRRORING  = $F000

.include "program_start.inc"
.include "mmc2_picture.inc"

mmc2_header

; The switchable PRG banks stay unused.
.repeat 5, number
.segment .sprintf("BANK%d", number)
.endrepeat

; Eight 4 KB CHR banks with patterns of their own; bank 0 leaves every
; sixteenth row of each tile empty, so sprite 0 may miss a row there.
.segment "CHARS"
.repeat 8, chr_bank
    .repeat 4096, offset
        .if chr_bank = 0 && (offset & $0F) = 0
            .byte 0
        .else
            .byte <(offset * (chr_bank * 2 + 3) + chr_bank * 17)
        .endif
    .endrepeat
.endrepeat

.segment "CODE"
reset:
    reset_cpu
    wait_two_vblanks

    lda #0
    sta CHR0_FD
    sta MIRRORING
    lda #5
    sta CHR0_FE
    lda #2
    sta CHR1_FD
    lda #3
    sta CHR1_FE

    fd_fe_picture $13, 24
    lda #$10            ; sprite 0: tile 7, near the top
    sta oam
    lda #$07
    sta oam+1
    lda #$30
    sta oam+3

    lda #$88
    sta $2000           ; NMI on
    lda #$1E
    sta $2001           ; background and sprites on

main:
    wait_frame_doing_work frame, work
@wait_clear:
    bit $2002           ; the hit flag clears at the pre-render line
    bvs @wait_clear
    lda #0
    sta count
@poll:                  ; 16 cycles a poll: the count stays within a byte
    inc count
    beq @stored         ; no hit this frame
    nop
    bit $2002
    bvc @poll
@stored:
    lda frame
    and #$7F
    tax
    lda count
    sta results,x
    jmp main

nmi:
    nmi_entry_with_oam_dma frame, oam

    lda frame           ; every other frame, latch 0 through a read of
    and #$01            ; tile $FE's patterns ($0FE8) or $FD's ($0FD8)
    beq @no_read
    lda #$0F
    sta $2006
    lda frame
    and #$02
    asl a
    asl a
    asl a
    clc
    adc #$D8
    sta $2006
    lda $2007
    lda $2007
@no_read:

    lda frame           ; frames 0-1 of four: background $0000, sprites
    and #$02            ; $1000; frames 2-3 the other way round
    beq @even
    lda #$90
    bne @ctrl
@even:
    lda #$88
@ctrl:
    sta $2000

    lda frame
    and #$07
    sta CHR1_FD
    lda frame
    lsr a
    lsr a
    and #$07
    sta CHR0_FE
    lda frame
    lsr a
    lsr a
    lsr a
    and #$07
    sta CHR0_FD

    bit $2002
    lda frame           ; X scroll 9 a frame: every column, so tiles $FD
    asl a               ; and $FE come to the line's first fetches too
    asl a
    asl a
    clc
    adc frame
    sta $2005
    lda frame
    lsr a
    sta $2005

    drift_sprites_right oam, 4  ; all but sprite 0
    lda frame           ; sprite 0 moves over eight rows
    and #$07
    ora #$10
    sta oam

    pla
    tax
    pla
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
