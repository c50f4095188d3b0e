; A disk program that saves: at every boot it adds one to the counter of its
; save file (file 2, 16 bytes at $6800) and writes the file back.
;   $0310 = the counter after the increment, $0311 = the BIOS's answer.
WriteFile = $E003

.segment "MAIN"
Start:
    lda $6800
    clc
    adc #1
    sta $6800
    sta $0310
    lda #2                  ; overwrite the disk's third file
    jsr WriteFile
    .word any_disk, save_header
    sta $0311
Idle:
    jmp Idle

any_disk:    .byte $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF
save_header: .byte 2, 2, "SAVEDATA"
             .word $6800, 16
             .byte 0

Nmi:
Irq:
    rti

.segment "SAVE"
    .res 16, 0

.segment "VECTORS"
    .word Nmi, Nmi, Nmi, Start, Irq
