; The runtime's demo cartridge: a checkerboard that scrolls to the left, a
; ball that bounces around the screen, and a steady 440 Hz square wave.
; Everything it shows and plays comes from this file.

.segment "HEADER"
    .byte "NES", $1A
    .byte 2                 ; 32 KB PRG ROM
    .byte 1                 ; 8 KB CHR ROM
    .byte $01               ; mapper 0, vertical mirroring (two name tables side by side)
    .byte $00
    .res 8, 0

PPUCTRL   = $2000
PPUMASK   = $2001
PPUSTATUS = $2002
OAMADDR   = $2003
PPUSCROLL = $2005
PPUADDR   = $2006
PPUDATA   = $2007
OAMDMA    = $4014
SNDCHN    = $4015
FRAMECTR  = $4017

oam       = $0200           ; the sprite page copied by OAM DMA every frame

.segment "ZEROPAGE"
frame_count: .res 1         ; NMIs seen
scroll_x:    .res 1
ball_x:      .res 1
ball_y:      .res 1
ball_dx:     .res 1         ; +1 or -1 (two's complement)
ball_dy:     .res 1
column:      .res 1         ; name-table fill counters
row:         .res 1

.segment "CODE"

reset:
    sei
    cld
    ldx #$40
    stx FRAMECTR            ; no frame IRQ
    ldx #$FF
    txs
    inx
    stx PPUCTRL
    stx PPUMASK
    stx $4010               ; no DMC IRQ
    bit PPUSTATUS
@wait_vblank_1:
    bit PPUSTATUS
    bpl @wait_vblank_1

    txa
@clear_ram:
    sta $0000, x
    sta $0100, x
    sta $0300, x
    sta $0400, x
    sta $0500, x
    sta $0600, x
    sta $0700, x
    inx
    bne @clear_ram
    lda #$FF                ; every sprite below the screen
@hide_sprites:
    sta oam, x
    inx
    bne @hide_sprites

@wait_vblank_2:
    bit PPUSTATUS
    bpl @wait_vblank_2

    jsr load_palette
    lda #$20
    jsr fill_name_table
    lda #$24
    jsr fill_name_table

    lda #120
    sta ball_x
    lda #80
    sta ball_y
    lda #1
    sta ball_dx
    sta ball_dy
    jsr place_ball

    ; Pulse 1: 50 % duty, constant volume 15, period 253:
    ; 1789773 / (16 x 254) = 440.4 Hz.
    lda #$01
    sta SNDCHN
    lda #$BF
    sta $4000
    lda #$08
    sta $4001
    lda #<253
    sta $4002
    lda #>253
    sta $4003

    lda #$80                ; NMI on, name table $2000, sprites from $0000
    sta PPUCTRL
    lda #$1E                ; background and sprites, left column shown
    sta PPUMASK

main_loop:
    lda frame_count
@wait_frame:
    cmp frame_count
    beq @wait_frame
    inc scroll_x
    jsr move_ball
    jsr place_ball
    jmp main_loop

; Bounces the ball off the edges of the picture.
move_ball:
    lda ball_x
    clc
    adc ball_dx
    sta ball_x
    cmp #8
    bcc @flip_x
    cmp #240
    bcc @y
@flip_x:
    lda #0
    sec
    sbc ball_dx
    sta ball_dx
@y:
    lda ball_y
    clc
    adc ball_dy
    sta ball_y
    cmp #16
    bcc @flip_y
    cmp #216
    bcc @done
@flip_y:
    lda #0
    sec
    sbc ball_dy
    sta ball_dy
@done:
    rts

place_ball:
    lda ball_y
    sta oam + 0
    lda #2                  ; the ball tile
    sta oam + 1
    lda #0                  ; palette 4, in front
    sta oam + 2
    lda ball_x
    sta oam + 3
    rts

load_palette:
    lda #$3F
    sta PPUADDR
    lda #$00
    sta PPUADDR
    ldx #0
@next:
    lda palette, x
    sta PPUDATA
    inx
    cpx #32
    bne @next
    rts

; Fills the name table whose high address byte is in A with 32 x 32 pixel
; squares of tiles 0 and 1, and clears its attributes.
fill_name_table:
    sta PPUADDR
    lda #$00
    sta PPUADDR
    sta row
@row:
    lda #0
    sta column
@column:
    lda column
    eor row
    lsr a
    lsr a
    and #1
    sta PPUDATA
    inc column
    lda column
    cmp #32
    bne @column
    inc row
    lda row
    cmp #30
    bne @row
    lda #0
    ldx #64
@attributes:
    sta PPUDATA
    dex
    bne @attributes
    rts

nmi:
    pha
    lda #0
    sta OAMADDR
    lda #>oam
    sta OAMDMA
    lda scroll_x
    sta PPUSCROLL
    lda #0
    sta PPUSCROLL
    lda #$80
    sta PPUCTRL
    inc frame_count
    pla
irq:
    rti

palette:
    .byte $11, $21, $0F, $30,  $11, $21, $0F, $30,  $11, $21, $0F, $30,  $11, $21, $0F, $30
    .byte $11, $27, $16, $30,  $11, $27, $16, $30,  $11, $27, $16, $30,  $11, $27, $16, $30

.segment "VECTORS"
    .word nmi, reset, irq

.segment "CHARS"
    ; Tile 0: background colour.
    .res 16, $00
    ; Tile 1: solid colour 1.
    .res 8, $FF
    .res 8, $00
    ; Tile 2: the ball, colour 3 with a colour 1 rim.
    .byte $3C, $7E, $FF, $FF, $FF, $FF, $7E, $3C
    .byte $00, $3C, $7E, $7E, $7E, $7E, $3C, $00
