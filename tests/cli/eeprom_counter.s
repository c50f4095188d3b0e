; Counts its own power-ons in the 24C02 EEPROM of a Bandai LZ93D50 board:
; at every start it reads the byte at EEPROM address $10 through the serial
; lines of $800D, adds one and writes it back. An EEPROM save that is loaded
; and stored byte for byte makes the count grow run by run and leaves the
; other 255 bytes as they were.

byte = $00

.segment "HEADER"
    .byte "NES", $1A
    .byte 2                 ; 32 KB PRG ROM
    .byte 1                 ; 8 KB CHR ROM
    .byte $02               ; mapper 16, battery
    .byte $18               ; NES 2.0
    .byte 0, 0
    .byte $20               ; no PRG-RAM; 256 bytes of EEPROM (64 << 2)
    .res 5, 0

.segment "CODE"

; $800D: bit 5 the clock, bit 6 the data line, bit 7 releases the data line
; and lets $6000-$7FFF read it back in bit 4.
CLOCK   = $20
RELEASE = $C0

.macro lines value
    lda #value
    sta $800D
.endmacro

start_condition:
    lines RELEASE
    lines RELEASE | CLOCK
    lines CLOCK             ; data falls while the clock is high
    lines 0
    rts

stop_condition:
    lines 0
    lines CLOCK
    lines RELEASE | CLOCK   ; data rises while the clock is high
    rts

; Sends A, most significant bit first, then clocks the chip's acknowledge.
send:
    sta byte
    ldx #8
@bit:
    lda #0
    asl byte
    bcc @low
    lda #RELEASE
@low:
    sta $800D
    ora #CLOCK
    sta $800D
    and #<~CLOCK
    sta $800D
    dex
    bne @bit
    lines RELEASE
    lines RELEASE | CLOCK
    lines RELEASE
    rts

; Receives a byte into A and answers it with no acknowledge (the last one).
receive:
    ldx #8
@bit:
    lines RELEASE
    lines RELEASE | CLOCK
    lda $6000
    and #$10
    cmp #$10                ; carry = the data line
    rol byte
    dex
    bne @bit
    lines RELEASE
    lines RELEASE | CLOCK
    lines RELEASE
    lda byte
    rts

reset:
    sei
    cld
    ldx #$FF
    txs
    jsr start_condition     ; set the word address, then read
    lda #$A0
    jsr send
    lda #$10
    jsr send
    jsr start_condition
    lda #$A1
    jsr send
    jsr receive
    pha
    jsr stop_condition
    jsr start_condition     ; write it back plus one
    lda #$A0
    jsr send
    lda #$10
    jsr send
    pla
    clc
    adc #1
    jsr send
    jsr stop_condition
forever:
    jmp forever

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
