; The sprite-overflow flag ($2002 bit 5) when rendering is switched off
; before the sprites' line and on again later in the same frame: the flag
; must stay clear where the evaluation did not run, and set where it did.
; Nine sprites (entries 0-8, so that the OAM row a mid-frame switch-off
; copies can only add sprites on the line) sit at Y 119: lines 120-127.
; Each case polls $2002 at two points of its frame and again at line 240.
;
; Result at $F8: 1 when every poll matched, else 2 + the index of the first
; poll that did not. $10 onward: bit 5 of each poll, three per case.

.include "cycle_delay.inc"
.include "program_start.inc"
.include "sprite_overflow.inc"

nrom_program_header 0

result  = $F8
flags   = $10

nine_on_line    = $02   ; OAM page: nine sprites at Y 119
none_on_screen  = $03   ; every sprite at Y 240

show_all = $1E
no_line  = 0            ; a case that does not switch

; About 540 cycles pass from the vertical blank's poll to the end of the
; frame's set-up.
setup_cycles = 540
poll_cycles  = 9        ; lda $2002, and #$20, sta

.segment "CODE"
    cycle_delay_routines
    overflow_routines

; Positions are in dots from the start of line 0 (line * 341 + dot).
; Waits from position FROM (no_line: the set-up's end) to position TO.
.macro wait_to from, to, spent
    .if from = no_line
        delay (21 * 341 + to) / 3 - setup_cycles - spent
    .else
        delay (to - from) / 3 - spent
    .endif
.endmacro

.macro poll index
    lda $2002
    and #$20
    sta flags + index
.endmacro

; A whole frame with rendering on and no sprite on screen (the OAM a
; mid-frame switch-off corrupts lands there, harmlessly), then the case's
; frame with the nine sprites, from the set-up's end.
.macro case_frame
    jsr wait_vblank
    lda #0
    sta $2001
    lda #none_on_screen
    sta $4014
    lda #show_all
    sta $2001
    jsr wait_vblank
    lda #0
    sta $2001
    lda #nine_on_line
    sta $4014
    lda #show_all
    sta $2001
.endmacro

; OFF and ON: where rendering goes off and on again (no_line: it stays on);
; POLL1 and POLL2: where $2002 is read, given in the order of the events
; (POLL1 before ON, or after it). A third read comes at line 240, before
; the vertical blank (a poll for the blank could miss it and read the next
; frame's flag).
.macro switch_case off, poll1, on, poll2, index
    case_frame
    .if off = no_line
        wait_to no_line, poll1, 0
        poll index * 3
        wait_to poll1, poll2, poll_cycles
        poll index * 3 + 1
    .elseif poll1 < on
        wait_to no_line, off, 0
        lda #0
        sta $2001
        wait_to off, poll1, 6
        poll index * 3
        wait_to poll1, on, poll_cycles
        lda #show_all
        sta $2001
        wait_to on, poll2, 6
        poll index * 3 + 1
    .else
        wait_to no_line, off, 0
        lda #0
        sta $2001
        wait_to off, on, 6
        lda #show_all
        sta $2001
        wait_to on, poll1, 6
        poll index * 3
        wait_to poll1, poll2, poll_cycles
        poll index * 3 + 1
    .endif
    wait_to poll2, 240 * 341 + 100, poll_cycles
    poll index * 3 + 2
.endmacro

; Line L, dot D as a position.
.define at(l, d) ((l) * 341 + (d))

reset:
    reset_cpu
    ppu_off
    sta result
    jsr wait_vblank
    jsr wait_vblank
    fill_page nine_on_line, 0, 9, 240
    fill_page none_on_screen, 0, 0, 240

    ; Rendering stays on: clear before the sprites' evaluation, set after.
    switch_case no_line, at(118, 0), no_line, at(121, 0), 0
    ; Off before the line, on after the sprites' last line: never set.
    switch_case at(100, 0), at(125, 0), at(130, 0), at(135, 0), 1
    ; Off before the line, on while the sprites still cover lines: set
    ; only from that line's evaluation on.
    switch_case at(100, 0), at(122, 0), at(124, 0), at(126, 0), 2
    ; Off after the evaluation of line 120 set it: it stays set.
    switch_case at(121, 0), at(125, 0), at(130, 0), at(135, 0), 3
    ; Off before the line and on again near the picture's end.
    switch_case at(100, 0), at(125, 0), at(230, 0), at(235, 0), 4
    ; Off on the line before, early in its evaluation (the ninth entry is
    ; reached near dot 130), on again after the sprites.
    switch_case at(119, 40), at(122, 0), at(130, 0), at(135, 0), 5
    ; Off on the line before, after its evaluation found the ninth.
    switch_case at(119, 220), at(122, 0), at(130, 0), at(135, 0), 6
    ; Off during the line's own evaluation of the next, on at its end.
    switch_case at(119, 40), at(119, 300), at(120, 10), at(125, 0), 7
    jsr polled_case

    judge_flags flags, expected, poll_count, result

; Off before the line with $2002 read over and over until just before the
; switch-on (the reads must never see the flag), then read until the flag
; shows: flags + 24 ORs the first reads, flags + 25 counts the second ones.
polled_case:
    case_frame
    wait_to no_line, at(100, 0), 0
    lda #0
    sta $2001
    sta flags + 24
    ldy #polls_while_off
poll_off:
    lda $2002
    and #$20
    ora flags + 24
    sta flags + 24
    dey
    bne poll_off
    lda #show_all
    sta $2001
    ldx #0
poll_on:
    inx
    beq gave_up
    lda $2002
    and #$20
    beq poll_on
gave_up:
    stx flags + 25
    rts

; Lines 100 to 123, at 17 cycles a read.
polls_while_off = 23 * 341 / 3 / 17
any = overflow_any

expected:
    .byte $00, $20, $20
    .byte $00, $00, $00
    .byte $00, $20, $20
    .byte $20, $20, $20
    .byte $00, $00, $00
    .byte $00, $00, $00
    .byte $20, $20, $20
    .byte $00, $20, $20
    .byte $00, any
poll_count = * - expected

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
