; Test program for the translated code: the paths where translated and
; interpreted execution could part. NROM, 32 KB; each scenario sits at a
; fixed address that the tests name. The reset code calls the scenarios that
; return; the endless ones are only reached through a branch that is never
; taken, so the translator still finds them.

.setcpu "6502X"

.segment "HEADER"
    .byte "NES", $1A, 2, 1, $00, $00
    .res 8, 0

.segment "CODE"
.org $8000

reset:                      ; $8000
    sei
    cld
    ldx #$FF
    txs
    jsr setup
main:
    jsr alu_mix
    jsr straddle_three
    jsr straddle_two
    jsr ind_jump
    jsr rts_hook
    jsr cross_loop
    jsr edge_branch
    jsr onebyte_edge
    jsr brk_test
    lda $00                 ; always zero (setup): the calls below never run
    bne endless
    jmp main
endless:
    jsr poll_2002
    jsr nmi_loop
    jsr imm_loop
    jsr store_rom
    jsr kil_test

; Zero page: even bytes hold their own index, odd bytes $03, so every
; pointer there points into $0300-$03FF. $02FF/$0200 hold JMP ($02FF)'s
; target.
setup:
    ldx #0
@fill:
    txa
    and #1
    beq @even
    lda #$03
    bne @store
@even:
    txa
@store:
    sta $00,x
    inx
    bne @fill
    lda #<ind_target
    sta $02FF
    lda #>ind_target
    sta $0200
    rts

.res $8100 - *, $EA
; Every addressing mode, the documented and undocumented operations, the
; stack, and a loop.
alu_mix:                    ; $8100
    tsx
    stx $07F0               ; keep S for the S-changing opcodes
    ldx #$00
    ldy #$10
@loop:
    lda $0200,x
    clc
    adc #$03
    sta $0200,x
    lda ($00),y
    eor $10,x
    sta ($02,x)
    inc $0240,x
    asl $11
    rol a
    lsr $0250,x
    ror $12,x
    dec $13
    bit $14
    cmp #$80
    cpx #$05
    cpy $15
    sbc $0260,y
    ldx $16,y
    stx $17,y
    ldx $0280,y
    lax $16
    sax $17
    dcp $18
    isc $0270,x
    slo ($04),y
    rla $19
    sre $0280,y
    rra ($06,x)
    anc #$0F
    alr #$F0
    arr #$33
    axs #$01                ; SBX
    lax ($08),y
    dcp ($0A,x)
    shy $0290,x
    shx $02A0,y
    sha ($0C),y
    sha $02B0,y
    tas $02C0,y
    las $02D0,y
    ldx $07F0               ; back to the saved S
    txs
    php
    pla
    pha
    plp
    sed
    adc #$19
    cld
    .byte $04, $20          ; NOP zp
    .byte $1C, $20, $02     ; NOP abs,X
    .byte $1A               ; one-byte NOP
    .byte $80, $44          ; NOP #imm
    tay
    tya
    inc $E0
    ldx $E0
    iny
    dey
    cpx #$40
    beq @done
    jmp @loop
@done:
    rts

; JMP ($02FF) takes its high byte from $0200.
.res $8800 - *, $EA
ind_jump:                   ; $8800
    .byte $6C, $FF, $02     ; JMP ($02FF): the pointer wraps in its page
ind_target:
    lda #$11
    rts

.res $8900 - *, $EA
rts_hook:                   ; $8900
    jsr @sub
    inx
    rts
@sub:
    rts

; A backward branch across a page boundary (its fourth cycle reads the
; uncarried address in the same 4 KB page).
.res $8EF0 - *, $EA
cross_loop:                 ; $8EF0
    ldx #$04
@top:
    nop
.res $8F00 - *, $EA
    dex                     ; $8F00
    bne @top                ; $8F01
    rts

; Instructions that run on into the next CPU page: the three-byte load at
; $8FFE, reached by falling through, and the immediate load at $9FFF,
; reached by JSR.
.res $8FF6 - *, $EA
straddle_three:             ; $8FF6
    ldx #$01
    nop
    nop
    nop
    nop
    nop
    nop
    lda $0301,x             ; $8FFE-$9000
    sta $0310               ; $9001
    rts

.res $9FFF - *, $EA
straddle_two:               ; $9FFF
    ldy #$22                ; $9FFF-$A000
    rts                     ; $A001

.res $A300 - *, $EA
; LDA #imm under a ROM read patch: the immediate byte is $A301.
imm_loop:                   ; $A300
    lda #$42
    sta $10                 ; $A302
    ldx #$07
    lda $A301               ; a data read of the same byte
    sta $11
    jmp imm_loop

.res $A400 - *, $EA
; Stores where boards keep bank registers: the piece must end after each.
store_rom:                  ; $A400
    lda #$01
    sta $8000               ; $A402
    inx                     ; $A405
    stx $6000               ; $A406
    iny                     ; $A409
    sta $4020,y             ; $A40A
    dey                     ; $A40D
    jmp store_rom

.res $A500 - *, $EA
poll_2002:                  ; $A500
    bit $2002
    bpl poll_2002
    rts

.res $A600 - *, $EA
nmi_loop:                   ; $A600
    inx
    iny
    lda $30,x
    sta $0340,y
    jmp nmi_loop

.res $A900 - *, $EA
brk_test:                   ; $A900
    brk
    .byte $00
    inx
    rts

.res $A980 - *, $EA
kil_test:                   ; $A980
    inx
    .byte $02

; A taken branch in the last bytes of a 4 KB page: its third and fourth
; cycles read the next page, which the translated code must read from the
; bus.
.res $AFF8 - *, $EA
edge_branch:                ; $AFF8
    ldx #$02
@top:
    nop                     ; $AFFA
    nop
    dex                     ; $AFFC
    nop
    bne @top                ; $AFFE
    rts                     ; $B000

; A one-byte instruction at $BFFF: its dummy read is of $C000.
.res $BFFC - *, $EA
onebyte_edge:               ; $BFFC
    ldx #$01
    nop
    inx                     ; $BFFF
    rts                     ; $C000

.res $E000 - *, $EA
nmi:                        ; $E000
    inc $20
    rti
.res $E100 - *, $EA
irq:                        ; $E100
    inc $21
    rti

; Bank 6 at page 2 (the tests switch it in by hand) runs this instead of
; store_rom's INX at $A405.
.res $E405 - *, $EA
    ldy #$5A
    jmp $A400

.res $FFFA - *, $EA
    .word nmi, reset, irq

.segment "CHARS"
    .res $2000, 0
