; A program for the debugger's tests of banked code (not a hardware check):
; UxROM with the same routine at $8000 in banks 0, 1 and 2, each leaving
; its bank's number in Last_Bank. The main loop in the fixed bank at $C000
; maps each bank in turn and calls $8000, so one CPU address runs the code
; of three banks, one after the other, every pass.

Last_Bank = $10
Passes    = $11

.segment "HEADER"
    .byte "NES", $1A, 4, 0, $21, $00   ; mapper 2, four 16 KiB banks, CHR-RAM, vertical
    .res 8, 0

.macro bank_routine number
    lda #number
    sta Last_Bank
    rts
.endmacro

.segment "BANK0"
    bank_routine 0
.segment "BANK1"
    bank_routine 1
.segment "BANK2"
    bank_routine 2

.segment "CODE"
Reset:
    sei
    cld
    ldx #$FF
    txs
    lda #0
    sta $2000
    sta $2001
    sta Passes
Main:
    ldx #0
next_bank:
    txa
    sta Bank_Numbers, x    ; where the ROM holds the same number (bus conflicts)
    jsr $8000
    inx
    cpx #3
    bne next_bank
    inc Passes
    jmp Main

Bank_Numbers:
    .byte 0, 1, 2

Nmi:
Irq:
    rti

.segment "VECTORS"
    .word Nmi, Reset, Irq
