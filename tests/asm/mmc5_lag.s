; The MMC5 while the PPU may lag behind the CPU: every frame runs one of
; thirty-two cases (two frames each), picked in the NMI: the scanline IRQ's
; line (0 and 240 and past, which never come, the first lines, lines down
; the picture and the last), 8x8 or 8x16 sprites and the background
; pattern table of $2000 (the picture scrolled across both name tables,
; which differ), extended attributes or the split on the left or
; the right, and what else happens in the frame: rendering switched off in
; the IRQ handler and on again after a wait, or off from the NMI and on
; again from the main loop at a time that moves from frame to frame; the
; IRQ handler writing, mid-line, the registers the PPU's fetches use (CHR
; banks of both sets, the split, ExRAM's mode, the name-table mapping and
; fill, $2000) and ExRAM, or reading the NMI vector (which restarts the
; frame) and moving the compare value further down for a second IRQ. The
; NMI writes ExRAM, which the vertical blank keeps as zeros. The
; main loop polls $5204 and counts the polls that see the in-frame flag
; and the IRQ's flag (a poll acknowledges the IRQ too), and the IRQ handler
; keeps what $5204 read. Nothing here judges itself: the tests run it
; stepping and lagging and compare every frame.

.include "program_start.inc"

.segment "HEADER"
    .byte "NES", $1A, 4, 4, $50, $00    ; 64 KB PRG, 32 KB CHR, mapper 5
    .res 8, 0

frame          = $00
case           = $01
irq_count      = $02
in_frame_polls = $03    ; two bytes
pending_polls  = $05
last_poll      = $06
nmi_seen       = $07
work           = $08
oam            = $0200
irq_reads      = $0300  ; what each IRQ of the frame read from $5204
rendering      = $1E

; What a case does beside its registers.
plain      = 0
irq_off    = 1
frame_off  = 2
irq_writes = 3
irq_vector = 4

; Eight 4 KB stretches of CHR, each with its own bytes.
.segment "CHARS"
.repeat 8, chr_bank
    .repeat 4096, offset
        .byte <(offset * (chr_bank * 2 + 5) + chr_bank * 29)
    .endrepeat
.endrepeat

.segment "CODE"
reset:
    reset_cpu
    frame_irq_off
    wait_two_vblanks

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
    eor #$A5
    sta $5C00,x
    sta $5D00,x
    sta $5E00,x
    sta $5F00,x
    inx
    bne @exram
    lda #$44            ; vertical mirroring of CIRAM
    sta $5105

    lda #$20            ; the name tables: tile = index, then index ^ $5A
    sta $2006
    lda #$00
    sta $2006
    tax
    ldy #8
@names:
    txa
    cpy #5
    bcs @left_table
    eor #$5A
@left_table:
    sta $2007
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
    adc #$17
    and #$3F
    sta $2007
    inx
    cpx #32
    bne @palette

    ldx #0              ; 64 sprites down the screen
@sprites:
    txa
    sta oam+3,x         ; x
    lsr a
    adc #12
    sta oam,x           ; y
    txa
    lsr a
    lsr a
    sta oam+1,x         ; tile: both tables with 8x16 sprites
    and #$03
    sta oam+2,x         ; palette
    inx
    inx
    inx
    inx
    bne @sprites

    lda #$80            ; scanline IRQ on
    sta $5204
    lda #$80            ; NMI on
    sta $2000
    cli

main:
    inc work
    lda $5204
    sta last_poll
    asl a               ; the IRQ's flag to C, the in-frame flag to N
    bcc @no_irq_flag
    inc pending_polls
@no_irq_flag:
    bpl @outside
    inc in_frame_polls
    bne @outside
    inc in_frame_polls+1
@outside:
    lda nmi_seen
    beq main
    lda #0
    sta nmi_seen
    ldx case
    lda behaviours,x
    cmp #frame_off
    bne main
    ; Rendering comes back after (frame & 3) + 1 rounds of a count that
    ; moves by 37 a frame.
    lda frame
    and #3
    tay
    iny
    lda frame
    asl a
    asl a
    asl a
    asl a
    asl a
    clc
    adc frame
    adc frame
    adc frame
    adc frame
    adc frame
    tax
@wait:
    lda $5204
    sta last_poll
    dex
    bne @wait
    dey
    bne @wait
    lda #rendering
    sta $2001
    jmp main

