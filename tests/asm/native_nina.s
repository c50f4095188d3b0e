; Test program for a board whose PRG bank register lies below $8000:
; NINA-001 (mapper 34 with more than 8 KB of CHR), 32 KB PRG banks selected
; by a write to $7FFD. The loop at $8008 switches to bank 1 in the middle of
; a piece; the next instruction comes from bank 1, which switches back.
; Bank 1's code at $800E is reached by no flow the translator can follow:
; the test gives it as a miss-log entry.

.segment "HEADER"
    .byte "NES", $1A, 4, 2, $20, $20    ; 64 KB PRG, 16 KB CHR, mapper 34
    .res 8, 0

.segment "BANK0"
.org $8000
reset:                      ; $8000
    sei
    cld
    ldx #$FF
    txs
    ldx #0
    ldy #0
loop:                       ; $8009
    lda #1
    sta $7FFD               ; $800B: bank 1 from the next instruction on
    inx                     ; $800E: not reached (bank 1 is mapped here)
    nop
    nop
    nop
    nop
    nop
    inx                     ; $8014: bank 1 switched back
    jmp loop
nmi:
irq:
    rti
.res $FFFA - *, $EA
    .word nmi, reset, irq

.segment "BANK1"
.org $8000
.res $800E - *, $02         ; jam opcodes: no flow from bank 1's vectors looks like code
    iny                     ; $800E
    lda #0
    sta $7FFD               ; $8011: back to bank 0
    .byte $02               ; $8014: not reached
.res $FFFA - *, $02
    .word nmi, reset, irq

.segment "CHARS"
    .res $4000, 0
