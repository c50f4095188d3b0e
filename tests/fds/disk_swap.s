; A two-side disk program: side A's boot file asks the BIOS for side B's
; file until the disk-ID check passes, then runs it.
;   $0300 = $A1 once side A's code runs, $0301 = $B2 once side B's code runs,
;   $0302 counts the failed requests, $0303 counts frames on side B.
LoadFiles = $E000
PPUSTATUS = $2002

.segment "MAIN"
Start:
    lda #$A1
    sta $0300
Retry:
    jsr LoadFiles
    .word side_b_id, side_b_files
    beq Loaded
    inc $0302
    jsr WaitFrame
    jmp Retry
Loaded:
    jmp SideB

WaitFrame:
    bit PPUSTATUS
@wait:
    bit PPUSTATUS
    bpl @wait
    rts

; Manufacturer, game name and type, version, side, disk number, disk type
; and the spare byte; $FF matches anything.
side_b_id:    .byte $FF, $FF, $FF, $FF, $FF, $FF, $01, $FF, $FF, $FF
side_b_files: .byte $10, $FF

Nmi:
Irq:
    rti

.segment "SIDEB"
SideB:
    lda #$B2
    sta $0301
@frame:
    jsr WaitFrame
    inc $0303
    jmp @frame

.segment "VECTORS"
    .word Nmi, Nmi, Nmi, Start, Irq
