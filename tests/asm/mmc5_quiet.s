; The MMC5's CPU-cycle steps while the PPU lags and the CPU only counts: the
; main loop spins in RAM (reading ExRAM, PRG-RAM and the multiplier's
; product, and calling board_writes, whose writes change nothing the steps
; count either: the multiplier, PRG-RAM and its protection, its banks at
; $6000 and $8000, the PRG mode, the bank at $C000 that holds the code being
; run and the one at $E000 that holds the vectors, the PCM's level) for a stretch whose
; length moves from frame to frame, then looks at the board once, in turn:
; $5015 every other time (the pulses' length counters, which the
; quarter-frame clock runs out), $5204 (the in-frame flag and the scanline
; IRQ's; in one frame of four right after switching rendering off, where the
; count of cycles without a read strobe decides it), $5209 (the timer's
; flag), or the PCM (a zero written in write mode, a zero read from $8000 in
; read mode, both of which raise its IRQ where enabled); in another frame of
; four it first polls $2002 through the frame. The NMI arms the timer with a
; count that moves from frame to frame, restarts the pulses, and picks by
; the frame number: rendering on or off for the whole frame (the read strobe
; following the dots or held down), the scanline IRQ on or off, and the
; PCM's mode. The IRQ handler acknowledges every source, logs the main
; loop's count at each IRQ and arms the timer again, shorter. Nothing here
; judges itself: the tests run it stepping and lagging and compare every
; frame.

.include "program_start.inc"

.segment "HEADER"
    .byte "NES", $1A, 4, 4, $50, $00    ; 64 KB PRG, 32 KB CHR, mapper 5
    .res 8, 0

frame     = $00
work      = $01     ; two bytes
turn      = $03
sum       = $04
irq_count = $05
poll_due  = $06
irq_log   = $10     ; the main loop's count at each IRQ of the frame (eight)
rendering = $0A
bank6_nmis = $0B    ; interrupts that came while bank 6 held the vectors
bank6_irqs = $0C

; The PCM's read mode reads the byte at $8000 + X: zeros and others in turn.
.segment "BANK0"
pcm_bytes:
.repeat 256, index
    .byte <(index & 3) * $40
.endrepeat

; Reads every IRQ source's flag, which acknowledges it, into the sum.
.macro acknowledge_irq_sources
    lda $5209
    ora $5010
    ora $5204
    eor sum
    sta sum
.endmacro

; board_writes, at $C000 in banks 4 and 5 alike but for which bank it
; switches to in the middle of itself (the code goes on in the other copy)
; and the mark that copy leaves. Bank 6 holds the vectors meanwhile.
.macro board_writes_copy segment_name, other_bank, mark
.segment segment_name
    txa                 ; PRG-RAM writable on every other call only
    lsr a
    lsr a
    and #1
    sta $5103
    lda #2
    sta $5102
    lda $6000,x         ; read back what an earlier turn wrote
    ora $5205
    stx $5205           ; the multiplier's factors
    sta $5206
    sta $6000,x         ; dropped on the other calls
    and #7              ; a PRG-RAM bank at $6000 that moves
    sta $5113
    lda #$86            ; bank 6 at $E000: the vectors move
    sta $5117
    lda #other_bank     ; the other copy here: the next fetch comes from it
    sta $5116
    lda #mark
    eor sum
    sta sum
    txa                 ; PRG-RAM at $8000 too, in a bank that moves
    and #7
    sta $5114
    lda $8000,x
    adc sum
    sta $8000,x
    eor $8001,x
    sta sum
    sta $5011           ; the PCM's level, now and then 0 (its IRQ's flag)
    lda #$80            ; ROM bank 0 at $8000 again (the PCM's bytes)
    sta $5114
    lda #3              ; the PRG mode, written again
    sta $5100
    lda #$87            ; bank 7 at $E000 again
    sta $5117
    rts
.endmacro
board_writes_copy "BANK4", $85, $5A
board_writes_copy "BANK5", $84, $A5
board_writes = $C000

; The interrupts that come while bank 6 sits at $E000.
.segment "BANK6"
bank6_nmi:
    inc bank6_nmis
    rti
