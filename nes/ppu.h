// The 2C02 picture processor, advanced one dot at a time by the console
// (three dots per CPU cycle). It owns OAM, palette RAM, the scroll registers
// and the picture; pattern and name-table memory come from the board's
// Ppu_Memory_Map. The console samples its /NMI output every CPU cycle.
//
// Timing: Tick() first moves to the next dot and then does that dot's work,
// so after a Tick, Scanline()/Dot() name the dot that has just happened. A
// register access made between two ticks lands after that dot.
#pragma once

#include <cstdint>

#include "nes/state.h"
#include "nes/timing.h"

namespace nes {

class Board;

class Ppu {
public:
    static constexpr int Width = 256;
    static constexpr int Height = 240;

    Ppu();

    void Attach(Board* board);
    // The frame's shape for a console: 262 or 312 lines, the line vblank
    // starts on, whether odd frames leave out a dot, and the 2C07's swapped
    // red and green emphasis bits. Takes effect from the next Reset.
    void Set_Region(Region region);
    Region Console_Region() const { return region_; }
    // Power-up (true) or the reset button (false).
    void Reset(bool power_on);

    // One dot. Dots on which nothing can happen (vblank, post-render line)
    // are counted here without a call.
    void Tick() {
        ++dots_;
        // The CPU sees /NMI one dot late: it samples the line before the
        // last dot of its cycle.
        nmi_output_ = nmi_level_;
        if (++dot_ >= quiet_until_) Step();
    }

    // `count` dots (1 to 3) at once: where none of them is a stop, only the
    // counters move, which is what `count` calls of Tick would do (/NMI can't
    // change between dots without a Step or a register access).
    void Tick(int count) {
        if (dot_ + count < quiet_until_) [[likely]] {
            dot_ += count;
            dots_ += uint64_t(count);
            nmi_output_ = nmi_level_;
            return;
        }
        Tick_Through(count);
    }

    // `count` dots, as `count` calls of Tick would run them (stops included).
    void Advance(int count);
    // How many dots may pass (Advance) before the PPU could change what a
    // program sees without touching a register: the /NMI line and the
    // frame's end (vblank on its line's dot 1, its end on the pre-render
    // line's dot 1), and with a board that watches the bus, the next fetch
    // it is told of (which may raise its IRQ).
    int Quiet_Dots() const;

    // Brings a visible line that runs behind the clock up to the current dot
    // (for boards, the debugger and the viewers). Its last three pixels are
    // drawn one at a time: a $2001 write may still reach them (Write_Mask).
    void Sync() {
        if (lazy_line_ && done_ < dot_) Sync_Last_Pixels();
    }

    // $2000-$2007 as the CPU sees them; `reg` is the address's low three bits.
    uint8_t Cpu_Read(int reg);
    uint8_t Cpu_Peek(int reg) const;  // no side effects, for the debugger
    void Cpu_Write(int reg, uint8_t value);

    // Picture: 256 x 240 entries, bits 0-5 the palette colour, bits 6-8 the
    // emphasis bits ($2001 bits 5-7) in force when the dot was drawn.
    const uint16_t* Picture() const { return picture_; }

    // 0-239 visible, 240 post-render, then vblank from Vblank_Line() up to
    // the pre-render line (NTSC: vblank 241-260, pre-render 261; PAL: 241-310,
    // 311; Dendy: 240-290 idle, vblank 291-310, 311).
    int Scanline() const { return scanline_; }
    int Dot() const { return dot_; }            // 0-340
    uint64_t Frame_Count() const { return frame_; }
    int Vblank_Line() const { return vblank_line_; }
    int Pre_Render_Line() const { return pre_render_line_; }
    uint64_t Dot_Count() const { return dots_; }

    // Set when the dot at the vblank line's dot 1 has run (the picture is
    // complete); the console clears it when it starts a frame.
    bool Frame_Ready() const { return frame_ready_; }
    // /NMI asserted (vblank flag and NMI enable both set), as the CPU sees it.
    bool Nmi_Output() const { return nmi_output_; }

    // ---- Side-effect-free views for the PPU viewer and the debugger ----
    // A visible line may run behind the clock (see Sync); at the end of a
    // frame everything is current, mid-line call Sync() first.
    uint8_t Peek_Memory(uint16_t address) const;  // $0000-$3FFF as the PPU sees it
    const uint8_t* Oam() const { return oam_; }             // 256 bytes
    const uint8_t* Palette_Ram() const { return palette_; }  // 32 bytes, $3F00-$3F1F
    uint16_t Vram_Address() const { return v_; }  // v
    uint16_t Temp_Address() const { return t_; }  // t
    uint8_t Fine_X() const { return x_; }
    bool Write_Toggle() const { return w_; }
    uint8_t Control() const { return ctrl_; }  // $2000
    uint8_t Mask() const { return mask_; }     // $2001
    uint8_t Status() const { return status_; }  // $2002 bits 5-7
    // OAMADDR as the CPU would find it now (the 2C07's vblank refresh moves it).
    uint8_t Oam_Address() const { return uint8_t(oam_addr_ + Refresh_Steps()); }

