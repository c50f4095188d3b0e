; Plays pulse 1 with a 50 % duty at constant volume 15, at the period held
; in the word at $8010, then loops forever. The audio pitch test patches
; that word to try other periods with the same image.

.include "program_start.inc"

nrom_program_header 0

.segment "CODE"
    .byte "apu pulse tone", 0, 0
period:
    .word 253           ; 1789773 / (16 x 254) = 440.4 Hz

reset:
    reset_cpu
    frame_irq_off       ; and the 4-step sequence
    lda #$01            ; pulse 1 on
    sta $4015
    lda #$BF            ; 50 % duty, length halted, constant volume 15
    sta $4000
    lda #$08            ; sweep off; negate keeps the target in range
    sta $4001
    lda period
    sta $4002
    lda period+1
    and #$07
    sta $4003
forever:
    jmp forever

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
