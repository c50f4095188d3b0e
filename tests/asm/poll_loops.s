; Waits in tight poll loops, for the tests of loops repeated without the
; interpreter (tests/unit/poll_loop_test.cpp). Each frame:
;  - a varying delay (frame * 7 turns), so every loop starts at many dots;
;  - the sprite-0 split: BIT $2002 / BVS until the hit flag is clear, then
;    BIT $2002 / BEQ with A = $C0 until the hit or the vertical blank; every
;    other four frames LDA $2002 / AND #$40 / BNE, then LDA $2002 /
;    AND #$C0 / BEQ;
;  - one of eight waits for the NMI handler, chosen by the frame's low bits:
;    LDA zp / BEQ, CMP zp / BEQ, CPX abs / BEQ, BIT abs / BPL, and with an
;    immediate between read and branch: LDA zp / CMP # / BNE, LDX abs /
;    CPX # / BNE, LDA zp / AND # / BEQ, LDY zp / CPY # / BCC;
;  - what each loop left in the flags and registers is stored in RAM.
; Frames 16-31 play a looping DMC sample (its DMA cycles land inside the
; loops); from frame 32 on the frame IRQ is on and taken; from frame 48 on
; the program waits in a JMP to itself and only the handlers run.
; Built with -D FME7, it runs on the Sunsoft FME-7, a board clocked by the
; CPU: the 5B sound plays a tone throughout, and the board's counter raises
; its IRQ 12288 cycles in and every 65536 after, taken from frame 32 on.

frame   = $00
flag    = $01
nmis    = $02
delay   = $03
rindex  = $04
irqs    = $05
oam     = $0200
word    = $0300
results = $0400

.include "program_start.inc"

.ifdef FME7
program_header $50, 0, $40  ; board 69
.else
nrom_program_header 0
.endif

; Goes to label when A is n (a jump, where a branch might not reach; the
; translated build finds its target, which it would not through a table).
.macro wait_if n, label
    cmp #n
    bne :+
    jmp label
:
.endmacro

.segment "CODE"
reset:
    reset_cpu
    ppu_off
    sta frame           ; counted from 1 whatever RAM held at power-on
    frame_irq_off       ; no frame IRQ until frame 32
    wait_two_vblanks
.ifdef FME7
    jsr fme7_start
.endif

    solid_tile_1
    name_table_0_of_tile_1
    palettes_in_order
    hide_sprites oam    ; all but sprite 0 on line 100
    lda #100
    sta oam+0
    lda #1
    sta oam+1
    lda #0
    sta oam+2
    lda #80
    sta oam+3

    lda #$80            ; NMI on, then rendering on
    sta $2000
    lda #$1E
    sta $2001

main:
    inc frame
    lda frame
    cmp #16
    bne @no_dmc
    lda #$4F            ; a looping sample at the highest rate
    sta $4010
    lda #$00
    sta $4012
    lda #$10
    sta $4013
    sta $4015
@no_dmc:
    lda frame
    cmp #32
    bne @no_irq
    lda #$00            ; the sample off, the frame IRQ on
    sta $4015
    sta $4017
    cli
@no_irq:
    lda frame
    cmp #48
    bcc @no_idle
@idle:
    jmp @idle
@no_idle:
    lda frame           ; delay = frame * 7
    asl a
    asl a
    asl a
    sec
    sbc frame
    sta delay
    tax
@delay:
    dex
    bne @delay

    lda frame
    and #4
    bne @split_masked
@hit_clear:
    bit $2002
    bvs @hit_clear
    lda #$C0
@hit_or_vblank:
    bit $2002
    beq @hit_or_vblank
    jmp @split_done
@split_masked:
    lda $2002
    and #$40
    bne @split_masked
@hit_or_vblank_masked:
    lda $2002
    and #$C0
    beq @hit_or_vblank_masked
@split_done:
    php
    pla
    jsr record

    lda frame           ; the wait of the frame's low bits
    and #7
    wait_if 0, wait_flag
    wait_if 1, wait_count
    wait_if 2, wait_word
    wait_if 3, wait_sign
    wait_if 4, wait_flag_compared
    wait_if 5, wait_sign_compared
    wait_if 6, wait_flag_masked
    jmp wait_flag_below

wait_sign:              ; BIT abs / BPL: the handler sets bit 7
    lda #$00
    sta word+1
@wait:
    bit word+1
    bpl @wait
    php
    pla
    jsr record
    jmp main

wait_flag_compared:     ; LDA zp / CMP # / BNE: the handler sets the flag to 1
    lda #$00
    sta flag
@wait:
    lda flag
    cmp #1
    bne @wait
    php
    pla
    jsr record
    jmp main

wait_sign_compared:     ; LDX abs / CPX # / BNE: the handler sets the byte to $80
    lda #$00
    sta word+1
@wait:
    ldx word+1
    cpx #$80
    bne @wait
    php
    pla
    jsr record
    jmp main

wait_flag_masked:       ; LDA zp / AND # / BEQ
    lda #$00
    sta flag
@wait:
    lda flag
    and #$01
    beq @wait
    php
    pla
    jsr record
    jmp main

wait_flag_below:        ; LDY zp / CPY # / BCC
    lda #$00
    sta flag
@wait:
    ldy flag
    cpy #$01
    bcc @wait
    php
    pla
    jsr record
    jmp main

wait_flag:              ; LDA zp / BEQ: the handler sets the flag
    lda #$00
    sta flag
@wait:
    lda flag
    beq @wait
    jsr record
    jmp main

wait_count:             ; CMP zp / BEQ: the handler counts
    lda nmis
@wait:
    cmp nmis
    beq @wait
    php
    pla
    jsr record
    jmp main

wait_word:              ; CPX abs / BEQ: the handler counts in the word
    ldx word
@wait:
    cpx word
    beq @wait
    txa
    jsr record
    jmp main

record:
    ldx rindex
    sta results,x
    inc rindex
    rts

nmi:
    pha
    inc nmis
    inc word
    lda #1
    sta flag
    lda #$80
    sta word+1
    lda #$00
    sta $2003
    lda #>oam
    sta $4014
    lda #$00
    sta $2005
    sta $2005
    pla
    rti

irq:
    pha
    inc irqs
    lda $4015
.ifdef FME7
    lda #$0D            ; the board's IRQ acknowledged, its counter left running
    sta $8000
    lda #$81
    sta $A000
.endif
    pla
    rti

.ifdef FME7
; One FME-7 or 5B register: the command or address, then the value.
.macro fme7_poke port, register, value
    lda #register
    sta port
    lda #value
    sta port + $2000
.endmacro

fme7_start:
    fme7_poke $C000, $07, $3E   ; the 5B's tone A alone
    fme7_poke $C000, $00, $20   ; at a short period
    fme7_poke $C000, $08, $0F   ; at full volume
    fme7_poke $8000, $0E, $00   ; the counter at $3000
    fme7_poke $8000, $0F, $30
    fme7_poke $8000, $0D, $81   ; counting, and raising the IRQ at 0
    rts
.endif

.segment "VECTORS"
    .word nmi, reset, irq
