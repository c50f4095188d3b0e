; A program in place of the disk-system BIOS for the lagging PPU's test of
; the drive's counting steps (tests/unit/ppu_lag_test.cpp): the main loop
; runs from the adapter's RAM at $6000 and does RAM work only, so the lag's
; quiet cycles run through most of each frame while the drive counts. Each
; frame the NMI puts the drive in another state (the motor off, the head
; moving with transfers off, held at the start by the transfer reset,
; streaming with byte IRQs) and the sound unit in another (its volume
; envelope rising or falling, its envelopes off, the wave halted), while
; the interval timer raises its IRQ at an odd period. The sound unit's
; envelopes reload often and move its gains; the modulator and the wave
; step between them. A drive step, a timer IRQ or a sound clock at another
; cycle changes the RAM or the adapter's record in the hash lines.

.include "disk_lag_program.inc"

ram_loop = $6000        ; where the main loop runs

WAVE       = $4040
VOLUME     = $4080
FREQ_LOW   = $4082
FREQ_HIGH  = $4083
MOD_ENV    = $4084
MOD_LOW    = $4086
MOD_HIGH   = $4087
MOD_TABLE  = $4088
WAVE_CTRL  = $4089
ENV_SPEED  = $408A

.include "program_start.inc"

.segment "CODE"
reset:
    reset_cpu
    frame_irq_off
    wait_two_vblanks

    lda #$83            ; disk and sound registers on
    sta ENABLES
    lda #$80            ; a triangle in the wave table
    sta WAVE_CTRL
    ldx #0
@wave:
    txa
    cpx #32
    bcc @rising
    eor #$3F
@rising:
    sta WAVE,x
    inx
    cpx #64
    bne @wave
    lda #$00            ; table writes off, full master volume
    sta WAVE_CTRL
    lda #$08            ; envelopes tick every (speed + 1) * 64 clocks
    sta ENV_SPEED
    lda #$80            ; the modulator off while its table fills
    sta MOD_HIGH
    ldx #32
@table:
    txa
    and #$07
    sta MOD_TABLE
    dex
    bne @table
    lda #$C0            ; the modulator steps every 342 clocks or so
    sta MOD_LOW
    lda #$00
    sta MOD_HIGH
    lda #$43            ; its envelope rises
    sta MOD_ENV
    lda #$45            ; the volume envelope rises
    sta VOLUME
    lda #$03            ; pitch $203
    sta FREQ_LOW
    lda #$02
    sta FREQ_HIGH

    lda #<2345          ; the timer: an odd period, repeating
    sta TIMER_LOW
    lda #>2345
    sta TIMER_HIGH
    lda #$03
    sta TIMER_CTRL

    start_loop_in_ram loop_end - loop_code

; The main loop, copied to RAM (its branch assembled for $6000).
loop_code:
    .byte $E6, work             ; $6000 inc work
    .byte $D0, $FC              ; $6002 bne $6000
    .byte $E6, work+1           ; $6004 inc work+1
    .byte $4C, <ram_loop, >ram_loop  ; $6006 jmp $6000
loop_end:

; The drive's state by frame: motor off; moving, transfers off; held by
; the transfer reset; streaming with byte IRQs.
drive_states: .byte $04, $05, $07, $C5
; The sound unit's, each for two frames: the volume envelope rising,
; falling; the envelopes off (bit 6); the wave halted (bit 7).
volume_states: .byte $45, $45, $05, $05, $45, $45, $05, $05
pitch_states:  .byte $02, $02, $02, $02, $42, $42, $82, $82

irq:
    drive_irq_handler

nmi:
    nmi_frame_start
    sta results,x
    lda frame
    and #$03
    tax
    lda drive_states,x
    sta DRIVE_CTRL
    lda frame
    lsr a
    and #$07
    tax
    lda pitch_states,x
    sta FREQ_HIGH
    lda frame           ; the volume envelope restarts every other frame
    and #$01
    bne @volume_runs
    lda volume_states,x
    sta VOLUME
@volume_runs:
    pla
    tax
    pla
    rti

.segment "VECTORS"
    .word nmi, reset, irq
