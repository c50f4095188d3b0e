; Plays one tone for the audio checks (mmc5_audio_test.py), after a quiet
; third of a second in which the power-on levels settle. The test patches
; the settings at $E010 to choose the tone:
;   mode 0: MMC5 pulse 1, 50 % duty, constant volume 15, at `period`
;   mode 1: the console's pulse 1 the same way, for comparison
;   mode 2: MMC5 PCM written as a square wave between `level_low` and
;           `level_high`, each half `half` times round a five-cycle loop
;           (a period of 10 x half + 21 CPU cycles)
;   mode 3: the console's DMC output stepped up from 0 to `level_high` & $7F,
;           for comparison of the step's sign

level_low_zp  = $00
level_high_zp = $01
half_zp       = $02

.segment "HEADER"
    .byte "NES", $1A, 4, 4, $50, $00    ; 64 KB PRG, 32 KB CHR, mapper 5
    .res 8, 0

.segment "CODE"
    .byte "mmc5 tone", 0, 0, 0, 0, 0, 0, 0
mode:       .byte 0         ; $E010
period:     .word 253       ; $E011: 1789773 / (16 x 254) = 440.4 Hz
half:       .byte 100       ; $E013
level_low:  .byte $01       ; $E014
level_high: .byte $23       ; $E015

reset:
    sei
    cld
    ldx #$FF
    txs
    lda #$40                ; frame IRQ off
    sta $4017
    lda level_low
    sta level_low_zp
    sta $5011               ; the PCM leaves its power-on $FF now
    lda level_high
    sta level_high_zp
    lda half
    sta half_zp

    ldy #0                  ; quiet: 2 x 256 x 256 x 5 cycles
    ldx #0
@quiet:
    dex
    bne @quiet
    dey
    bne @quiet
@quiet2:
    dex
    bne @quiet2
    dey
    bne @quiet2

    lda mode
    beq mmc5_pulse
    cmp #1
    beq apu_pulse
    cmp #2
    beq pcm_square
    lda level_high
    and #$7F
    sta $4011
forever:
    jmp forever

mmc5_pulse:
    lda #$01
    sta $5015
    lda #$BF                ; 50 % duty, length halted, constant volume 15
    sta $5000
    lda period
    sta $5002
    lda period+1
    and #$07
    sta $5003
    jmp forever

apu_pulse:
    lda #$01
    sta $4015
    lda #$BF
    sta $4000
    lda #$08                ; sweep off
    sta $4001
    lda period
    sta $4002
    lda period+1
    and #$07
    sta $4003
    jmp forever

; From the store of the high level to the store of the low one:
; 3 + (5 x half - 1) + 3 + 4 cycles; back to the high one: 3 + (5 x half - 1)
; + 3 + 3 + 4. The whole program fits in page $E0, so no branch crosses a
; page.
pcm_square:
    lda level_high_zp       ; 3
    sta $5011               ; 4
    ldx half_zp             ; 3
@high:
    dex                     ; 2
    bne @high               ; 3, 2 at the end
    lda level_low_zp        ; 3
    sta $5011               ; 4
    ldx half_zp             ; 3
@low:
    dex
    bne @low
    jmp pcm_square          ; 3

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
