; Reads both controllers once a frame and keeps what it read: the latest
; bytes at $10 (port 1) and $11 (port 2) and a history of port 1 in
; $0300-$03FF, indexed by its own frame count at $12. The machine's memory
; hash thus follows every byte the game read.

.segment "HEADER"
    .byte "NES", $1A
    .byte 2                 ; 32 KB PRG ROM
    .byte 1                 ; 8 KB CHR ROM
    .byte $00, $00
    .res 8, 0

.segment "CODE"

reset:
    sei
    cld
    ldx #$FF
    txs
    lda #$00
    sta $2001               ; rendering off
@wait_vblank:
    bit $2002
    bpl @wait_vblank
    lda #$80
    sta $2000               ; NMI on
forever:
    jmp forever

nmi:
    lda #1
    sta $4016               ; strobe both ports
    lda #0
    sta $4016
    ldy #8
@bits:
    lda $4016
    lsr a                   ; bit 0 into carry
    rol $10
    lda $4017
    lsr a
    rol $11
    dey
    bne @bits
    ldx $12
    lda $10
    sta $0300,x
    inc $12
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq

.segment "CHARS"