nmi:
    pha
    txa
    pha
    lda #>oam
    sta $4014
    inc frame
    lda frame
    lsr a
    and #31
    sta case
    tax
    lda controls,x
    sta $2000
    lda exram_modes,x
    sta $5104
    lda splits,x
    sta $5200
    lda frame
    sta $5201
    lsr a
    sta $5202
    sta $5129           ; a background-set bank
    lda irq_lines,x
    sta $5203
    lda #$44            ; vertical mirroring, no fill, ExRAM as it was filled
    sta $5105
    lda frame
    sta $5FC0           ; in the vertical blank: kept as 0 in modes 0/1
    bit $2002
    lda frame           ; scrolled so that the right name table shows
    sta $2005
    lda #0
    sta $2005
    sta irq_count
    lda behaviours,x
    cmp #frame_off
    bne @on
    lda #0
    sta $2001
    beq @set
@on:
    lda #rendering
    sta $2001
@set:
    lda #1
    sta nmi_seen
    pla
    tax
    pla
    rti

irq:
    pha
    txa
    pha
    lda $5204           ; acknowledged
    ldx irq_count
    sta irq_reads,x
    inc irq_count
    ldx case
    lda behaviours,x
    cmp #irq_writes
    beq @writes
    cmp #irq_vector
    beq @vector
    cmp #irq_off
    bne @done
    lda #0
    sta $2001
    ldx #90
@off:
    dex
    bne @off
    lda #rendering
    sta $2001
    jmp @done
@vector:
    lda $FFFA           ; the snoop restarts the frame
    lda $5204
    sta last_poll
    lda irq_lines,x     ; a second IRQ further down
    clc
    adc #23
    sta $5203
    jmp @done
@writes:
    lda frame           ; every bank of both sets
    ldx #11
@banks:
    sta $5120,x
    dex
    bpl @banks
    ldx case
    sta $5C40           ; ExRAM: stored while in the frame (modes 0/1)
    eor #$5A
    sta $5C41
    lda splits,x
    eor #$40            ; the split on the other side
    sta $5200
    lda frame
    sta $5201
    sta $5106           ; the fill tile and colour
    sta $5107
    lda #$E4            ; the lower name tables from ExRAM and the fill
    sta $5105
    lda exram_modes,x
    eor #1
    sta $5104
    lda controls,x
    eor #$10            ; the other background table
    sta $2000
    lda frame
    sta $5D80
    sta $512B
@done:
    pla
    tax
    pla
    rti

; Per case: $2000 (NMI on, sprite size, background table), ExRAM mode,
; split, IRQ line and what else it does.
controls:
    .byte $80, $A0, $90, $B0, $A8, $80, $A0, $B8
    .byte $88, $A0, $90, $80, $B0, $A8, $80, $A0
    .byte $80, $A0, $B0, $90, $80, $B8, $A0, $88
    .byte $A0, $80, $B0, $90, $A8, $80, $B0, $A0
exram_modes:
    .byte 0, 1, 0, 1, 0, 0, 1, 0
    .byte 1, 0, 0, 1, 0, 1, 0, 1
    .byte 0, 1, 1, 0, 1, 0, 0, 1
    .byte 1, 0, 1, 0, 0, 1, 0, 1
splits:
    .byte $00, $00, $84, $C8, $00, $9F, $00, $C1
    .byte $00, $8A, $D0, $00, $85, $00, $E0, $00
    .byte $88, $00, $C4, $00, $90, $00, $00, $D8
    .byte $00, $86, $00, $C2, $00, $00, $9C, $00
irq_lines:
    .byte 100, 0, 1, 240, 50, 239, 250, 2
    .byte 120, 200, 30, 238, 10, 160, 5, 220
    .byte 1, 40, 90, 150, 215, 3, 60, 128
    .byte 1, 20, 70, 110, 180, 8, 200, 33
behaviours:
    .byte plain, irq_off, plain, frame_off, irq_off, plain, frame_off, irq_off
    .byte frame_off, plain, irq_off, frame_off, plain, irq_off, frame_off, plain
    .byte irq_writes, irq_writes, irq_writes, irq_writes, irq_writes, irq_writes, irq_writes, irq_writes
    .byte irq_vector, irq_vector, irq_vector, irq_vector, irq_vector, irq_vector, irq_vector, irq_vector

.segment "VECTORS"
    .word nmi, reset, irq
