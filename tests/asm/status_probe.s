; Polls $2002 without pause through whole frames, for the tests of status
; reads answered while the PPU lags (tests/unit/ppu_lag_test.cpp). Every
; change of the returned byte is stored with the poll count at which it
; came, so a bit seen one poll early or late changes the memory hash.
;  - 8x16 sprites: sprite 0 and a row of eight sprites (the overflow
;    search) move to new lines every frame, some off the picture.
;  - Every fourth frame rendering starts late in the frame with the OAM
;    address at 4, so the first evaluation starts at entry 1.
;  - Then rendering stays off and nothing is written for 24 frames: the
;    I/O latch's low bits, set by a write to $2002, run out of charge
;    while the polls go on.
;  - Every fourth frame writes the mask between polls for some lines.
;  - Every fourth frame polls a few times mid-picture between
;    two $2005 writes (the polls clear the write toggle), polls again and
;    then leaves the PPU alone past the frame's end, so that the frame's
;    hash holds what the last poll left in the I/O latch's decay clock.
;  - Every fourth frame polls through most of the picture with reads that
;    read the status twice a cycle apart.

frame   = $00
polls   = $01
last    = $02
rindex  = $03
count   = $04
oam     = $0200
results = $0300

.include "program_start.inc"

nrom_program_header 0

.segment "CODE"
reset:
    reset_cpu
    ppu_off
    wait_two_vblanks

    lda #$00            ; tile 1 solid (tile 0 stays clear)
    sta $2006
    lda #$10
    sta $2006
    ldx #16
    lda #$FF
@tile:
    sta $2007
    dex
    bne @tile

    lda #$20            ; name tables: tile 1 on every other row
    sta $2006
    lda #$00
    sta $2006
    ldx #4
    ldy #0
@nametable:
    tya
    and #$20
    beq :+
    lda #1
:   sta $2007
    iny
    bne @nametable
    dex
    bne @nametable

    palettes_in_order
    hide_sprites oam

main:
    ldx #12
    stx count
rendering:
    inc frame
    jsr place_sprites
    lda #$00
    sta $2003
    lda #>oam
    sta $4014
    lda frame
    and #3
    bne @at_once
    lda #$04            ; late start with the OAM address at 4
    sta $2003
    lda frame           ; 22 to 154 lines in
    and #$0C
    ora #$02
    tay
    ldx #0
@late:
    dex
    bne @late
    dey
    bne @late
@at_once:
    lda #$20            ; 8x16 sprites, NMI off
    sta $2000
    lda #$1E
    sta $2001
    lda frame
    and #3
    cmp #1
    bne @mask
    jsr counted_polls
    jmp @watch
@mask:
    cmp #2
    bne @double
    jsr polls_between_mask_writes
    jmp @watch
@double:
    cmp #3
    bne @watch
    jsr double_polls
@watch:
    jsr watch_to_vblank
    lda #$00
    sta $2001
    dec count
    bne rendering

    lda #$1F            ; the latch's low bits, then nothing but polls
    sta $2002
    ldx #24
    stx count
quiet:
    jsr watch_to_vblank
    dec count
    bne quiet
    jmp main

; Sprite 0 at (frame * 13) and eight sprites at (frame * 7 + 20), one of
; them left out on every third frame.
place_sprites:
    lda frame
    asl a
    asl a
    asl a
    clc
    adc frame
    adc frame
    adc frame
    adc frame
    adc frame
    sta oam+0
    lda #$00
    sta oam+1
    sta oam+2
    lda frame
    asl a
    asl a
    sta oam+3
    lda frame
    asl a
    asl a
    asl a
    sec
    sbc frame
    clc
    adc #20
    ldx #4
@row:
    sta oam,x
    inx
    inx
    inx
    inx
    cpx #36
    bne @row
    ldx frame
@mod3:
    cpx #3
    bcc @left
    dex
    dex
    dex
    bne @mod3
@left:
    cpx #0
    bne @done
    lda #$FF
    sta oam+32
@done:
    rts

; From the vertical blank's start into the picture, four polls after one
; $2005 write, a second write, forty more polls, then a frame's wait.
counted_polls:
    ldy #12
    jsr wait
    lda frame
    sta $2005
    ldx #4
@first:
    bit $2002
    dex
    bne @first
    sta $2005
    ldx #40
@second:
    bit $2002
    dex
    bne @second
    ldy #24
; About 1,280 cycles per count in y.
wait:
    ldx #0
@wait:
    dex
    bne @wait
    dey
    bne @wait
    rts

; Some 30 lines into the picture, the mask written again between polls
; through about 40 more, greyscale on every other write: the turn (23
; cycles) lands the writes on every dot of the lines' ends in turn, where
; a write's delay is still in flight as the line end starts.
polls_between_mask_writes:
    ldy #3
    jsr wait
    ldx #$1E
    ldy #200
@turn:
    stx $2001
    bit $2002
    bit $2002
    txa
    eor #$01
    tax
    dey
    bne @turn
    rts

; About 90 lines of polls whose indexed read crosses a page: the read of
; $2002 on the way, then of its mirror $2102 a cycle later. The turn (10
; cycles) moves 11 dots on from line to line, so over the lines two reads
; of one turn fall on every dot of a line's end and start.
double_polls:
    ldx #$FF
    lda #4
    sta polls
    ldy #0
@turn:
    lda $2003,x
    dey
    bne @turn
    dec polls
    bne @turn
    rts

; Records each new $2002 value and the poll count until the vertical
; blank's flag is seen.
watch_to_vblank:
    lda #0
    sta polls
    lda $2002
    sta last
@poll:
    inc polls
    lda $2002
    cmp last
    beq @poll
    sta last
    ldx rindex
    sta results,x
    lda polls
    sta results+1,x
    inx
    inx
    stx rindex
    bit last
    bpl @poll
    rts

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