    // `version`: the console's state format being read or written (5 added
    // the background shifters' pause bookkeeping).
    void State(State_Io& io, uint32_t version = 5);

private:
    friend class Console;      // clears frame_ready_, samples nmi_output_
    friend struct Test_Modes;  // dot_by_dot_

    // Sync for the console's own accesses and board writes, which come at
    // least a cycle (three dots) before any $2001 write.
    void Catch_Up_Here() {
        if (lazy_line_ && done_ < dot_) Catch_Up(dot_);
    }
    void Sync_Last_Pixels();
    bool Status_Settled();
    void Refresh_Line_Masks();
    void Step();
    void Tick_Through(int count);  // Tick(count) when a stop lies among them
    void New_Line();
    void Render_Dot(int dot);
    void Catch_Up(int target);
    void Render_Tile(int first_dot);
    void After_Tile(int first_dot);  // sprite steps and the Y increment after a tile
    void After_Tiles(int first_dot, int count);
    void Render_Tiles(int first_dot, int count);
    void Render_Tiles_Window(int first_dot, int count);
    void Refresh_Background_Quads();
    void Fetch_Tile(int first_dot);
    void Fetch_Replaced_Tile(int first_dot);
    void Fetch_Next_Line_Tiles();
    void Load_Tile();
    void Write_Register(int reg, uint8_t value);
    void Write_Mask(uint8_t value);
    void Notify_At(uint16_t address, int dot);
    int Next_Stop(int dot) const;
    void Refresh_Colours();
    void Refresh_Background_Pairs();
    void Sprite_Fetch_Line();
    void Render_Line_End();
    void Pixel(int x);
    void Backdrop_Pixel(int x);
    void Backdrop_Pixels(int x, int end);
    void Background_Fetch(int dot);
    void Sprite_Clear();
    void Sprite_Evaluate();
    void Sprite_Evaluate_Line();
    void Sprite_Fetch(int dot);
    void Increment_X();
    void Increment_Y();
    void Update_Nmi() { nmi_level_ = (status_ & 0x80) && (ctrl_ & 0x80); }
    uint8_t Read_Memory(uint16_t address) const;
    void Write_Memory(uint16_t address, uint8_t value);
    void Notify(uint16_t address);
    void Notify_Idle_Address();
    uint8_t Io_Bus();  // the open-bus latch after decay
    void Drive_Io_Bus(uint8_t value, uint8_t bits);
    void Data_Increment();
    void Rendering_Toggled();
    int Shifts_Since_Reload(uint64_t& reload_dots) const;
    bool Rendering_Line() const { return scanline_ < 240 || scanline_ == pre_render_line_; }
    uint8_t Evaluation_Bus() const;
    void Copy_Oam_Row();
    // The 2C07's OAM refresh lines advance OAMADDR once every 2 dots; on those
    // lines oam_addr_ holds the address as it was at dot 0, so the steps
    // made since are added wherever the address is used.
    bool Refresh_Line() const { return unsigned(scanline_ - refresh_first_) < unsigned(refresh_lines_); }
    int Refresh_Steps() const { return Refresh_Line() ? dot_ >> 1 : 0; }

    Board* board_ = nullptr;
    // Runs every dot as it happens (the reference the catching-up path is
    // tested against); visible lines otherwise run behind the clock.
    bool dot_by_dot_ = false;
    bool frame_ready_ = false;
    bool nmi_output_ = false;
    int scanline_ = 0;
    int dot_ = 0;
    int quiet_until_ = 0;  // Step() runs once dot_ reaches this
    bool lazy_line_ = false;  // this line's dots run in Catch_Up, behind the clock
    int done_ = 0;            // the last dot of a lazy line already run
    uint64_t frame_ = 0;
    uint64_t dots_ = 0;
    bool odd_frame_ = false;
    bool skip_dot_ = false;  // this pre-render line leaves out dot 340

    // Registers.
    uint8_t ctrl_ = 0, mask_ = 0, status_ = 0, oam_addr_ = 0;
    uint16_t v_ = 0, t_ = 0;
    uint8_t x_ = 0;
    bool w_ = false;
    uint8_t read_buffer_ = 0;
    bool rendering_ = false;      // background or sprites enabled
    bool reset_pending_ = false;  // after the reset button: writes to $2000/$2001/$2005/$2006 ignored
    bool suppress_vblank_ = false;
    bool nmi_level_ = false;  // /NMI inside the chip, before the CPU sees it
    uint8_t grey_mask_ = 0x3F;  // $2001 bit 0 keeps only the colour's brightness
    uint16_t emphasis_ = 0;     // $2001 bits 5-7 moved to the picture's bits 6-8

