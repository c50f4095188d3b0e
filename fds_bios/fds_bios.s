; Icebrand's own disk-system BIOS: enough of what a disk program needs to
; boot and to load and save its files through the RAM adapter's drive
; registers. It is not a copy of the console maker's BIOS: its entry points
; and its own calling conventions are those documented below.
;
; Entry points (fixed addresses):
;   $E000 LoadFiles   JSR, then .word disk_id, .word file_list
;                     disk_id: 10 bytes compared with the disk header's
;                     manufacturer, game name, version, side, disk number,
;                     disk type and one spare byte; $FF matches anything.
;                     file_list: file IDs ending in $FF; a list that starts
;                     with $FF loads the boot files (ID <= the header's boot
;                     file code). Answers A = 0 (Z set) or an error code,
;                     Y = files loaded.
;   $E003 WriteFile   A = index of the file to overwrite; JSR, then
;                     .word disk_id, .word header. header: 15 bytes (file
;                     number, file ID, name[8], address, size, type); the
;                     data are taken from the file's address. Answers A as
;                     LoadFiles.
;   $E010             the disk-ID check: JSR CheckDiskId with the pointer
;                     to the requested ID in zero page $00/$01 (the disk
;                     image's sidecar names it for the runtime's HLE:
;                     hle_id_check = 0xE010, hle_id_pointer = 0x00).
;
; After booting, NMIs go to the game's vector at $DFFA (when $0100 bits 7-6
; are set) and IRQs to $DFFE (when $0101 bits 7-6 are set).
; Zero page $00-$1F and $0140-$018F belong to the BIOS.

ERR_NO_DISK   = 1
ERR_TIMEOUT   = 2
ERR_BLOCK     = 3
ERR_DISK_ID   = 4
ERR_CRC       = 5
ERR_PROTECTED = 6

PPUCTRL   = $2000
PPUMASK   = $2001
PPUSTATUS = $2002
PPUADDR   = $2006
PPUDATA   = $2007
DISK_WRITE = $4024
DISK_CTRL  = $4025
DISK_STATUS = $4030
DISK_READ  = $4031
DRIVE_STATUS = $4032
MASTER_IO  = $4023

; $4025 values: bit 0 motor, bit 1 transfer reset, bit 2 read mode,
; bit 4 CRC control, bit 5 always set, bit 6 transfer enable.
CTRL_IDLE       = $26       ; motor off: the head returns to the start
CTRL_READ       = $25       ; motor on, reading the gap
CTRL_READ_XFER  = $65       ; reading a block
CTRL_READ_CRC   = $75       ; reading a block's CRC
CTRL_WRITE_XFER = $61       ; writing
CTRL_WRITE_CRC  = $71       ; writing a block's CRC

NMI_FLAG = $0100
IRQ_FLAG = $0101
header   = $0140            ; the disk-info block without its code byte
fileinfo = $0180            ; the current file-header block without its code byte
GAP_ZEROS = 121             ; zeros written before a block's start mark

.segment "ZEROPAGE"
id_ptr:      .res 2         ; $00 the requested disk ID
list_ptr:    .res 2         ; $02 file list, or the header to write
dest:        .res 2         ; $04 where block bytes go or come from
length:      .res 2         ; $06 block bytes after the code byte
mode:        .res 1         ; $08 0 skip, 1 CPU memory, 2 PPU, 3 BIOS buffer
status:      .res 1         ; $09 $4030 as the last transfer read it
timeout:     .res 2         ; $0A
params:      .res 2         ; $0C the caller's inline parameters
file_count:  .res 1         ; $0E
loaded:      .res 1         ; $0F
file_index:  .res 1         ; $10
write_index: .res 1         ; $11
want_code:   .res 1         ; $12

.segment "ENTRY"
    jmp LoadFiles
    jmp WriteFile

.segment "IDCHECK"
CheckSite:
    jsr CheckDiskId
    rts

.segment "CODE"

Reset:
    sei
    cld
    ldx #$FF
    txs
    lda #0
    sta PPUCTRL
    sta PPUMASK
    sta NMI_FLAG
    sta IRQ_FLAG
    lda #$83                ; disk and sound registers on
    sta MASTER_IO
    lda #CTRL_IDLE
    sta DISK_CTRL
    bit PPUSTATUS
@vblank1:
    bit PPUSTATUS
    bpl @vblank1
@vblank2:
    bit PPUSTATUS
    bpl @vblank2
@wait_disk:
    lda DRIVE_STATUS
    and #1
    bne @wait_disk
    jsr LoadFiles
    .word any_disk, boot_files
    bne @wait_disk          ; try again until the boot files are in
    lda #$C0
    sta NMI_FLAG
    sta IRQ_FLAG
    jmp ($DFFC)

any_disk:   .byte $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF
boot_files: .byte $FF

Nmi:
    bit NMI_FLAG
    bpl @bios
    bvc @bios
    jmp ($DFFA)
@bios:
    rti

