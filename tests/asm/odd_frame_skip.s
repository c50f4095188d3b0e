; Which $2001 writes make an odd frame one dot short.
;
; The console drops one dot at the end of the pre-render line of every odd
; frame when rendering (background or sprites) is enabled at the moment the
; picture unit samples it, late in that line.
;
; Each case: with rendering off, lock onto the vertical-blank flag to the dot
; (the first $2002 read that sees it set, read R). Write $2001 twice: V0 at
; once, V1 at R + T cycles (near the end of the pre-render line, which starts
; about 2271 cycles after R), then switch rendering off again early in the
; next frame. Two frames less one dot after R, $2002 reads set only when that
; frame lost its dot. The case runs twice in a row; since a frame without the
; skip leaves an odd number of frames to the next attempt, one of the two
; attempts always meets an odd frame, so "skipped in either" is the same on
; every console whatever the parity at power-on.
;
; Result at $F8: 1 when every case matched, else 2 + the index of the first
; case that did not. $10 onward: per attempt, the number of extra frames the
; lock took after the measurement read (0 = the dot was skipped).

.include "cycle_delay.inc"
.include "program_start.inc"

nrom_program_header 0

result      = $F8
lock_count  = $F9
attempts    = $10

frame_cycles_plus_dot = 29781   ; one frame and one dot, with rendering off
rendering_off_at = 3800         ; cycles after R: line 12 of the next frame
measure_at = 59561              ; two frames less one dot after R

.segment "CODE"
    cycle_delay_routines

; Reads $2002 once a frame and one dot later each time until the flag reads
; set, counting the misses in lock_count. Called with jsr, the first read is
; 9 cycles after the jsr starts; that last read of the lock is R, and the
; caller goes on at R + 10.
lock_vblank:
    bit $2002
    same_page_branch bmi, locked
    inc lock_count
    delay frame_cycles_plus_dot - 14
    jmp lock_vblank
locked:
    rts

; The coarse wait: returns 9 cycles after the read that saw the flag set.
coarse_vblank:
    bit $2002
    same_page_branch bpl, coarse_vblank
    rts

; One attempt, starting at R + 16; ends locked again, at the new R + 16.
.macro attempt v0, v1, t, slot
    lda #0
    sta lock_count
    lda #v0
    sta $2001           ; written at R + 26
    delay t - 32
    lda #v1
    sta $2001           ; written at R + t
    delay rendering_off_at - t - 6
    lda #0
    sta $2001           ; written at R + rendering_off_at
    delay measure_at - rendering_off_at - 10
    jsr lock_vblank     ; first read at R + measure_at
    lda lock_count
    sta slot
.endmacro

.macro skip_case v0, v1, t, index
    attempt v0, v1, t, attempts + 2 * index
    attempt v0, v1, t, attempts + 2 * index + 1
.endmacro

reset:
    reset_cpu
    ppu_off
    sta result
    wait_two_vblanks
    ; Coarse: within seven cycles after the flag was set; the first fine
    ; read then lands up to 20 dots before the flag.
    jsr coarse_vblank
    delay frame_cycles_plus_dot - 7 - 9 - 9 - 5
    lda #0
    sta lock_count
    jsr lock_vblank
    lda lock_count      ; as an attempt ends, so the first starts at R + 16
    sta lock_count

    ; Background on well before, and at the last cycle that still counts.
    skip_case $00, $08, 2300, 0
    skip_case $00, $08, 2385, 1
    skip_case $00, $08, 2386, 2
    ; Sprites alone shorten it too; with sprites on all along the late
    ; background write changes nothing.
    skip_case $00, $10, 2300, 3
    skip_case $00, $18, 2300, 4
    skip_case $10, $18, 2385, 5
    skip_case $10, $18, 2386, 6
    ; Background off just before the sample, and just after it.
    skip_case $08, $00, 2385, 7
    skip_case $08, $00, 2386, 8

    ; Judge: the dot was skipped in a case when either attempt's lock took
    ; no extra frame.
    ldx #0
judge:
    lda attempts, x
    beq skipped
    lda attempts + 1, x
    beq skipped
    lda #0
    beq compare
skipped:
    lda #1
compare:
    sta $00
    txa
    lsr a
    tay
    lda expected, y
    cmp $00
    bne failed
    inx
    inx
    cpy #case_count - 1
    bne judge
    lda #1
    sta result
    jmp forever
failed:
    tya
    clc
    adc #2
    sta result
forever:
    jmp forever

; 1 where the frame loses its dot.
expected:
    .byte 1, 1, 0, 1, 1, 1, 1, 0, 1
case_count = * - expected

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
