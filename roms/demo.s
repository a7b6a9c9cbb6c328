; Velnor 32 demo cartridge.
;
; A small NES program bundled with the emulator, to show at a glance that the
; processor, the PPU ports, sprite DMA, the NMI and the joypad work:
;   - screen 1 (name table $2000): a title, the key map with the current state
;     of each setting, a frame counter in hex, a frame round the picture;
;   - screen 2 (name table $2400): the font and the sprite tiles;
;   - one player sprite (sprite 0), moved with the arrows, mirrored with A,
;     given another tile with B; Select switches sprites on and off, Start
;     switches between the two screens.
; Buttons act on the press, not while held; only the arrows repeat.
;
; The program uses documented NMOS 6502 opcodes only and never decimal mode.
; Every PPU address is set with exactly two $2006 writes, high byte first.
; The main loop does the game logic; the NMI handler does all PPU work.

.include "nes.inc"
.include "tiles.inc"

; ---- Layout facts (the README lists them for the tests) -------------------

PLAYER_START_X = 124
PLAYER_START_Y = 184
PLAYER_MIN_X   = 8          ; the sprite stays inside the frame
PLAYER_MAX_X   = 240
PLAYER_MIN_Y   = 8          ; never 0: sprite 0 keeps a nonzero Y
PLAYER_MAX_Y   = 224

TILE_SPACE  = $20
FRAME_TL    = $08
FRAME_H     = $09
FRAME_TR    = $0A
FRAME_V     = $0B
FRAME_BL    = $0C
FRAME_BR    = $0D

STATE_COL   = 24            ; column of the state words on screen 1
MIRROR_ROW  = 10
TILE_ROW    = 12
SPRITES_ROW = 14
COUNTER_ROW = 27
COUNTER_COL = 9             ; four hex digits, on both screens
WORD_SIZE   = 5

COUNTER_CELL_1 = NAME_TABLE_0 + COUNTER_ROW * 32 + COUNTER_COL
COUNTER_CELL_2 = NAME_TABLE_1 + COUNTER_ROW * 32 + COUNTER_COL
MIRROR_CELL    = NAME_TABLE_0 + MIRROR_ROW * 32 + STATE_COL
TILE_CELL      = NAME_TABLE_0 + TILE_ROW * 32 + STATE_COL
SPRITES_CELL   = NAME_TABLE_0 + SPRITES_ROW * 32 + STATE_COL

oam = $0200                 ; sprite page copied by DMA every frame

; ---- Variables ------------------------------------------------------------

.segment "ZEROPAGE"
text_ptr:     .res 2        ; record list being drawn, read with (text_ptr),y
buttons:      .res 1        ; held this frame, BUTTON_* bits
last_buttons: .res 1
pressed:      .res 1        ; went down this frame
frame_count:  .res 2        ; low, high; shown on screen
frame_ready:  .res 1        ; set by the NMI, cleared by the main loop
ctrl_value:   .res 1        ; written to PPU_CTRL by the NMI
mask_value:   .res 1        ; written to PPU_MASK by the NMI
tile_index:   .res 1        ; 0-3: which of the four player tiles
table_high:   .res 1        ; name table being drawn: $20 or $24

; A pointer at $FF would take its high byte from $0100 on this machine.
.assert text_ptr < $FF, error, "text_ptr must not sit at $FF"

; ---- Header ---------------------------------------------------------------

.segment "HEADER"
    .byte "NES", $1A
    .byte 1                 ; PRG pages of 16 KiB
    .byte 1                 ; CHR pages of 8 KiB
    .byte $01               ; mapper 0, vertical mirroring ($2000 and $2400 apart), no battery/trainer
    .byte $00
    .res 8, 0

; ---- Start-up -------------------------------------------------------------

.segment "CODE"

.macro set_ppu_address address
    lda #>(address)
    sta PPU_ADDR
    lda #<(address)
    sta PPU_ADDR
.endmacro

.proc reset
    sei
    cld
    ldx #$FF
    txs
    lda #0
    sta PPU_CTRL            ; no NMI until the screens are written
    sta PPU_MASK            ; nothing shown meanwhile
    bit PPU_STATUS          ; forget a vertical blank that started earlier