Irq:
    bit IRQ_FLAG
    bpl @bios
    bvc @bios
    jmp ($DFFE)
@bios:
    pha
    lda DISK_STATUS         ; acknowledges the timer and disk IRQs
    pla
    rti

; Copies the caller's four bytes of inline parameters to id_ptr and
; list_ptr and moves the caller's return address past them.
GetParams:
    tsx
    lda $0103,x
    sta params
    lda $0104,x
    sta params+1
    ldy #1
    lda (params),y
    sta id_ptr
    iny
    lda (params),y
    sta id_ptr+1
    iny
    lda (params),y
    sta list_ptr
    iny
    lda (params),y
    sta list_ptr+1
    clc
    lda params
    adc #4
    sta $0103,x
    lda params+1
    adc #0
    sta $0104,x
    rts

LoadFiles:
    jsr GetParams
    lda #0
    sta loaded
    jsr OpenDisk
    bne Fail
    lda #0
    sta file_index
@next:
    lda file_index
    cmp file_count
    beq Done
    jsr ReadFileHeader
    bne Fail
    jsr ChooseDataMode
    lda #4
    jsr ReadBlock
    bne Fail
    lda mode
    beq @skipped
    inc loaded
@skipped:
    inc file_index
    jmp @next

Done:
    lda #CTRL_IDLE
    sta DISK_CTRL
    ldy loaded
    lda #0
    rts

Fail:
    tax
    lda #CTRL_IDLE
    sta DISK_CTRL
    ldy loaded
    txa
    rts

WriteFile:
    sta write_index
    jsr GetParams
    lda DRIVE_STATUS
    and #1
    beq @present
    lda #ERR_NO_DISK
    rts
@present:
    lda DRIVE_STATUS
    and #4
    beq @writable
    lda #ERR_PROTECTED
    rts
@writable:
    lda #0
    sta loaded
    ldy #14                 ; the caller's header, before timing matters
@copy:
    lda (list_ptr),y
    sta fileinfo,y
    dey
    bpl @copy
    jsr OpenDisk
    bne @fail
    lda #0
    sta file_index
@skip:
    lda file_index
    cmp write_index
    beq @write
    cmp file_count
    bcs @missing
    jsr ReadFileHeader
    bne @fail
    lda #0
    sta mode
    jsr SetDataLength
    lda #4
    jsr ReadBlock
    bne @fail
    inc file_index
    jmp @skip
@missing:
    lda #ERR_BLOCK
@fail:
    jmp Fail
@write:
    ; The head is in the gap after the previous block's CRC: write from here.
    ldy #14
@restore:
    lda (list_ptr),y
    sta fileinfo,y
    dey
    bpl @restore
    lda #0
    sta DISK_WRITE
    lda #CTRL_WRITE_XFER
    sta DISK_CTRL
    lda #<fileinfo
    sta dest
    lda #>fileinfo
    sta dest+1
    lda #15
    sta length
    lda #0
    sta length+1
    lda #3
    jsr WriteBlock
    bne @fail
    lda fileinfo+10
    sta dest
    lda fileinfo+11
    sta dest+1
    jsr SetDataLength
    lda #4
    jsr WriteBlock
    bne @fail
    ldx #4                  ; a short gap behind the last block
@tail:
    jsr WaitTransfer
    bcs @late
    dex
    bne @tail
@late:
    inc loaded
    jmp Done

; Starts the drive from the beginning of the side, reads the disk-info
; block, checks the disk ID and reads the file count.
OpenDisk:
    lda DRIVE_STATUS
    and #1
    beq @present
    lda #ERR_NO_DISK
    rts
@present:
    lda #CTRL_IDLE
    sta DISK_CTRL
    lda #CTRL_READ
    sta DISK_CTRL
    jsr WaitReady
    bcc @ready
    lda #ERR_TIMEOUT
    rts
@ready:
    lda #<header
    sta dest
    lda #>header
    sta dest+1
    lda #55
    sta length
    lda #0
    sta length+1
    lda #3
    sta mode
    lda #1
    jsr ReadBlock
    bne @done
    jsr CheckSite
    bne @done
    lda #<file_count
    sta dest
    lda #>file_count
    sta dest+1
    lda #1
    sta length
    lda #3
    sta mode
    lda #2
    jsr ReadBlock
@done:
    rts

; A = 0 when the ten bytes at (id_ptr) match the disk header, else ERR_DISK_ID.
CheckDiskId:
    ldy #0
@loop:
    lda (id_ptr),y
    cmp #$FF
    beq @next
    cmp header+14,y
    bne @differs
@next:
    iny
    cpy #10
    bne @loop
    lda #0
    rts
@differs:
    lda #ERR_DISK_ID
    rts

ReadFileHeader:
    lda #<fileinfo
    sta dest
    lda #>fileinfo
    sta dest+1
    lda #15
    sta length
    lda #0
    sta length+1
    lda #3
    sta mode
    lda #3
    jmp ReadBlock

SetDataLength:
    lda fileinfo+12
    sta length
    lda fileinfo+13
    sta length+1
    rts

