; Small routines for the isolated-call tests (tests/unit/mod_calls_test.cpp).
; A jump table at $8000 gives routine n the entry $8000 + 3n.

.segment "HEADER"
    .byte "NES", $1A
    .byte 2             ; 32 KB PRG ROM
    .byte 0             ; CHR RAM
    .byte $00, $00      ; mapper 0, horizontal mirroring
    .byte 1             ; 8 KB PRG-RAM
    .res 7, 0

.segment "CODE"
    jmp returns         ; $8000: 0 returned
    jmp pulls_too_much  ; $8003: 2 the stack rose above the caller's
    jmp loops           ; $8006: 1 the budget ran out
    jmp jams            ; $8009: 3 the CPU jammed
    jmp writes_ram      ; $800C: changes CPU RAM, PRG-RAM and registers
    jmp writes_devices  ; $800F: stores to the PPU and the APU
    jmp calls_inner     ; $8012: a nested JSR that returns

returns:
    lda #$42
    sta $10
    ldx #$07
    rts

pulls_too_much:
    pla
    pla
    rts

loops:
    inc $11
    jmp loops

jams:
    .byte $02           ; KIL

writes_ram:
    lda #$55
    sta $0300
    sta $6000
    lda #$11
    ldx #$22
    ldy #$33
    sec
    rts

writes_devices:
    lda #$55
    sta $0301
    lda #$80
    sta $2000
    lda #$3F
    sta $4000
    rts

calls_inner:
    jsr returns
    iny
    rts

reset:
    sei
    ldx #$FF
    txs
idle:
    jmp idle

nmi:
irq:
    rti

; A run of KIL bytes: every address in it is a routine that jams at once.
.segment "JAMS"
    .res 128, $02

.segment "VECTORS"
    .word nmi, reset, irq
