; A program in place of the disk-system BIOS for the tests of the drive's
; register reads (ppu_lag_test.cpp, interp_reads_test.cpp): its main loop
; runs from the adapter's RAM at $8000 and polls the drive's status as the
; BIOS waits for a byte, reading each byte the drive hands over, while the
; interval timer raises its IRQ at an odd period. Most status reads find
; nothing to acknowledge and leave the lag's quiet stretch going; a read
; just after the timer fired acknowledges its IRQ before the CPU takes it
; or inside the IRQ handler. An IRQ line left up, or a drive step, a byte
; or a read at another cycle, changes the RAM in the hash lines.

.include "disk_lag_program.inc"

ram_loop = $8000        ; where the main loop runs
DRIVE_STREAMING = $45   ; motor on, reading, transfers on, no byte IRQs
seen     = $08          ; timer IRQs the main loop acknowledged

.include "program_start.inc"

.segment "CODE"
reset:
    reset_cpu
    frame_irq_off
    wait_two_vblanks

    timer_irq_every 1237  ; an odd period
    lda #DRIVE_STREAMING
    sta DRIVE_CTRL

    start_loop_in_ram loop_size

; The main loop, copied to RAM.
loop_code:
.org ram_loop
poll:
    lda DRIVE_STAT
    lsr a               ; the timer's IRQ, acknowledged here
    bcc @no_timer
    inc seen
@no_timer:
    lsr a               ; a byte to take
    bcc @no_byte
    lda READ_DATA
    eor fold
    sta fold
@no_byte:
    inc work
    bne poll
    inc work+1
    jmp poll
loop_size = * - ram_loop
.reloc

irq:
    drive_irq_handler

nmi:
    nmi_frame_start
    eor fold
    eor seen
    sta results,x
    pla
    tax
    pla
    rti

.segment "VECTORS"
    .word nmi, reset, irq