:   bit PPU_STATUS          ; first vertical blank
    bpl :-

    lda #0
    tax
clear_ram:
    sta $00,x
    sta $0100,x
    sta $0300,x
    sta $0400,x
    sta $0500,x
    sta $0600,x
    sta $0700,x
    inx
    bne clear_ram

    lda #240                ; Y of 240 hides a sprite
hide_sprites:
    sta oam,x
    inx
    bne hide_sprites

:   bit PPU_STATUS          ; second vertical blank
    bpl :-

    jsr load_palette
    lda #>NAME_TABLE_0
    jsr clear_name_table
    lda #<screen_1_text
    sta text_ptr
    lda #>screen_1_text
    sta text_ptr+1
    jsr draw_text
    lda #>NAME_TABLE_1
    jsr clear_name_table
    lda #<screen_2_text
    sta text_ptr
    lda #>screen_2_text
    sta text_ptr+1
    jsr draw_text

    lda #PLAYER_START_Y
    sta oam+0
    lda player_tiles
    sta oam+1
    lda #0
    sta oam+2
    lda #PLAYER_START_X
    sta oam+3

    lda #CTRL_NMI           ; screen 1, both pattern tables 0, step 1
    sta ctrl_value
    lda #MASK_BG | MASK_SPRITES
    sta mask_value
    jsr write_state_words   ; so the first frame already shows them

:   bit PPU_STATUS          ; switch on at a vertical blank
    bpl :-
    lda #>oam               ; sprite memory holds zeros until the first DMA, and
    sta OAM_DMA             ; a sprite at (0,0) is never erased: copy ours first
    lda mask_value
    sta PPU_MASK
    lda ctrl_value
    sta PPU_CTRL
    ; fall into the main loop
.endproc

; ---- Main loop: one pass per frame ----------------------------------------

.proc main_loop
    lda frame_ready
    beq main_loop
    lda #0
    sta frame_ready
    jsr read_joypad
    jsr act_on_presses
    jsr move_player
    jmp main_loop
.endproc

; Strobe, then eight reads; bit 0 of each read is one button, A first.
.proc read_joypad
    lda buttons
    sta last_buttons
    lda #1
    sta JOYPAD1
    lda #0
    sta JOYPAD1
    ldx #8
:   lda JOYPAD1
    lsr a
    rol buttons
    dex
    bne :-
    lda last_buttons        ; pressed = held now and not held last frame
    eor #$FF
    and buttons
    sta pressed
    rts
.endproc

.proc act_on_presses
    lda pressed
    and #BUTTON_A
    beq no_a
    lda oam+2
    eor #SPRITE_MIRROR
    sta oam+2
no_a:
    lda pressed
    and #BUTTON_B
    beq no_b
    ldx tile_index
    inx
    txa
    and #3
    sta tile_index
    tax
    lda player_tiles,x
    sta oam+1
no_b:
    lda pressed
    and #BUTTON_SELECT
    beq no_select
    lda mask_value
    eor #MASK_SPRITES
    sta mask_value
no_select:
    lda pressed
    and #BUTTON_START
    beq no_start
    lda ctrl_value
    eor #%00000001          ; name table $2000 <-> $2400
    sta ctrl_value
no_start:
    rts
.endproc

; One pixel per frame while an arrow is held, inside the frame.
.proc move_player
    lda buttons
    and #BUTTON_UP
    beq no_up
    lda oam+0
    cmp #PLAYER_MIN_Y + 1
    bcc no_up
    dec oam+0
no_up:
    lda buttons
    and #BUTTON_DOWN
    beq no_down
    lda oam+0
    cmp #PLAYER_MAX_Y
    bcs no_down
    inc oam+0
no_down:
    lda buttons
    and #BUTTON_LEFT
    beq no_left
    lda oam+3
    cmp #PLAYER_MIN_X + 1
    bcc no_left
    dec oam+3
no_left:
    lda buttons
    and #BUTTON_RIGHT
    beq no_right
    lda oam+3
    cmp #PLAYER_MAX_X
    bcs no_right
    inc oam+3
