; MMC1's serial port on a whole console, where the CPU's own timing decides:
; INC on a ROM byte holding $FF writes $FF (the reset bit) and then $00 on
; the very next cycle, and the MMC1 ignores that second write. So after
; two stray bits and the INC, five writes of 3 select bank 3. Were the $00
; taken, it would sit in the shift register and the five writes would
; select bank 6. Also checks that the bank written first (2) arrived, and
; that $6000 RAM (the report itself) works from power-up.

.segment "HEADER"
    .byte "NES", $1A, 8, 0, $10, $00   ; mapper 1, 128 KiB PRG, CHR-RAM
    .res 8, 0

.segment "BANK0"
    .byte 0
.segment "BANK1"
    .byte 1
.segment "BANK2"
    .byte 2
.segment "BANK3"
    .byte 3
.segment "BANK4"
    .byte 4
.segment "BANK5"
    .byte 5
.segment "BANK6"
    .byte 6

Report_Status = $6000
Report_Text   = $6004
Bank_Tag      = $8000

.segment "CODE"
; Five writes of A to the PRG bank register, low bit first.
.macro load_prg_bank
    .repeat 5
    sta $E000
    lsr a
    .endrepeat
.endmacro

reset:
    sei
    cld
    ldx #$FF
    txs
    lda #$80
    sta Report_Status
    lda #$DE
    sta $6001
    lda #$B0
    sta $6002
    lda #$61
    sta $6003

    lda #2
    load_prg_bank
    lda Bank_Tag
    cmp #2
    bne fail_serial

    lda #1                  ; two stray bits in the shift register ...
    sta $E000
    sta $E000
    inc ff_byte             ; ... emptied by $FF; the $00 after it is lost
    lda #3
    load_prg_bank
    lda Bank_Tag
    cmp #3
    bne fail_rmw

    ldx #<text_pass
    ldy #>text_pass
    lda #0
    jmp finish
fail_serial:
    ldx #<text_serial
    ldy #>text_serial
    lda #2
    jmp finish
fail_rmw:
    ldx #<text_rmw
    ldy #>text_rmw
    lda #3
    ; fall through

; Copies the text at (Y:X) to $6004 and stores the result A.
finish:
    pha
    stx $00
    sty $01
    ldy #0
@copy:
    lda ($00),y
    sta Report_Text,y
    beq @done
    iny
    bne @copy
@done:
    pla
    sta Report_Status
@forever:
    jmp @forever

nmi:
irq:
    rti

.segment "RODATA"
ff_byte:     .byte $FF
text_pass:   .byte "serial writes load banks; the second write of INC is ignored", 0
text_serial: .byte "five serial writes did not select bank 2", 0
text_rmw:    .byte "the second write of INC reached the shift register", 0

.segment "VECTORS"
    .word nmi, reset, irq
