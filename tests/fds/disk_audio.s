; A disk program that plays the adapter's wavetable voice: a square wave
; table, then the register writes of its settings file (file 2 at $6800:
; pairs of register offset from $4000 and value, ending with $FF).
.segment "MAIN"
Start:
    lda #$80                ; wave table writes on
    sta $4089
    ldx #0
@table:
    lda #63
    cpx #32
    bcc @high
    lda #0
@high:
    sta $4040,x
    inx
    cpx #64
    bne @table
    ldy #0
@setting:
    ldx $6800,y
    cpx #$FF
    beq Idle
    lda $6801,y
    sta $4000,x
    iny
    iny
    bne @setting
Idle:
    jmp Idle

Nmi:
Irq:
    rti

.segment "SAVE"
    .byte $FF

.segment "VECTORS"
    .word Nmi, Nmi, Nmi, Start, Irq
