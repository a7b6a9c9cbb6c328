; Writes text into the first name table with rendering off, for the
; runner's --screen-text: "HELLO" $01 "NES" on row 2 from column 3 (the
; $01 tile is not printable), "END" at the start of row 29.
.include "report.inc"

.segment "CODE"
reset:
    sei
    ldx #$FF
    txs
    bit $2002
vblank1:                ; the PPU ignores writes until its first frame ends
    bit $2002
    bpl vblank1
vblank2:
    bit $2002
    bpl vblank2
    lda #0
    sta $2000
    sta $2001
    bit $2002           ; reset the address latch
    lda #$20
    sta $2006
    lda #$43            ; row 2, column 3
    sta $2006
    ldx #0
row2:
    lda text,x
    beq row29
    sta $2007
    inx
    bne row2
row29:
    lda #$23
    sta $2006
    lda #$A0            ; row 29, column 0
    sta $2006
    lda #'E'
    sta $2007
    lda #'N'
    sta $2007
    lda #'D'
    sta $2007
forever:
    jmp forever
nmi:
irq:
    rti

.segment "RODATA"
text: .byte "HELLO", $01, "NES", 0

.segment "VECTORS"
    .word nmi, reset, irq