; The data block's destination: skipped unless the file is wanted; CPU
; memory for type 0, else the PPU at the file's address.
ChooseDataMode:
    jsr SetDataLength
    lda #0
    sta mode
    ldy #0
    lda (list_ptr),y
    cmp #$FF
    bne @list
    lda header+24           ; boot file code
    cmp fileinfo+1
    bcs @wanted
    rts
@list:
    lda (list_ptr),y
    cmp #$FF
    beq @unwanted
    cmp fileinfo+1
    beq @wanted
    iny
    bne @list
@unwanted:
    rts
@wanted:
    lda fileinfo+10
    sta dest
    lda fileinfo+11
    sta dest+1
    lda fileinfo+14
    bne @ppu
    lda #1
    sta mode
    rts
@ppu:
    bit PPUSTATUS
    lda dest+1
    sta PPUADDR
    lda dest
    sta PPUADDR
    lda #2
    sta mode
    rts

; Waits for the drive to spin up; carry set on a time-out.
WaitReady:
    lda #0
    sta timeout
    sta timeout+1
@loop:
    lda DRIVE_STATUS
    and #2
    beq @ready
    inc timeout
    bne @loop
    inc timeout+1
    bne @loop
    sec
    rts
@ready:
    clc
    rts

; Waits for the drive's next byte time; keeps $4030 in status. Carry set
; on a time-out (no byte for about half a second). Preserves X and Y.
WaitTransfer:
    lda #0
    sta timeout
    sta timeout+1
@loop:
    lda DISK_STATUS
    sta status
    and #2
    bne @byte
    inc timeout
    bne @loop
    inc timeout+1
    bne @loop
    sec
    rts
@byte:
    clc
    rts

; Reads the block whose code is A: the start mark, the code, length bytes
; to the destination of mode, then the CRC. A = 0 (Z set) or an error.
ReadBlock:
    sta want_code
    ldx #40                 ; one byte time in the gap with transfers off
@settle:                    ; ends the previous block for the drive
    dex
    bne @settle
    lda DISK_READ           ; drop a stale transfer flag
    lda #CTRL_READ_XFER
    sta DISK_CTRL
    jsr WaitTransfer        ; the start mark ends the gap
    bcs @timeout
    jsr WaitTransfer
    bcs @timeout
    lda DISK_READ
    cmp want_code
    bne @wrong_block
    ldy #0
@byte:
    lda length
    ora length+1
    beq @crc
    jsr WaitTransfer
    bcs @timeout
    lda DISK_READ
    ldx mode
    beq @counted
    dex
    beq @memory
    dex
    beq @ppu
@memory:
    sta (dest),y
    inc dest
    bne @counted
    inc dest+1
    jmp @counted
@ppu:
    sta PPUDATA
@counted:
    lda length
    bne @low
    dec length+1
@low:
    dec length
    jmp @byte
@crc:
    jsr WaitTransfer        ; first CRC byte
    bcs @timeout
    lda #CTRL_READ_CRC
    sta DISK_CTRL
    jsr WaitTransfer        ; second CRC byte; the drive's verdict is in status
    bcs @timeout
    lda #CTRL_READ
    sta DISK_CTRL
    lda status
    and #$10
    bne @bad_crc
    lda #0
    rts
@timeout:
    lda #ERR_TIMEOUT
    rts
@wrong_block:
    lda #ERR_BLOCK
    rts
@bad_crc:
    lda #ERR_CRC
    rts

; Writes the block whose code is A behind GAP_ZEROS zeros and a start mark:
; length bytes from dest, then the drive's CRC. The drive stays in write
; mode, writing zeros.
WriteBlock:
    sta want_code
    ldx #GAP_ZEROS
@gap:
    jsr WaitTransfer
    bcs @timeout
    lda #0
    sta DISK_WRITE
    dex
    bne @gap
    jsr WaitTransfer
    bcs @timeout
    lda #$80
    sta DISK_WRITE
    jsr WaitTransfer
    bcs @timeout
    lda want_code
    sta DISK_WRITE
    ldy #0
@byte:
    lda length
    ora length+1
    beq @crc
    jsr WaitTransfer
    bcs @timeout
    lda (dest),y
    sta DISK_WRITE
    inc dest
    bne @count
    inc dest+1
@count:
    lda length
    bne @low
    dec length+1
@low:
    dec length
    jmp @byte
@crc:
    jsr WaitTransfer        ; the last byte goes out now
    bcs @timeout
    lda #CTRL_WRITE_CRC
    sta DISK_CTRL
    ldx #70                 ; two byte times: the CRC's low and high bytes
@crc_wait:
    dex
    bne @crc_wait
    lda #0
    sta DISK_WRITE
    lda #CTRL_WRITE_XFER
    sta DISK_CTRL
    lda #0
    rts
@timeout:
    lda #ERR_TIMEOUT
    rts

.segment "VECTORS"
    .word Nmi, Reset, Irq
