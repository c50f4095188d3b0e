; Plays a board's expansion sound in steps the audio test measures from the
; WAV (tests/cli/cli_expansion_audio_test.py), built once per chip with
; -D CHIP=n:
;   frame 20: a constant level (where the chip can hold one), so the first
;             samples after the step show the sign and gain of the mix;
;   frame 40: tone A at about 440 Hz;
;   frame 80: tone B (VRC6 only: the saw at about 440 Hz).
; The NMI counts frames; the main loop waits on the count.

CHIP_VRC6 = 1
CHIP_5B   = 2
CHIP_N163 = 3
CHIP_VRC7 = 4

frames  = $00

.include "program_start.inc"

.segment "HEADER"
    .byte "NES", $1A
    .byte 2             ; 32 KB PRG ROM
    .byte 1             ; 8 KB CHR ROM (the Namco 163 has no CHR-RAM form)
.if CHIP = CHIP_VRC6
    .byte $80, $10      ; mapper 24
.elseif CHIP = CHIP_5B
    .byte $50, $40      ; mapper 69
.elseif CHIP = CHIP_N163
    .byte $30, $10      ; mapper 19
.else
    .byte $50, $50      ; mapper 85
.endif
    .res 8, 0

.segment "CODE"

; One register write. Plain absolute stores: an indexed or indirect store
; would read the address first, and a read of the Namco 163's data port
; moves its address on.
.macro poke address, value
    lda #value
    sta address
.endmacro

; Waits until the frame count reaches n.
.macro wait_until n
.local spin
spin:
    lda frames
    cmp #n
    bcc spin
.endmacro

reset:
    reset_cpu
    frame_irq_off
    lda #0
    sta frames
    lda #$80            ; NMI on
    sta $2000
    jsr setup
    wait_until 20
    jsr level
    wait_until 40
    jsr tone_a
    wait_until 80
    jsr tone_b
forever:
    jmp forever

nmi:
    inc frames
    rti

irq:
    rti

.if CHIP = CHIP_VRC6
setup:
    rts
level:                  ; pulse 1 in constant mode at volume 15
    poke $9000, $8F
    poke $9002, $80
    rts
tone_a:                 ; pulse 1: 50 % duty, 1789773 / (16 x 254) = 440.4 Hz
    poke $9000, $7F
    poke $9001, 253
    poke $9002, $80
    rts
tone_b:                 ; pulse off; the saw: 1789773 / (14 x 290) = 440.8 Hz
    poke $9002, $00
    poke $B000, $20
    poke $B001, <289
    poke $B002, $80 | >289
    rts

.elseif CHIP = CHIP_5B
setup:
    rts
; $C000 latches the register address, $E000 writes it.
level:                  ; channel A at volume 15 with tone and noise masked off: a constant level
    poke $C000, 7
    poke $E000, $3F
    poke $C000, 8
    poke $E000, $0F
    rts
tone_a:                 ; tone A: 1789773 / (32 x 127) = 440.4 Hz
    poke $C000, 0
    poke $E000, 127
    poke $C000, 1
    poke $E000, 0
    poke $C000, 7
    poke $E000, $3E
    rts
tone_b:
    rts

.elseif CHIP = CHIP_N163
; $F800 sets the sound RAM address (bit 7: auto-increment), $4800 the data.
setup:                  ; a 16-sample wave at 0: 8 samples of 15, 8 of 0
    poke $F800, $80
    poke $4800, $FF
    poke $4800, $FF
    poke $4800, $FF
    poke $4800, $FF
    poke $4800, $00
    poke $4800, $00
    poke $4800, $00
    poke $4800, $00
    rts
level:                  ; channel 7 alone, frequency 0: its first sample (15) held at volume 15
    poke $F800, $FC
    poke $4800, $F0      ; length 16, frequency bits 16-17 = 0
    poke $4800, $00      ; phase high
    poke $4800, $00      ; wave address 0
    poke $4800, $0F      ; one channel, volume 15
    rts
tone_a:                 ; frequency 3867: 1789773 x 3867 / (15 x 65536 x 16) = 440.0 Hz
    poke $F800, $F8
    poke $4800, <3867
    poke $4800, $00
    poke $4800, >3867
    rts
tone_b:
    rts

.else
; $9010 latches the FM register address, $9030 writes it; the user
; instrument is a plain sine (modulator silent, multiple 1, no release).
setup:
    poke $E000, $00      ; sound on
    poke $9010, $00
    poke $9030, $21
    poke $9010, $01
    poke $9030, $21
    poke $9010, $02
    poke $9030, $3F
    poke $9010, $03
    poke $9030, $00
    poke $9010, $04
    poke $9030, $F0
    poke $9010, $05
    poke $9030, $F0
    poke $9010, $06
    poke $9030, $0F
    poke $9010, $07
    poke $9030, $0F
    rts
level:
    rts
tone_a:                 ; channel 0, user instrument at full volume, F 290 block 4: 439.9 Hz
    poke $9010, $30
    poke $9030, $00
    poke $9010, $10
    poke $9030, <290
    poke $9010, $20
    poke $9030, $10 | (4 << 1) | >290
    rts
tone_b:
    rts
.endif

.segment "VECTORS"
    .word nmi, reset, irq
