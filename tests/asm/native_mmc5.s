; Test program for a board whose PRG bank registers lie below $8000: MMC5
; in its power-on PRG mode (four 8 KB windows). The loop at $8000 switches
; bank 1 in under itself with a store to $5114 in the middle of a piece; the
; next instruction comes from bank 1, which switches back. Then it calls a
; routine in each of the banks it switches in at $A000, $C000 and $E000
; through $5115, $5116 and $5117. No flow the translator can follow reaches
; code behind a switch: the test gives those entries as a miss log.

counter = $10
results = $11

.segment "HEADER"
    .byte "NES", $1A, 4, 4, $50, $00    ; 64 KB PRG, 32 KB CHR, mapper 5
    .res 8, 0

.segment "BANK0"
loop:                       ; $8000
    lda #$81
    sta $5114               ; $8002: bank 1 from the next instruction on
    inx                     ; $8005: not reached (bank 1 is mapped here)
    nop
    nop
    nop
    nop
    nop
    inx                     ; $800B: bank 1 switched back
    inc counter
    lda #$82
    sta $5115
    jsr $A000
    sta results
    lda #$83
    sta $5115
    jsr $A000
    sta results+1
    lda #$84
    sta $5116
    jsr $C000
    sta results+2
    lda #$85
    sta $5116
    jsr $C000
    sta results+3
    lda #$86
    sta $5117
    jsr $E000
    sta results+4
    lda #$FF
    sta $5117
    jmp loop

.segment "BANK1"
    .res 5, $02             ; jam opcodes: nothing runs here
    iny                     ; $8005
    lda #$80
    sta $5114               ; $8008: back to bank 0
    .byte $02               ; $800B: not reached

; Each switched-in bank answers with its own mix of the counter.
.macro bank_routine segment_name, number
.segment segment_name
    lda #number * $11
    eor counter
    rts
.endmacro
bank_routine "BANK2", 2
bank_routine "BANK3", 3
bank_routine "BANK4", 4
bank_routine "BANK5", 5
bank_routine "BANK6", 6

.segment "CODE"
reset:                      ; $E000
    sei
    cld
    ldx #$FF
    txs
    ldx #0
    ldy #0
    jmp loop
nmi:
irq:
    rti

.segment "VECTORS6"
    .word nmi, reset, irq
.segment "VECTORS"
    .word nmi, reset, irq