    // The open-bus latch on the CPU side of the PPU; each bit fades to 0
    // some time after it was last driven high.
    uint8_t io_bus_ = 0;
    uint64_t io_bus_refresh_[8] = {};

    // Background pipeline.
    uint8_t bg_name_ = 0, bg_attr_ = 0, bg_low_ = 0, bg_high_ = 0;
    uint16_t bg_shift_low_ = 0, bg_shift_high_ = 0;
    uint16_t at_shift_low_ = 0, at_shift_high_ = 0;

    // Sprites: secondary OAM and the evaluation walk over OAM.
    uint8_t secondary_[32] = {};
    uint8_t eval_found_ = 0;    // sprites copied so far (0-8)
    uint8_t eval_copy_ = 0;     // byte of the sprite being copied (0 = checking Y)
    uint8_t eval_checked_ = 0;  // sprites examined (64 = all)
    uint8_t eval_skip_ = 0;     // bytes still read after an overflow hit
    bool eval_done_ = false;
    bool eval_first_ = false;
    bool whole_evaluation_ = false;  // set only inside Catch_Up
    bool sprite0_next_ = false;  // sprite 0 is among the next line's sprites
    uint8_t oam_bus_ = 0;        // what $2004 shows during evaluation
    uint8_t line_sprites_ = 0;   // sprites on the line being drawn
    // Next/current line's sprite pixels: 0 = none, else bits 0-3 colour in
    // the sprite palettes, bit 5 behind background, bit 6 from sprite 0.
    uint8_t sprite_line_[256 + 8] = {};
    uint8_t sprite_pattern_low_ = 0;
    uint16_t sprite_address_ = 0;
    bool sprite0_line_ = false;     // slot 0 of the line being drawn is sprite 0
    bool sprites_fetched_ = false;  // this line's dots 257-320 filled sprite_line_

    uint8_t oam_[256] = {};
    uint8_t palette_[32] = {};
    uint16_t colours_[32] = {};  // palette_ with greyscale and emphasis applied
    uint16_t bg_colours_[16] = {};  // by attribute << 2 | pattern, pattern 0 the backdrop
    uint32_t bg_pairs_[256] = {};   // two bg_colours_ entries side by side (Render_Tiles)
    bool bg_pairs_stale_ = true;
    uint16_t picture_[Width * Height] = {};

    // The region's frame, read where the line changes (never per dot).
    Region region_ = Region::Ntsc;
    int vblank_line_ = 241;
    int pre_render_line_ = 261;
    bool odd_frame_skip_ = true;   // NTSC's odd frames leave out a dot
    bool swap_emphasis_ = false;   // 2C07: $2001 bit 5 is green, bit 6 red
    // The 2C02 (and the Dendy's PPU) copies the OAM row OAMADDR points at
    // over the first row when rendering starts on the pre-render line.
    bool oam_row_copy_ = true;
    // 2C07: the lines of the forced OAM refresh during vblank (265-310).
    int refresh_first_ = 0;
    int refresh_lines_ = 0;

    // A pause in rendering, for the background shifters (Rendering_Toggled):
    // when rendering last went on (dots_) and the shifts since the last
    // reload by then, and the attribute shifters' 1-bit latches (bit 0 low
    // plane, bit 1 high plane) as of the last reload seen.
    uint64_t shifts_on_at_ = 0;
    uint8_t shifts_on_phase_ = 0;
    uint8_t attribute_latch_ = 0;

    // The palette values (before greyscale and emphasis) of the pixels the
    // one-at-a-time path drew last, by x & 3: the pixels a $2001 write
    // reaches after they were drawn (see Write_Mask) always come from it.
    // Not in states: a state is taken between instructions, and a write
    // comes four dots later at the earliest, so those pixels are drawn anew.
    uint16_t recent_colours_[4] = {};

    // For Status_Settled, this line: 0 not known yet, 1 the evaluation can't
    // find eight sprites (so can't set the overflow flag), 2 it may.
    uint8_t eval_reach_ = 0;
    // Sprite_Evaluate_Line's scan, per visible line: bit i set where sprite
    // i's Y puts it on the line (Refresh_Line_Masks).
    bool line_masks_valid_ = false;
    uint64_t line_masks_[Height] = {};

    // Four background pixels under one attribute from their pattern bits
    // (Render_Tiles): index attribute << 8 | high plane's nibble << 4 | low
    // plane's, the leftmost pixel in the nibbles' bit 3 and the quad's low
    // 16 bits; rebuilt when bg_colours_ differ from bg_quads_colours_, the
    // colours they were built from.
    bool bg_quads_stale_ = true;
    uint16_t bg_quads_colours_[16] = {};
    uint64_t bg_quads_[1024] = {};
};

}  // namespace nes
