; Test program for RAM views and the capture log: the reset code copies two
; routines into RAM and calls them, rewrites an operand of the first, calls
; the routines again, runs a routine from the stack page, then waits.
;   $0300: LDA #$11 / STA $10 / INC $11 / RTS
;   $0320: INC $0324 / RTS / a data byte at $0324 (the routine changes it)
;   $0180: INX / RTS (stack page: counted, never captured)

.setcpu "6502X"

.segment "HEADER"
    .byte "NES", $1A, 2, 1, $00, $00
    .res 8, 0

.segment "CODE"
.org $8000

reset:
    sei
    cld
    ldx #$FF
    txs
    ldx #0
@copy_a:
    lda routine_a,x
    sta $0300,x
    inx
    cpx #routine_a_end - routine_a
    bne @copy_a
    ldx #0
@copy_b:
    lda routine_b,x
    sta $0320,x
    inx
    cpx #routine_b_end - routine_b
    bne @copy_b
    ldx #0
@copy_stack:
    lda routine_stack,x
    sta $0180,x
    inx
    cpx #routine_stack_end - routine_stack
    bne @copy_stack
    jsr $0300
    jsr $0320
    jsr $0300
    jsr $0320
    lda #$55                ; the immediate operand of $0300's LDA
    sta $0301
    jsr $0300
    jsr $0180
wait:
    jmp wait

routine_a:
    lda #$11
    sta $10
    inc $11
    rts
routine_a_end:

routine_b:
    .byte $EE, $24, $03     ; INC $0324
    rts
    .byte $00
routine_b_end:

routine_stack:
    inx
    rts
routine_stack_end:

nmi:
irq:
    rti

.res $FFFA - *, $EA
    .word nmi, reset, irq

.segment "CHARS"
    .res $2000, 0
