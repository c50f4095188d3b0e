; Counts its own power-ons in battery RAM: $6001-$6003 hold "ICE" once the
; RAM has been set up, and $6000 goes up by one at every start. A battery
; save that is loaded and stored correctly makes the count grow run by run.

.segment "HEADER"
    .byte "NES", $1A
    .byte 2                 ; 32 KB PRG ROM
    .byte 0                 ; CHR RAM
    .byte $12               ; mapper 1, battery
    .byte $00
    .byte 1                 ; 8 KB of PRG-RAM
    .res 7, 0

.segment "CODE"

; MMC1 registers take five serial writes, bit 0 first.
.macro mmc1_write address
    .repeat 5
    sta address
    lsr a
    .endrepeat
.endmacro

reset:
    sei
    cld
    ldx #$FF
    txs
    lda #$80                ; reset the shift register
    sta $8000
    lda #$0C                ; 16 KB banks at $8000, the last bank fixed at $C000
    mmc1_write $8000
    lda #$00                ; bank 0, PRG-RAM enabled
    mmc1_write $E000
    lda $6001
    cmp #'I'
    bne @fresh
    lda $6002
    cmp #'C'
    bne @fresh
    lda $6003
    cmp #'E'
    beq @count
@fresh:
    lda #0
    sta $6000
    lda #'I'
    sta $6001
    lda #'C'
    sta $6002
    lda #'E'
    sta $6003
@count:
    inc $6000
forever:
    jmp forever

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