no_right:
    rts
.endproc

; ---- Vertical blank -------------------------------------------------------

.proc nmi
    pha
    txa
    pha
    tya
    pha

    lda #>oam
    sta OAM_DMA

    set_ppu_address COUNTER_CELL_1
    jsr write_counter
    set_ppu_address COUNTER_CELL_2
    jsr write_counter
    jsr write_state_words

    lda mask_value
    sta PPU_MASK
    lda ctrl_value
    sta PPU_CTRL
    lda #0                  ; scroll is ignored here, but keep it at 0
    sta PPU_SCROLL
    sta PPU_SCROLL

    inc frame_count
    bne :+
    inc frame_count+1
:   lda #1
    sta frame_ready

    pla
    tay
    pla
    tax
    pla
    rti
.endproc

.proc ignore_interrupt
    rti
.endproc

; Four hex digits of frame_count at the current PPU address.
.proc write_counter
    lda frame_count+1
    jsr write_hex
    lda frame_count
    ; fall into write_hex
.endproc

.proc write_hex
    pha
    lsr a
    lsr a
    lsr a
    lsr a
    tax
    lda hex_digits,x
    sta PPU_DATA
    pla
    and #$0F
    tax
    lda hex_digits,x
    sta PPU_DATA
    rts
.endproc

; The state column of screen 1: mirror, tile name, sprites.
.proc write_state_words
    set_ppu_address MIRROR_CELL
    ldx #WORD_OFF
    lda oam+2
    and #SPRITE_MIRROR
    beq :+
    ldx #WORD_ON
:   jsr write_word

    set_ppu_address TILE_CELL
    ldy tile_index
    ldx tile_words,y
    jsr write_word

    set_ppu_address SPRITES_CELL
    ldx #WORD_OFF
    lda mask_value
    and #MASK_SPRITES
    beq :+
    ldx #WORD_ON
:   ; fall into write_word
.endproc

; WORD_SIZE characters of words, from offset X.
.proc write_word
    ldy #WORD_SIZE
:   lda words,x
    sta PPU_DATA
    inx
    dey
    bne :-
    rts
.endproc

; ---- Drawing the screens (rendering off) ----------------------------------

; Fills the name table whose high address byte is in A with spaces, blanks its
; attribute bytes, and draws the frame round it.
.proc clear_name_table
    sta table_high
    sta PPU_ADDR
    lda #0
    sta PPU_ADDR
    lda #TILE_SPACE
    ldx #4                  ; 4 x 240 = 960 cells
fill_page:
    ldy #240
:   sta PPU_DATA
    dey
    bne :-
    dex
    bne fill_page
    lda #0
    ldy #64
:   sta PPU_DATA
    dey
    bne :-

    lda table_high          ; top edge, row 0
    sta PPU_ADDR
    lda #0
    sta PPU_ADDR
    lda #FRAME_TL
    ldx #FRAME_TR
    jsr frame_row

    lda table_high          ; bottom edge, row 29 (offset $3A0)
    clc
    adc #3
    sta PPU_ADDR
    lda #$A0
    sta PPU_ADDR
    lda #FRAME_BL
    ldx #FRAME_BR
    jsr frame_row

    lda #CTRL_STEP_32       ; the sides, one column at a time
    sta PPU_CTRL
    lda #$20                ; column 0 from row 1
    jsr frame_column
    lda #$3F                ; column 31 from row 1
    jsr frame_column
    lda #0
    sta PPU_CTRL
    rts
.endproc

; A corner (A), 30 horizontal edges, a corner (X).
.proc frame_row
    sta PPU_DATA
    lda #FRAME_H
    ldy #30
:   sta PPU_DATA
    dey
    bne :-
    stx PPU_DATA
    rts
.endproc

; 28 vertical edges down from table_high:A (the PPU steps by 32).
.proc frame_column
    ldx table_high
    stx PPU_ADDR
    sta PPU_ADDR
    lda #FRAME_V
    ldy #28
:   sta PPU_DATA
    dey
    bne :-
    rts