bank6_irq:
    pha
    acknowledge_irq_sources
    inc bank6_irqs
    pla
    rti

.segment "VECTORS6"
    .word bank6_nmi, bank6_nmi, bank6_irq    ; no reset comes while it is there

.segment "CHARS"
.repeat 8192, offset
    .byte <(offset * 7 + 3)
.endrepeat

.segment "CODE"
reset:
    reset_cpu
    frame_irq_off
    wait_two_vblanks
    lda #3              ; 8 KB PRG banks; ROM at $8000 from bank 0
    sta $5100
    lda #$80
    sta $5114
    lda #$84            ; board_writes' first copy at $C000
    sta $5116
    lda #$44            ; vertical mirroring of CIRAM
    sta $5105
    lda #$03            ; both pulses on
    sta $5015
    lda #$80            ; NMI on
    sta $2000
    cli

main:
    lda poll_due        ; in one frame of four, a $2002 poll through the frame
    beq @spin_length
    lda #0
    sta poll_due
@poll:
    bit $2002
    bpl @poll
@spin_length:
    lda frame           ; a spin of 9 to 40 turns
    and #$1F
    adc #9
    tax
@spin:
    lda $5C00,x         ; ExRAM, PRG-RAM and the product: reads that change nothing
    ora $6000,x
    ora $5205
    txa                 ; board_writes on every fourth turn
    and #3
    cmp #1
    bne @no_writes
    jsr board_writes
@no_writes:
    inc work
    bne @counted
    inc work+1
@counted:
    dex
    bne @spin
    inc turn
    lda turn
    and #3
    beq @status
    cmp #2
    beq @pcm
    lda $5015           ; every other turn
    jmp @fold
@status:
    lda frame           ; in one frame of four, rendering off and back on
    and #3
    cmp #2
    bne @read_status
    lda #0
    sta $2001
    lda $5204
    ldx #rendering
    stx $2001
    jmp @fold
@read_status:
    lda turn
    and #4
    beq @timer
    lda $5204
    jmp @fold
@timer:
    lda $5209
    jmp @fold
@pcm:
    lda #0              ; a zero written, then one read
    sta $5011
    ldx work
    lda pcm_bytes,x
@fold:
    eor sum
    rol a
    sta sum
    jmp main

nmi:
    pha
    txa
    pha
    inc frame
    lda #0
    sta irq_count
    lda frame
    and #3
    cmp #1
    bne @no_poll
    sta poll_due
@no_poll:
    lda frame           ; rendering off in one frame of four
    and #3
    cmp #3
    lda #rendering
    bcc @view
    lda #0
@view:
    sta $2001
    lda frame           ; the timer: about $0700 + frame * 21 cycles
    asl a
    asl a
    adc frame
    asl a
    asl a
    adc frame
    tax
    lda #7
    adc #0
    sta $520A
    stx $5209
    lda frame           ; the scanline IRQ at line 40 + frame & 63 in half the frames
    and #63
    adc #40
    sta $5203
    lda frame
    and #4
    beq @no_scanline_irq
    lda #$80
@no_scanline_irq:
    sta $5204
    lda frame           ; the PCM: write mode, its IRQ, read mode, both
    lsr a
    lsr a
    lsr a
    and #3
    tax
    lda pcm_modes,x
    sta $5010
    lda frame           ; the pulses: periods that move
    sta $5002
    sta $5006
    lda #$18            ; and lengths of 2 and 4, run out within the frame
    sta $5003
    lda #$28
    sta $5007
    lda #$9F            ; constant volume
    sta $5000
    lda #$46            ; the envelope decaying
    sta $5004
    pla
    tax
    pla
    rti

pcm_modes:
    .byte $00, $80, $81, $01

irq:
    pha
    txa
    pha
    acknowledge_irq_sources
    ldx irq_count
    cpx #8
    bcs @logged
    lda work
    sta irq_log,x
    inc irq_count
    txa                 ; the timer again, shorter: $0200 - irq_count * 64
    asl a
    asl a
    asl a
    asl a
    asl a
    asl a
    eor #$FF
    sta $5209
    lda #1
    sta $520A
@logged:
    pla
    tax
    pla
    rti

.segment "VECTORS"
    .word nmi, reset, irq
