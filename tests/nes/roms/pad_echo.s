; Reads both pads over and over and folds what it reads into RAM, so the
; RAM after a run depends on every button held on every frame: the fixture
; of the save-state, rewind and movie tests. It also keeps a running sum in
; battery-backed RAM at $6100, so a test can see whether a state load
; touched battery RAM, and plays pad 1 as the pitch of pulse 1, so the
; sound depends on the buttons as well. NROM-256 with battery.

.segment "HEADER"
    .byte "NES", $1A, 2, 1, $02, $00   ; flags 6 bit 1: battery at $6000
    .res 8, 0

.segment "CHARS"
    .res $2000, 0

.segment "ZEROPAGE"
pad1:  .res 1
pad2:  .res 1
index: .res 1
sum:   .res 1

Table   = $0300   ; 256 bytes: the running sum after each pass
Battery = $6100

.segment "CODE"
reset:
    sei
    ldx #$FF
    txs
    lda #$01            ; pulse 1 on
    sta $4015
    lda #$BF            ; duty 2, constant volume 15, length counter halted
    sta $4000
    lda #$08            ; sweep off
    sta $4001
    lda #$00
    sta $4003           ; period high bits 0, starts the note
loop:
    lda #1              ; strobe: the pads latch their buttons
    sta $4016
    lda #0
    sta $4016
    ldy #8
@read1:
    lda $4016
    lsr a               ; bit 0 into carry
    rol pad1
    dey
    bne @read1
    ldy #8
@read2:
    lda $4017
    lsr a
    rol pad2
    dey
    bne @read2
    lda sum             ; sum = (sum rotated left) EOR pad1 EOR pad2 EOR index:
    asl a               ; rotations and EORs never cancel a difference out,
    adc #0              ; as additions modulo 256 can
    eor pad1
    eor pad2
    eor index
    sta sum
    ldx index
    sta Table,x
    inc index
    lda pad1            ; pitch from pad 1 (periods under 8 are silent: keep it above)
    ora #$10
    sta $4002
    lda Battery
    clc
    adc sum
    sta Battery
    jmp loop

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