.endproc

; Draws the records at text_ptr: a big-endian PPU address, tile numbers, a 0;
; a high address byte of 0 ends the list.
.proc draw_text
next_record:
    ldy #0
    lda (text_ptr),y
    beq done
    sta PPU_ADDR
    iny
    lda (text_ptr),y
    sta PPU_ADDR
    iny
:   lda (text_ptr),y
    beq end_of_record
    sta PPU_DATA
    iny
    bne :-
end_of_record:
    iny                     ; past the 0
    tya
    clc
    adc text_ptr
    sta text_ptr
    bcc next_record
    inc text_ptr+1
    jmp next_record
done:
    rts
.endproc

; Four fixed colours are all this machine shows; the palette is written anyway
; so the cartridge looks the same on hardware that uses it.
.proc load_palette
    set_ppu_address $3F00
    ldx #0
:   lda palette,x
    sta PPU_DATA
    inx
    cpx #32
    bne :-
    rts
.endproc

; ---- Data -----------------------------------------------------------------

.segment "RODATA"

hex_digits:   .byte "0123456789ABCDEF"

player_tiles: .byte $01, $02, $03, $04

WORD_ON    = 0
WORD_OFF   = 5
WORD_ARROW = 10
WORD_SHIP  = 15
WORD_MAN   = 20
WORD_FISH  = 25
words:        .byte "ON   OFF  ARROWSHIP MAN  FISH "
tile_words:   .byte WORD_ARROW, WORD_SHIP, WORD_MAN, WORD_FISH

palette:
    .repeat 8
    .byte $01, $06, $1A, $0F    ; dark blue, dark red, dark green, black
    .endrep

; Text at a cell: text table, row, column, "TEXT" (or {tile, tile, ...}).
.macro text table, r, c, characters
    .dbyt (table) + (r) * 32 + (c)
    .byte characters, 0
.endmacro

; The same in the title font (tile = character + $80).
.macro title table, r, c, characters
    .dbyt (table) + (r) * 32 + (c)
    .repeat .strlen(characters), i
        .byte .strat(characters, i) + $80
    .endrep
    .byte 0
.endmacro

screen_1_text:
    title NAME_TABLE_0,  2,  7, "  VELNOR 32 DEMO  "
    text  NAME_TABLE_0,  5,  5, "PC KEY = JOYPAD BUTTON"
    text  NAME_TABLE_0,  8,  3, "ARROWS      MOVE"
    text  NAME_TABLE_0, MIRROR_ROW,  3, "Z = A       MIRROR"
    text  NAME_TABLE_0, TILE_ROW,    3, "X = B       TILE"
    text  NAME_TABLE_0, SPRITES_ROW, 3, "A = SELECT  SPRITES"
    text  NAME_TABLE_0, 16,  3, "S = START   SCREEN 2"
    text  NAME_TABLE_0, COUNTER_ROW, 3, "FRAME"
    .byte 0

screen_2_text:
    title NAME_TABLE_1,  2, 10, "  SCREEN 2  "
    text  NAME_TABLE_1,  5,  3, "FONT"
    text  NAME_TABLE_1,  7,  3, "0123456789"
    text  NAME_TABLE_1,  9,  3, "ABCDEFGHIJKLM"
    text  NAME_TABLE_1, 11,  3, "NOPQRSTUVWXYZ"
    text  NAME_TABLE_1, 13,  3, "! ( ) , - . / : = ?"
    text  NAME_TABLE_1, 16,  3, "SPRITE TILES"
    text  NAME_TABLE_1, 18,  3, {$01, ' ', ' ', $02, ' ', ' ', $03, ' ', ' ', $04}
    text  NAME_TABLE_1, 22,  3, "S = START   SCREEN 1"
    text  NAME_TABLE_1, COUNTER_ROW, 3, "FRAME"
    .byte 0

; ---- Vectors --------------------------------------------------------------

.segment "VECTORS"
    .addr nmi
    .addr reset
    .addr ignore_interrupt  ; no IRQ source; BRK is never used

; ---- Pattern data ---------------------------------------------------------

.include "chr.inc"
