; When the sprite-overflow flag ($2002 bit 5) sets: only from the evaluation
; that actually ran, with the OAM and the sprite height in effect while it
; ran. Nine sprites share line 120 (eight at Y 119; in the height cases the
; ninth sits at Y 111, reaching line 120 only as an 8x16 sprite). Each case
; changes something at the start of line 60 (before the sprites' lines) or
; line 180 (after them), then reads the flag in the following vertical blank.
;
; Result at $F8: 1 when every case matched, else 2 + the index of the first
; case that did not. $10 onward: bit 5 of $2002 per case.

.include "cycle_delay.inc"
.include "program_start.inc"
.include "sprite_overflow.inc"

nrom_program_header 0

result  = $F8
flags   = $10

; OAM pages in RAM, copied in by DMA.
nine_on_line    = $02   ; nine sprites at Y 119
none_on_screen  = $03   ; every sprite at Y 240
tall_ninth      = $04   ; eight at Y 119, one at Y 111
eight_on_line   = $05   ; eight sprites at Y 119

show_all = $1E          ; background and sprites, left columns too

; What a case does at the start of its line.
act_none = 0
act_mask = 1            ; writes ARG to $2001
act_ctrl = 2            ; writes ARG to $2000
act_oam  = 3            ; rendering off, OAM DMA from page ARG, rendering on

.segment "CODE"
    cycle_delay_routines
    overflow_routines

.macro overflow_case page, ctrl, line, act, arg, index
    ; A whole frame with rendering on and no sprite on screen: the OAM
    ; corruption a mid-frame switch-off left pending lands here, harmlessly.
    jsr wait_vblank
    lda #0
    sta $2001
    lda #none_on_screen
    sta $4014
    lda #show_all
    sta $2001
    jsr wait_vblank
    ; The case's frame.
    lda #0
    sta $2001
    lda #page
    sta $4014
    lda #ctrl
    sta $2000
    lda #show_all
    sta $2001
    ; Twenty-one lines of vertical blank and pre-render, then LINE lines;
    ; the DMA and the writes above took about 540 cycles.
    delay (21 + line) * 341 / 3 - 540
    .if act = act_mask
        lda #arg
        sta $2001
    .elseif act = act_ctrl
        lda #arg
        sta $2000
    .elseif act = act_oam
        lda #0
        sta $2001
        lda #arg
        sta $4014
        lda #show_all
        sta $2001
    .endif
    jsr wait_vblank
    and #$20
    sta flags + index
.endmacro

reset:
    reset_cpu
    ppu_off
    sta result
    ; The picture unit ignores writes for its first frames.
    jsr wait_vblank
    jsr wait_vblank
    fill_page nine_on_line, 16, 9, 240
    fill_page none_on_screen, 16, 0, 240
    fill_page tall_ninth, 16, 8, 111
    fill_page eight_on_line, 16, 8, 240

    overflow_case nine_on_line,  $00, 60,  act_none, 0, 0
    overflow_case eight_on_line, $00, 60,  act_none, 0, 1
    ; Rendering off before the sprites' lines: their evaluation never ran.
    overflow_case nine_on_line,  $00, 60,  act_mask, 0, 2
    overflow_case nine_on_line,  $00, 180, act_mask, 0, 3
    ; The sprite height in effect when line 120 is evaluated decides.
    overflow_case tall_ninth,    $00, 60,  act_none, 0, 4
    overflow_case tall_ninth,    $20, 60,  act_none, 0, 5
    overflow_case tall_ninth,    $00, 60,  act_ctrl, $20, 6
    overflow_case tall_ninth,    $20, 60,  act_ctrl, $00, 7
    overflow_case tall_ninth,    $20, 180, act_ctrl, $00, 8
    ; So does the OAM in effect then.
    overflow_case nine_on_line,   $00, 60, act_oam, none_on_screen, 9
    overflow_case none_on_screen, $00, 60, act_oam, nine_on_line, 10

    judge_flags flags, expected, case_count, result

expected:
    .byte $20, $00, $00, $20, $00, $20, $20, $00, $20, $00, $20
case_count = * - expected

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
