// The 2C02, dot by dot: registers, the frame's timing (vblank, pre-render
// line, the odd frame's missing dot), the background fetch pipeline with
// its shift registers, sprite evaluation into secondary OAM and the sprite
// fetches, and the picture. Every rule sits next to the dot it happens on.
#include "nes/ppu.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "nes/board.h"

namespace nes {

// Where a line's tiles come from, out of the VRAM address and $2000: the
// pattern row, the name table's row, the attribute row and the attribute
// bits' shift for the coarse Y (as the fetches of Fetch_Tile find them).
namespace {
struct Tile_Row_Place {
    unsigned Pattern_Row, Name_Row, Attr_Row, Attr_Shift_Y;
};
Tile_Row_Place Tile_Row_Of(uint16_t v, uint8_t ctrl) {
    const unsigned coarse_y = (v >> 5) & 31;
    return {(unsigned(ctrl & 0x10) << 8) | ((v >> 12) & 7u), coarse_y << 5, 0x3C0u | ((coarse_y >> 2) << 3),
            (coarse_y & 2) << 1};
}
}  // namespace

namespace {

// Palette RAM as one console came up at power (blargg's measurement; the
// contents really vary from chip to chip).
constexpr uint8_t Power_Up_Palette[32] = {
    0x09, 0x01, 0x00, 0x01, 0x00, 0x02, 0x02, 0x0D, 0x08, 0x10, 0x08, 0x24, 0x00, 0x00, 0x04, 0x2C,
    0x09, 0x01, 0x34, 0x03, 0x00, 0x04, 0x00, 0x14, 0x08, 0x3A, 0x00, 0x02, 0x00, 0x20, 0x2C, 0x08,
};

// A bit of the open-bus latch that was driven high reads back as 0 some
// 600 ms later (the charge leaks away): 0.6 s at 5.369318 MHz.
constexpr uint64_t Io_Bus_Decay_Dots = 3221591;

// A byte's bits spread out for 4-bit pixels: bit 7 (the leftmost pixel) to
// bit 0, bit 6 to bit 4, and so on.
constexpr auto Make_Spread4() {
    std::array<uint32_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        for (int i = 0; i < 8; ++i) {
            if (b & (0x80 >> i)) table[size_t(b)] |= 1u << (4 * i);
        }
    }
    return table;
}
constexpr std::array<uint32_t, 256> Spread4 = Make_Spread4();

// The same for bytes: bit 7 to byte 0 (the leftmost pixel), or with
// `flipped` bit 0 to byte 0.
constexpr auto Make_Spread8(bool flipped) {
    std::array<uint64_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        for (int i = 0; i < 8; ++i) {
            if (b & (flipped ? 1 << i : 0x80 >> i)) table[size_t(b)] |= uint64_t(1) << (8 * i);
        }
    }
    return table;
}
constexpr std::array<uint64_t, 256> Spread8 = Make_Spread8(false);

// A pattern byte's share of the two quad indexes of a tile (Ppu::bg_quads_):
// the left four pixels' index in the low half, the right four's in the high
// half; [0] for the low plane (nibbles at bits 0-3), [1] the high (4-7).
constexpr auto Make_Quad_Index() {
    std::array<std::array<uint32_t, 256>, 2> table{};
    for (uint32_t b = 0; b < 256; ++b) {
        table[0][b] = (b >> 4) | (b & 15) << 16;
        table[1][b] = (b & 0xF0) | (b & 15) << 20;
    }
    return table;
}
constexpr std::array<std::array<uint32_t, 256>, 2> Quad_Index = Make_Quad_Index();
constexpr std::array<uint64_t, 256> Spread8_Flipped = Make_Spread8(true);

// 0xFF in each byte of `bytes` (each under $80) that isn't 0.
constexpr uint64_t Nonzero_Bytes(uint64_t bytes) {
    return (((bytes + 0x7F7F7F7F7F7F7F7Full) & 0x8080808080808080ull) >> 7) * 0xFF;
}

// Where a rendering line's fetches turn to the background or the sprites,
// for a board that asks (Watches_Fetch_Kind), with the sprite size.
[[gnu::always_inline]] inline void Tell_Fetch_Kind(Board* board, Ppu_Fetch kind, uint8_t ctrl) {
    if (board->Watches_Fetch_Kind) [[unlikely]]
        board->Ppu_Fetch_Kind(kind, ctrl & 0x20);
}

}  // namespace

Ppu::Ppu() { Reset(true); }

// The picture entries the 32 palette cells stand for under the current
// greyscale and emphasis bits.
void Ppu::Refresh_Colours() {
    for (int i = 0; i < 32; ++i) colours_[i] = uint16_t((palette_[i] & grey_mask_) | emphasis_);
    for (int i = 0; i < 16; ++i) bg_colours_[i] = colours_[(i & 3) ? i : 0];  // pattern 0: the backdrop
    bg_pairs_stale_ = true;
    bg_quads_stale_ = true;
}

// Two background pixels (two 4-bit fields, the first in the low half) as the
// two picture entries, the first in the low half; built when first needed.
void Ppu::Refresh_Background_Pairs() {
    for (int i = 0; i < 256; ++i) bg_pairs_[i] = uint32_t(bg_colours_[i & 15]) | uint32_t(bg_colours_[i >> 4]) << 16;
    bg_pairs_stale_ = false;
}

// The quads from two-pixel halves; only when the colours really changed
// (a $2001 write refreshes them, mostly to the same).
void Ppu::Refresh_Background_Quads() {
    bg_quads_stale_ = false;
    if (std::memcmp(bg_quads_colours_, bg_colours_, sizeof bg_colours_) == 0) return;
    std::memcpy(bg_quads_colours_, bg_colours_, sizeof bg_colours_);
    uint32_t halves[64];  // attribute << 4 | high bits << 2 | low bits, the left pixel in bit 1
    for (unsigned i = 0; i < 64; ++i) {
        const unsigned attr = i >> 4, high = (i >> 2) & 3, low = i & 3;
        const unsigned left = ((low >> 1) & 1) | (high & 2), right = (low & 1) | (high & 1) << 1;
        halves[i] = bg_colours_[attr << 2 | left] | uint32_t(bg_colours_[attr << 2 | right]) << 16;
    }
    for (unsigned i = 0; i < 1024; ++i) {
        const unsigned attr = (i >> 8) << 4, high = (i >> 4) & 15, low = i & 15;
        bg_quads_[i] = halves[attr | (high >> 2) << 2 | (low >> 2)] |
                       uint64_t(halves[attr | (high & 3) << 2 | (low & 3)]) << 32;
    }
}

void Ppu::Set_Region(Region region) {
    region_ = region;
    vblank_line_ = region == Region::Dendy ? 291 : 241;
    pre_render_line_ = Lines_Per_Frame(region) - 1;
    odd_frame_skip_ = region == Region::Ntsc;
    swap_emphasis_ = region == Region::Pal;
    // The 2C07 has neither the row copy nor a quiet vblank: 24 lines after
    // vblank begins it refreshes OAM up to the pre-render line.
    oam_row_copy_ = region != Region::Pal;
    refresh_first_ = region == Region::Pal ? vblank_line_ + 24 : 0;
    refresh_lines_ = region == Region::Pal ? pre_render_line_ - refresh_first_ : 0;
}

void Ppu::Attach(Board* board) {
    board_ = board;
    if (board_) board_->Ppu_Unit = this;
}

// Power-up and the reset button differ in what they leave alone: reset keeps
// v, OAMADDR, the palette and the vblank flag. Both start at the top of the
// picture. The reset button also sets the internal reset signal, which
// swallows writes to $2000/$2001/$2005/$2006 until the pre-render line clears
// it; at power-up the registers take writes at once, since programs that
// enable NMI in their first cycles (run from a flash cart long after the
// console was switched on) would otherwise never see one.
void Ppu::Reset(bool power_on) {
    Sync();  // the dots before the button was pressed still happened
    if (power_on) {
        std::memcpy(palette_, Power_Up_Palette, sizeof palette_);
        std::memset(oam_, 0xFF, sizeof oam_);
        std::memset(secondary_, 0xFF, sizeof secondary_);
        oam_addr_ = 0;
        v_ = 0;
        status_ = 0;
        io_bus_ = 0;
        std::fill(std::begin(io_bus_refresh_), std::end(io_bus_refresh_), uint64_t(0));
        frame_ = 0;
        dots_ = 0;
        // The rest of the pipeline and the picture, as in a new unit, so a
        // power-up leaves nothing of the session before it.
        bg_name_ = bg_attr_ = bg_low_ = bg_high_ = 0;
        bg_shift_low_ = bg_shift_high_ = at_shift_low_ = at_shift_high_ = 0;
        shifts_on_at_ = 0;
        shifts_on_phase_ = attribute_latch_ = 0;
        eval_copy_ = eval_checked_ = eval_skip_ = 0;
        eval_done_ = eval_first_ = false;
        oam_bus_ = 0;
        sprite_pattern_low_ = 0;
        sprite_address_ = 0;
        skip_dot_ = false;
        frame_ready_ = false;
        nmi_output_ = false;
        std::fill(std::begin(picture_), std::end(picture_), uint16_t(0));
    }
    ctrl_ = mask_ = 0;
    rendering_ = false;
    grey_mask_ = 0x3F;
    emphasis_ = 0;
    t_ = 0;
    x_ = 0;
    w_ = false;
    read_buffer_ = 0;
    odd_frame_ = false;
    scanline_ = 0;
    dot_ = 0;
    quiet_until_ = 0;
    lazy_line_ = false;
    done_ = 0;
    reset_pending_ = !power_on;
    suppress_vblank_ = false;
    eval_found_ = 0;
    sprite0_next_ = sprite0_line_ = false;
    line_sprites_ = 0;
    sprites_fetched_ = false;
    eval_reach_ = 0;
    line_masks_valid_ = false;
    std::memset(sprite_line_, 0, sizeof sprite_line_);
    Refresh_Colours();
    Update_Nmi();
}

// ---- Frame timing --------------------------------------------------------------

void Ppu::Step() {
    if (dot_ > 340) {
        if (lazy_line_) Catch_Up(340);
        New_Line();
        if (lazy_line_) return;
    }
    if (lazy_line_) {  // a stop where a board may act
        Catch_Up(dot_);
        quiet_until_ = Next_Stop(dot_);
        return;
    }
    if (scanline_ < 240 || scanline_ == pre_render_line_) {
        // Odd frames with rendering on leave out the pre-render line's last
        // dot: 339 is followed by line 0, dot 0. A $2001 write reaches the
        // rendering logic a dot late, so what counts is the state on dot 338.
        if (scanline_ == pre_render_line_ && dot_ >= 338) {
            if (dot_ == 338) {
                skip_dot_ = odd_frame_ && rendering_ && odd_frame_skip_;
            } else if (dot_ == 340 && skip_dot_) {
                // The skipped dot is line 0's idle one: the last unused
                // name-table fetch still reads (MMC5 counts it).
                Notify(uint16_t(0x2000 | (v_ & 0x0FFF)));
                New_Line();
                return;
            }
        }
        Render_Dot(dot_);
    } else if (scanline_ == vblank_line_ && dot_ == 1) {
        // Dot 1: vblank begins, unless $2002 was read on the dot before.
        if (!suppress_vblank_) status_ |= 0x80;
        suppress_vblank_ = false;
        Update_Nmi();
        frame_ready_ = true;
        quiet_until_ = 341;
    }
}

void Ppu::Sync_Last_Pixels() {
    if (done_ < dot_ - 3) Catch_Up(dot_ - 3);
    Catch_Up(dot_);
}

[[gnu::noinline]] void Ppu::Tick_Through(int count) {
    for (int i = 0; i < count; ++i) Tick();
}

void Ppu::Advance(int count) {
    while (count > 0) {
        const int quiet = quiet_until_ - dot_ - 1;  // ticks that reach no stop
        if (quiet > 0) {
            const int k = std::min(quiet, count);
            dot_ += k;
            dots_ += uint64_t(k);
            nmi_output_ = nmi_level_;
            count -= k;
        } else {
            Tick();
            --count;
        }
    }
}

int Ppu::Quiet_Dots() const {
    if (!board_) return 0;
    if (board_->Watches_Ppu_Bus) return std::max(quiet_until_ - dot_ - 1, 0);
    constexpr int Line = 341;
    const int frame = (pre_render_line_ + 1) * Line;
    const int here = scanline_ * Line + dot_;
    int nearest = frame;
    for (const int event : {vblank_line_ * Line + 1, pre_render_line_ * Line + 1}) {
        int distance = event - here;
        if (distance <= 0) distance += frame - 1;  // the odd frame may be a dot short
        nearest = std::min(nearest, distance);
    }
    return nearest - 1;
}

void Ppu::New_Line() {
    // A refresh line steps OAMADDR on dots 2, 4, ... 340.
    if (Refresh_Line()) [[unlikely]]
        oam_addr_ = uint8_t(oam_addr_ + 170);
    dot_ = 0;
    if (++scanline_ > pre_render_line_) {
        scanline_ = 0;
        ++frame_;
        odd_frame_ = !odd_frame_;
    }
    // Sprites fetched with rendering off never reach the shifters.
    if (!sprites_fetched_ && line_sprites_) {
        std::memset(sprite_line_, 0, 256);
        line_sprites_ = 0;
    }
    sprites_fetched_ = false;
    eval_found_ = 0;
    eval_reach_ = 0;
    sprite0_next_ = false;
    suppress_vblank_ = false;
    // Visible lines run behind the clock unless the board watches every
    // fetch; whatever can observe them (register accesses, board writes,
    // the end of the line) catches them up first.
    // Dot 0 of the pre-render line: rendering starting there moves the OAM
    // address from OAMADDR's row to row 0 mid-access, copying the row.
    if (scanline_ == pre_render_line_ && rendering_ && (oam_addr_ & 0xF8) && oam_row_copy_) [[unlikely]]
        Copy_Oam_Row();
    done_ = 0;
    lazy_line_ = scanline_ < 240 && board_ && !dot_by_dot_;
    if (scanline_ < 240 || scanline_ == pre_render_line_)
        quiet_until_ = lazy_line_ ? Next_Stop(0) : 0;
    else
        quiet_until_ = scanline_ == vblank_line_ ? 1 : 341;
}

// Pixels x to end - 1 of a line with rendering off: v stays where it is.
[[gnu::always_inline]] inline void Ppu::Backdrop_Pixels(int x, int end) {
    const uint8_t index = (v_ & 0x3F00) == 0x3F00 ? (v_ & 0x1F) : 0;
    const uint16_t colour = colours_[index];
    uint16_t* line = picture_ + scanline_ * Width;
    for (int i = x; i < end; ++i) line[i] = colour;
    for (int i = std::max(x, end - 3); i < end; ++i) recent_colours_[i & 3] = palette_[index];
}

// Runs the dots of a lazy line from the last one done to `target`, eight
// at a time where a whole tile fits.
void Ppu::Catch_Up(int target) {
    int d = done_ + 1;
    done_ = target;
    if (!rendering_) {
        const int end = std::min(target, 256);
        if (d <= end) Backdrop_Pixels(d - 1, end);
        return;
    }
    // Nothing can look at the evaluation between dots 65 and 256: do it whole.
    whole_evaluation_ = d <= 65 && target >= 256;
    while (d <= target) {
        if (d == 257 && target == 340) {  // (stops lie before 320, so no board misses one)
            Render_Line_End();
            return;
        }
        if ((d & 7) == 1 && d <= 249 && d + 7 <= target) {
            if (board_->Watches_Ppu_Bus) {
                Render_Tile(d);
                d += 8;
            } else {
                const int tiles = std::min((target - d + 1) >> 3, ((249 - d) >> 3) + 1);
                Render_Tiles(d, tiles);
                d += 8 * tiles;
            }
        } else {
            Render_Dot(d);
            ++d;
        }
    }
    whole_evaluation_ = false;
}

// A tile's four fetches, eight shifts and the reload at once (the 8 dots of
// a group when nobody watches the bus).
[[gnu::always_inline]] inline void Ppu::Fetch_Tile(int d0) {
    if (board_->Replaces_Background) [[unlikely]] {
        Fetch_Replaced_Tile(d0);
        return;
    }
    const Ppu_Memory_Map& map = board_->map_;
    const bool watched = board_->Watches_Ppu_Bus;
    bg_name_ = map.Name_Table[(v_ >> 10) & 3][v_ & 0x3FF];
    if (watched) Notify_At(uint16_t(0x2000 | (v_ & 0x0FFF)), d0 + 1);
    const uint16_t offset = uint16_t(0x3C0 | ((v_ >> 4) & 0x38) | ((v_ >> 2) & 0x07));
    const uint8_t attr = map.Name_Table[(v_ >> 10) & 3][offset];
    if (watched) Notify_At(uint16_t(0x2000 | (v_ & 0x0C00) | offset), d0 + 3);
    bg_attr_ = (attr >> (((v_ >> 4) & 4) | (v_ & 2))) & 3;
    const uint16_t address = uint16_t(((ctrl_ & 0x10) << 8) | (bg_name_ << 4) | ((v_ >> 12) & 7));
    bg_low_ = map.Chr[address >> 10][address & 0x3FF];
    if (watched) Notify_At(address, d0 + 5);
    // A board may switch banks on what it saw (MMC2/MMC4 latches).
    bg_high_ = map.Chr[address >> 10][(address & 0x3FF) | 8];
    if (watched) Notify_At(uint16_t(address | 8), d0 + 7);
    Load_Tile();
}

// The same for a board that puts bytes of its own in place of the fetches'
// (Replaces_Background): out of line, so the common path stays as it was.
[[gnu::noinline]] void Ppu::Fetch_Replaced_Tile(int d0) {
    const Ppu_Memory_Map& map = board_->map_;
    bg_name_ = board_->Ppu_Background(0, map.Name_Table[(v_ >> 10) & 3][v_ & 0x3FF]);
    Notify_At(uint16_t(0x2000 | (v_ & 0x0FFF)), d0 + 1);
    const uint16_t offset = uint16_t(0x3C0 | ((v_ >> 4) & 0x38) | ((v_ >> 2) & 0x07));
    const uint8_t attr = board_->Ppu_Background(1, map.Name_Table[(v_ >> 10) & 3][offset]);
    Notify_At(uint16_t(0x2000 | (v_ & 0x0C00) | offset), d0 + 3);
    bg_attr_ = (attr >> (((v_ >> 4) & 4) | (v_ & 2))) & 3;
    const uint16_t address = uint16_t(((ctrl_ & 0x10) << 8) | (bg_name_ << 4) | ((v_ >> 12) & 7));
    bg_low_ = board_->Ppu_Background(2, map.Chr[address >> 10][address & 0x3FF]);
    Notify_At(address, d0 + 5);
    bg_high_ = board_->Ppu_Background(3, map.Chr[address >> 10][(address & 0x3FF) | 8]);
    Notify_At(uint16_t(address | 8), d0 + 7);
    Load_Tile();
}

// The fetched tile into the shift registers, and the coarse-X increment.
[[gnu::always_inline]] inline void Ppu::Load_Tile() {
    bg_shift_low_ = uint16_t((bg_shift_low_ << 8) | bg_low_);
    bg_shift_high_ = uint16_t((bg_shift_high_ << 8) | bg_high_);
    at_shift_low_ = uint16_t((at_shift_low_ << 8) | ((bg_attr_ & 1) ? 0xFF : 0));
    at_shift_high_ = uint16_t((at_shift_high_ << 8) | ((bg_attr_ & 2) ? 0xFF : 0));
    Increment_X();
}

// `count` tiles from dot d0 on at once, for a board that doesn't watch the
// bus: what Render_Tile does for each, with the pipeline in locals (the
// picture's stores can't be told apart from the members otherwise). The
// sprite work of those dots (clearing, evaluation) touches nothing the
// pixels or fetches use, so it follows the pixels.
//
// Each tile is drawn whole under its one attribute (four pixels a lookup
// in bg_quads_), into a row that starts with the two tiles the shifters
// hold; the picture takes the row from fine X on, and sprites are laid over
// it where the line has any. Within the call v changes only in coarse X and
// the horizontal name table, so the fetches index rows fixed for the line.
void Ppu::Render_Tiles(int d0, int count) {
    // The attribute shifters hold whole bytes of one latch value unless a
    // pause in rendering put other bits there (Rendering_Toggled); those
    // tiles and a hidden background go through the window.
    const auto uniform = [](uint16_t bits) {
        const unsigned high = bits >> 8, low = bits & 0xFF;
        return (high == 0 || high == 0xFF) && (low == 0 || low == 0xFF);
    };
    if (!uniform(at_shift_low_) || !uniform(at_shift_high_) || !(mask_ & 0x08)) [[unlikely]] {
        Render_Tiles_Window(d0, count);
        return;
    }
    const Ppu_Memory_Map& map = board_->map_;
    if (bg_quads_stale_) Refresh_Background_Quads();
    const uint64_t* quads = bg_quads_;
    // The tiles are drawn whole, each under its one attribute, into a row
    // that starts with the two in the shifters; fine X is where the
    // picture's part of it begins. `opaque` keeps each tile's pattern bits
    // that aren't 0, for the sprites (only on a line that shows some).
    // Attributes are kept as both quads' share of the index: << 8 and << 24.
    constexpr int Most = 32 + 2;
    constexpr uint32_t Both = 0x01000100u;
    uint16_t row[8 * Most];
    uint8_t opaque[Most];
    const bool sprites_shown = (mask_ & 0x10) && line_sprites_;
    const auto draw = [&](uint16_t* to, int tile, unsigned low, unsigned high, uint32_t attr, auto with_opaque) {
        const uint32_t index = Quad_Index[0][low] | Quad_Index[1][high] | attr;
        const uint64_t left = quads[index & 0xFFFF], right = quads[index >> 16];
        std::memcpy(to, &left, 8);
        std::memcpy(to + 4, &right, 8);
        if (with_opaque) opaque[tile] = uint8_t(low | high);
    };
    uint32_t attr = ((at_shift_low_ >> 15) | (at_shift_high_ >> 15) << 1) * Both;
    draw(row, 0, bg_shift_low_ >> 8, bg_shift_high_ >> 8, attr, std::true_type{});
    attr = ((at_shift_low_ & 1) | (at_shift_high_ & 1) << 1) * Both;
    uint8_t low = uint8_t(bg_shift_low_), high = uint8_t(bg_shift_high_);
    draw(row + 8, 1, low, high, attr, std::true_type{});
    uint8_t last_low = low, last_high = high;
    uint32_t last_attr = attr;
    uint8_t name = bg_name_;
    const uint16_t v = v_;
    const Tile_Row_Place place = Tile_Row_Of(v, ctrl_);
    const unsigned pattern_row = place.Pattern_Row, name_row = place.Name_Row, attr_row = place.Attr_Row,
                   attr_shift_y = place.Attr_Shift_Y;
    unsigned coarse_x = v & 31;
    unsigned table_index = (v >> 10) & 3;
    const uint8_t* names = map.Name_Table[table_index] + name_row;
    const uint8_t* attributes = map.Name_Table[table_index] + attr_row;
    const uint8_t* const* chr = map.Chr;
    // Two tiles side by side (an even coarse X and the next) share their
    // attribute bits.
    const auto attribute_of = [&](unsigned x) {
        return ((attributes[x >> 2] >> (attr_shift_y | (x & 2))) & 3) * Both;
    };
    uint32_t pair_attr = attribute_of(coarse_x);
    // Tiles `from` to `to` - 1 of the row, the first drawn at `first`.
    const auto fetch_and_draw = [&](int from, int to, uint16_t* first, auto with_opaque) {
        for (int t = from; t < to; ++t, first += 8) {
            // The tile's fetches, as Fetch_Tile.
            name = names[coarse_x];
            last_attr = attr;
            if (!(coarse_x & 1)) pair_attr = attribute_of(coarse_x);
            attr = pair_attr;
            const unsigned address = pattern_row | (unsigned(name) << 4);
            const uint8_t* bank = chr[address >> 10];
            last_low = low;
            last_high = high;
            low = bank[address & 0x3FF];
            high = bank[(address & 0x3FF) | 8];
            draw(first, t, low, high, attr, with_opaque);
            if (coarse_x == 31) [[unlikely]] {
                coarse_x = 0;
                table_index ^= 1;
                names = map.Name_Table[table_index] + name_row;
                attributes = map.Name_Table[table_index] + attr_row;
            } else {
                ++coarse_x;
            }
        }
    };
    const unsigned fine_x = x_;
    const int x_first = d0 - 1;
    uint16_t* out = picture_ + scanline_ * Width + x_first;
    const auto fetch_all = [&](auto with_opaque) {
        if (count < 3) {
            fetch_and_draw(2, count + 2, row + 16, with_opaque);
            std::memcpy(out, row + fine_x, sizeof(uint16_t) * 8 * size_t(count));
            return;
        }
        // The tiles wholly inside the picture's part go straight there;
        // the first three (through the row) and the last two (in the row
        // again) are copied for the part of them that shows. Row cells
        // 24-31 only fill pixels the fourth tile draws over.
        fetch_and_draw(2, 3, row + 16, with_opaque);
        std::memset(row + 24, 0, 8 * sizeof(uint16_t));
        std::memcpy(out, row + fine_x, 24 * sizeof(uint16_t));
        fetch_and_draw(3, count, out + 24 - fine_x, with_opaque);
        fetch_and_draw(count, count + 2, row, with_opaque);
        for (unsigned i = 0; i < fine_x; ++i) out[8 * count - fine_x + i] = row[i];
    };
    if (sprites_shown)
        fetch_all(std::true_type{});
    else
        fetch_all(std::false_type{});
    // $2001 may hide either in the left column (the first tile of dot 1).
    const bool bg_hidden_left = x_first == 0 && !(mask_ & 0x02);
    if (bg_hidden_left) std::fill(out, out + 8, colours_[0]);
    if (sprites_shown) {
        for (int t = x_first == 0 && !(mask_ & 0x04) ? 1 : 0; t < count; ++t) {
            uint64_t any_sprite;
            std::memcpy(&any_sprite, sprite_line_ + x_first + 8 * t, 8);
            if (!any_sprite) continue;
            for (int i = 8 * t; i < 8 * t + 8; ++i) {
                const uint8_t sprite = sprite_line_[x_first + i];
                if (!sprite) continue;
                const unsigned j = unsigned(i) + fine_x;
                if (((opaque[j >> 3] << (j & 7)) & 0x80) && !(t == 0 && bg_hidden_left)) {
                    // Sprite 0 hit: both opaque, never at x = 255.
                    if ((sprite & 0x40) && x_first + i != 255) status_ |= 0x40;
                    if (!(sprite & 0x20)) out[i] = colours_[sprite & 0x1F];
                } else {
                    out[i] = colours_[sprite & 0x1F];
                }
            }
        }
    }
    v_ = uint16_t((v & 0x7BE0) | ((table_index & 1) << 10) | coarse_x);
    bg_shift_low_ = uint16_t(last_low << 8 | low);
    bg_shift_high_ = uint16_t(last_high << 8 | high);
    at_shift_low_ = uint16_t(((last_attr & 0x100) ? 0xFF00 : 0) | ((attr & 0x100) ? 0xFF : 0));
    at_shift_high_ = uint16_t(((last_attr & 0x200) ? 0xFF00 : 0) | ((attr & 0x200) ? 0xFF : 0));
    bg_name_ = name;
    bg_attr_ = uint8_t((attr >> 8) & 3);
    bg_low_ = low;
    bg_high_ = high;
    After_Tiles(d0, count);
}

// Render_Tiles where the attribute shifters hold bits of their own (after a
// pause in rendering) or the background is hidden.
// The shifters' 16 bits are kept as 16 4-bit pixels (attribute << 2 |
// pattern) in `window`, the oldest at the bottom: a tile's eight pixels are
// the window moved by fine X, and a reload moves it by 32 bits and puts the
// fetched tile's pixels on top. The window starts from the shifters
// themselves (after a pause they hold more than the reloads put there).
void Ppu::Render_Tiles_Window(int d0, int count) {
    const Ppu_Memory_Map& map = board_->map_;
    if (bg_pairs_stale_) Refresh_Background_Pairs();
    uint16_t colours[32];
    std::memcpy(colours, colours_, sizeof colours);
    const uint32_t* pairs = bg_pairs_;
    const uint16_t v = v_;
    const auto spread = [](unsigned low, unsigned high, unsigned at_low, unsigned at_high) {
        return Spread4[uint8_t(low)] | Spread4[uint8_t(high)] << 1 | Spread4[uint8_t(at_low)] << 2 |
               Spread4[uint8_t(at_high)] << 3;
    };
    uint64_t window = spread(bg_shift_low_ >> 8, bg_shift_high_ >> 8, at_shift_low_ >> 8, at_shift_high_ >> 8) |
                      uint64_t(spread(bg_shift_low_, bg_shift_high_, at_shift_low_, at_shift_high_)) << 32;
    uint8_t name = bg_name_, attr_bits = bg_attr_, low = bg_low_, high = bg_high_;
    uint8_t last_low = uint8_t(bg_shift_low_), last_high = uint8_t(bg_shift_high_);
    const unsigned shift = 4u * x_;
    const unsigned coarse_y = (v >> 5) & 31;
    const unsigned pattern_row = ((ctrl_ & 0x10) << 8) | ((v >> 12) & 7);
    const unsigned name_row = coarse_y << 5;
    const unsigned attr_row = 0x3C0 | ((coarse_y >> 2) << 3);
    const unsigned attr_shift_y = (coarse_y & 2) << 1;
    unsigned coarse_x = v & 31;
    unsigned table_index = (v >> 10) & 3;
    const uint8_t* table = map.Name_Table[table_index];
    // Only the first tile can lie in the left column $2001 may hide.
    const uint32_t bg_shown = (mask_ & 0x08) ? ~0u : 0u;
    const bool sprites_shown = (mask_ & 0x10) && line_sprites_ != 0;
    const bool bg_left = mask_ & 0x02, sprites_left = mask_ & 0x04;
    bool hit = false;
    uint16_t* out = picture_ + scanline_ * Width + (d0 - 1);
    for (int t = 0; t < count; ++t, out += 8) {
        const int x0 = d0 - 1 + 8 * t;
        uint32_t keep = bg_shown;
        bool sprites_here = sprites_shown;
        if (x0 < 8) [[unlikely]] {
            if (!bg_left) keep = 0;
            if (!sprites_left) sprites_here = false;
        }
        const uint32_t pixels = uint32_t(window >> shift) & keep;
        uint64_t any_sprite = 0;
        if (sprites_here) std::memcpy(&any_sprite, sprite_line_ + x0, 8);
        if (!any_sprite) {
            const uint64_t left = pairs[pixels & 0xFF] | uint64_t(pairs[(pixels >> 8) & 0xFF]) << 32;
            const uint64_t right = pairs[(pixels >> 16) & 0xFF] | uint64_t(pairs[pixels >> 24]) << 32;
            std::memcpy(out, &left, 8);
            std::memcpy(out + 4, &right, 8);
        } else {
            const uint8_t* sprites = sprite_line_ + x0;
            for (int i = 0; i < 8; ++i) {
                const unsigned nibble = (pixels >> (4 * i)) & 15;
                unsigned index = (nibble & 3) ? nibble : 0;
                const uint8_t sprite = sprites[i];
                if (sprite) {
                    if (index) {
                        if ((sprite & 0x40) && x0 + i != 255) hit = true;
                        if (!(sprite & 0x20)) index = sprite & 0x1F;
                    } else {
                        index = sprite & 0x1F;
                    }
                }
                out[i] = colours[index];
            }
        }
        // The tile's fetches and the reload, as Fetch_Tile.
        name = table[name_row | coarse_x];
        const uint8_t attr = table[attr_row | (coarse_x >> 2)];
        attr_bits = (attr >> (attr_shift_y | (coarse_x & 2))) & 3;
        const unsigned address = pattern_row | (unsigned(name) << 4);
        const uint8_t* bank = map.Chr[address >> 10];
        last_low = low;
        last_high = high;
        low = bank[address & 0x3FF];
        high = bank[(address & 0x3FF) | 8];
        window = (window >> 32) | uint64_t(Spread4[low] | Spread4[high] << 1 | attr_bits * 0x44444444u) << 32;
        if (coarse_x == 31) {
            coarse_x = 0;
            table_index ^= 1;
            table = map.Name_Table[table_index];
        } else {
            ++coarse_x;
        }
    }
    // The shifters as the reloads left them: the last two tiles, or for a
    // single tile what they held before and that tile.
    v_ = uint16_t((v & 0x7BE0) | ((table_index & 1) << 10) | coarse_x);
    if (count == 1) {
        bg_shift_low_ = uint16_t((bg_shift_low_ << 8) | low);
        bg_shift_high_ = uint16_t((bg_shift_high_ << 8) | high);
        at_shift_low_ = uint16_t((at_shift_low_ << 8) | ((attr_bits & 1) ? 0xFF : 0));
        at_shift_high_ = uint16_t((at_shift_high_ << 8) | ((attr_bits & 2) ? 0xFF : 0));
    } else {
        // The tile before the last one's attribute is in the window's low half.
        const unsigned before = unsigned(window) & 0xC;
        bg_shift_low_ = uint16_t((last_low << 8) | low);
        bg_shift_high_ = uint16_t((last_high << 8) | high);
        at_shift_low_ = uint16_t(((before & 4) ? 0xFF00 : 0) | ((attr_bits & 1) ? 0xFF : 0));
        at_shift_high_ = uint16_t(((before & 8) ? 0xFF00 : 0) | ((attr_bits & 2) ? 0xFF : 0));
    }
    bg_name_ = name;
    bg_attr_ = attr_bits;
    bg_low_ = low;
    bg_high_ = high;
    if (hit) status_ |= 0x40;
    After_Tiles(d0, count);
}

// After_Tile for `count` tiles from d0 on; with the evaluation done whole,
// only three of them do anything.
void Ppu::After_Tiles(int d0, int count) {
    if (!whole_evaluation_) {
        for (int t = 0; t < count; ++t) After_Tile(d0 + 8 * t);
        return;
    }
    const int last = d0 + 8 * (count - 1);
    if (d0 <= 57 && last >= 57) Sprite_Clear();
    if (d0 <= 65 && last >= 65) {
        eval_found_ = eval_copy_ = eval_checked_ = eval_skip_ = 0;
        eval_done_ = false;
        eval_first_ = true;
        Sprite_Evaluate_Line();
    }
    if (last == 249) Increment_Y();
}

// Dots 257-340 of a visible line at once: the horizontal copy, the eight
// sprite slots, the next line's first two tiles and the unused fetches.
void Ppu::Render_Line_End() {
    oam_addr_ = 0;
    v_ = uint16_t((v_ & ~0x041F) | (t_ & 0x041F));
    if (board_->Watches_Ppu_Bus) {
        Tell_Fetch_Kind(board_, Ppu_Fetch::Sprites, ctrl_);
        for (int d = 258; d <= 320; d += 2) Sprite_Fetch(d);
    } else {
        Sprite_Fetch_Line();
    }
    Tell_Fetch_Kind(board_, Ppu_Fetch::Background, ctrl_);
    if (board_->Watches_Ppu_Bus || board_->Replaces_Background) {
        Fetch_Tile(321);
        Fetch_Tile(329);
    } else {
        Fetch_Next_Line_Tiles();
    }
    bg_name_ = board_->map_.Name_Table[(v_ >> 10) & 3][v_ & 0x3FF];
    if (board_->Watches_Ppu_Bus) {
        Notify_At(uint16_t(0x2000 | (v_ & 0x0FFF)), 338);
        Notify_At(uint16_t(0x2000 | (v_ & 0x0FFF)), 340);
    }
}

// Fetch_Tile(321) and Fetch_Tile(329) for a board that neither watches nor
// replaces the fetches, in locals (each store to the pipeline's bytes would
// otherwise make every member be read again).
void Ppu::Fetch_Next_Line_Tiles() {
    const Ppu_Memory_Map& map = board_->map_;
    const uint16_t v = v_;
    const Tile_Row_Place place = Tile_Row_Of(v, ctrl_);
    const unsigned pattern_row = place.Pattern_Row, name_row = place.Name_Row, attr_row = place.Attr_Row,
                   attr_shift_y = place.Attr_Shift_Y;
    unsigned coarse_x = v & 31;
    unsigned table_index = (v >> 10) & 3;
    uint8_t name = 0, low[2], high[2], attr_bits[2];
    for (int tile = 0; tile < 2; ++tile) {
        const uint8_t* table = map.Name_Table[table_index];
        name = table[name_row | coarse_x];
        attr_bits[tile] = (table[attr_row | (coarse_x >> 2)] >> (attr_shift_y | (coarse_x & 2))) & 3;
        const unsigned address = pattern_row | (unsigned(name) << 4);
        const uint8_t* bank = map.Chr[address >> 10];
        low[tile] = bank[address & 0x3FF];
        high[tile] = bank[(address & 0x3FF) | 8];
        if (coarse_x == 31) {  // Increment_X
            coarse_x = 0;
            table_index ^= 1;
        } else {
            ++coarse_x;
        }
    }
    v_ = uint16_t((v & 0x7BE0) | ((table_index & 1) << 10) | coarse_x);
    bg_name_ = name;
    bg_attr_ = attr_bits[1];
    bg_low_ = low[1];
    bg_high_ = high[1];
    // Two reloads leave nothing of what the shifters held.
    bg_shift_low_ = uint16_t(low[0] << 8 | low[1]);
    bg_shift_high_ = uint16_t(high[0] << 8 | high[1]);
    at_shift_low_ = uint16_t(((attr_bits[0] & 1) ? 0xFF00 : 0) | ((attr_bits[1] & 1) ? 0xFF : 0));
    at_shift_high_ = uint16_t(((attr_bits[0] & 2) ? 0xFF00 : 0) | ((attr_bits[1] & 2) ? 0xFF : 0));
}

// Dots d0 to d0 + 7 of a visible line with rendering on (d0 = 1, 9, ... 249)
// at once: the eight pixels straight from the shift registers (pixel i sees
// them shifted i times), then the tile's four fetches and the reload, as
// the dot-by-dot path does them, telling a watching board of each fetch
// with the dot it belongs to.
void Ppu::Render_Tile(int d0) {
    const int x0 = d0 - 1;
    uint16_t* out = picture_ + scanline_ * Width + x0;
    const bool show_bg = (mask_ & 0x08) && (x0 >= 8 || (mask_ & 0x02));
    const bool show_sprites = (mask_ & 0x10) && (x0 >= 8 || (mask_ & 0x04));
    const uint8_t* sprites = sprite_line_ + x0;
    // The eight pixels as 4-bit fields (attribute << 2 | pattern), pixel i
    // at bits 4i-4i+3.
    uint32_t pixels = 0;
    if (show_bg) {
        pixels = Spread4[uint8_t((bg_shift_low_ << x_) >> 8)] | Spread4[uint8_t((bg_shift_high_ << x_) >> 8)] << 1 |
                 Spread4[uint8_t((at_shift_low_ << x_) >> 8)] << 2 | Spread4[uint8_t((at_shift_high_ << x_) >> 8)] << 3;
    }
    uint64_t any_sprite;
    std::memcpy(&any_sprite, sprites, 8);
    if (!any_sprite || !show_sprites) {
        if (bg_pairs_stale_) Refresh_Background_Pairs();
        const uint64_t left = bg_pairs_[pixels & 0xFF] | uint64_t(bg_pairs_[(pixels >> 8) & 0xFF]) << 32;
        const uint64_t right = bg_pairs_[(pixels >> 16) & 0xFF] | uint64_t(bg_pairs_[pixels >> 24]) << 32;
        std::memcpy(out, &left, 8);
        std::memcpy(out + 4, &right, 8);
    } else {
        for (int i = 0; i < 8; ++i) {
            const unsigned nibble = (pixels >> (4 * i)) & 15;
            unsigned index = (nibble & 3) ? nibble : 0;
            const uint8_t sprite = sprites[i];
            if (sprite) {
                if (index) {
                    if ((sprite & 0x40) && x0 + i != 255) status_ |= 0x40;
                    if (!(sprite & 0x20)) index = sprite & 0x1F;
                } else {
                    index = sprite & 0x1F;
                }
            }
            out[i] = colours_[index];
        }
    }
    if (d0 == 1) Tell_Fetch_Kind(board_, Ppu_Fetch::Background, ctrl_);
    Fetch_Tile(d0);
    After_Tile(d0);
}

// What follows a tile's fetches besides the background: sprites (dot 64, the
// last of the tile at 57, ends the clearing; dot 65 starts the evaluation,
// whose steps fall on the even dots, four a tile) and the Y increment at 256.
void Ppu::After_Tile(int d0) {
    if (d0 == 57) {
        Sprite_Clear();
    } else if (d0 >= 65) {
        if (d0 == 65) {
            eval_found_ = eval_copy_ = eval_checked_ = eval_skip_ = 0;
            eval_done_ = false;
            eval_first_ = true;
            if (whole_evaluation_) Sprite_Evaluate_Line();
        }
        if (!whole_evaluation_) {
            for (int i = 0; i < 4; ++i) Sprite_Evaluate();
        }
    }
    if (d0 == 249) Increment_Y();
}

// One dot of a visible or the pre-render line.
[[gnu::always_inline]] inline void Ppu::Render_Dot(int d) {
    if (d == 0) return;  // idle
    const bool visible = scanline_ < 240;
    if (!visible && d == 1) {
        // Pre-render dot 1: vblank, sprite 0 hit and overflow end, and so
        // does the reset signal.
        status_ &= 0x1F;
        reset_pending_ = false;
        Update_Nmi();
    }
    if (!rendering_) {
        if (visible && d <= 256) Backdrop_Pixel(d - 1);
        return;
    }
    if (d <= 256) {
        if (visible) Pixel(d - 1);
        if (d == 1) Tell_Fetch_Kind(board_, Ppu_Fetch::Background, ctrl_);
        Background_Fetch(d);
        if (d == 256) Increment_Y();
        if (visible && d >= 64) {
            if (d == 64) {
                Sprite_Clear();  // dots 1-64 fill secondary OAM with $FF
            } else if (d == 65) {
                eval_found_ = eval_copy_ = eval_checked_ = eval_skip_ = 0;
                eval_done_ = false;
                eval_first_ = true;
            } else if ((d & 1) == 0) {
                Sprite_Evaluate();  // dots 65-256: read on odd dots, write on even
            }
        }
    } else if (d <= 320) {
        oam_addr_ = 0;  // held at 0 through the sprite fetches
        if (d == 257) {
            v_ = uint16_t((v_ & ~0x041F) | (t_ & 0x041F));  // horizontal copy
            Tell_Fetch_Kind(board_, Ppu_Fetch::Sprites, ctrl_);
        } else if (!visible && d >= 280 && d <= 304) {
            v_ = uint16_t((v_ & ~0x7BE0) | (t_ & 0x7BE0));  // vertical copy
        }
        Sprite_Fetch(d);
    } else if (d <= 336) {
        if (d == 321) Tell_Fetch_Kind(board_, Ppu_Fetch::Background, ctrl_);
        Background_Fetch(d);  // the next line's first two tiles
    } else if (d == 338 || d == 340) {
        // Two name-table fetches nobody uses (MMC5 counts them).
        const uint16_t address = uint16_t(0x2000 | (v_ & 0x0FFF));
        bg_name_ = board_->map_.Name_Table[(v_ >> 10) & 3][v_ & 0x3FF];
        Notify_At(address, d);
    }
}

// ---- Background ------------------------------------------------------------------

// Dots 1-256 and 321-336: the four fetches of a tile every 8 dots (name table,
// attribute, pattern low, pattern high), the shift registers moving one bit
// each dot, and on the 8th dot the reload and the coarse-X increment. Each
// fetch takes two dots (address, then data); the byte is taken, and the
// board told of the address, on the second. The shifters take in zeros at
// their far end here; what the chip takes in instead only shows after a
// pause in rendering, and Rendering_Toggled puts it there.
[[gnu::always_inline]] inline void Ppu::Background_Fetch(int d) {
    bg_shift_low_ <<= 1;
    bg_shift_high_ <<= 1;
    at_shift_low_ <<= 1;
    at_shift_high_ <<= 1;
    const Ppu_Memory_Map& map = board_->map_;
    switch (d & 7) {
    case 2: {
        bg_name_ = map.Name_Table[(v_ >> 10) & 3][v_ & 0x3FF];
        if (board_->Replaces_Background) [[unlikely]]
            bg_name_ = board_->Ppu_Background(0, bg_name_);
        Notify_At(uint16_t(0x2000 | (v_ & 0x0FFF)), d);
        break;
    }
    case 4: {
        const uint16_t offset = uint16_t(0x3C0 | ((v_ >> 4) & 0x38) | ((v_ >> 2) & 0x07));
        uint8_t byte = map.Name_Table[(v_ >> 10) & 3][offset];
        if (board_->Replaces_Background) [[unlikely]]
            byte = board_->Ppu_Background(1, byte);
        bg_attr_ = (byte >> (((v_ >> 4) & 4) | (v_ & 2))) & 3;
        Notify_At(uint16_t(0x2000 | (v_ & 0x0C00) | offset), d);
        break;
    }
    case 6: {
        const uint16_t address = uint16_t(((ctrl_ & 0x10) << 8) | (bg_name_ << 4) | ((v_ >> 12) & 7));
        bg_low_ = map.Chr[address >> 10][address & 0x3FF];
        if (board_->Replaces_Background) [[unlikely]]
            bg_low_ = board_->Ppu_Background(2, bg_low_);
        Notify_At(address, d);
        break;
    }
    case 0: {
        const uint16_t address = uint16_t(((ctrl_ & 0x10) << 8) | (bg_name_ << 4) | 8 | ((v_ >> 12) & 7));
        bg_high_ = map.Chr[address >> 10][address & 0x3FF];
        if (board_->Replaces_Background) [[unlikely]]
            bg_high_ = board_->Ppu_Background(3, bg_high_);
        Notify_At(address, d);
        bg_shift_low_ = uint16_t((bg_shift_low_ & 0xFF00) | bg_low_);
        bg_shift_high_ = uint16_t((bg_shift_high_ & 0xFF00) | bg_high_);
        at_shift_low_ = uint16_t((at_shift_low_ & 0xFF00) | ((bg_attr_ & 1) ? 0xFF : 0));
        at_shift_high_ = uint16_t((at_shift_high_ & 0xFF00) | ((bg_attr_ & 2) ? 0xFF : 0));
        Increment_X();
        break;
    }
    default:
        break;
    }
}

// Coarse X; past column 31 it moves into the horizontally next name table.
[[gnu::always_inline]] inline void Ppu::Increment_X() {
    if ((v_ & 0x001F) == 31) {
        v_ = uint16_t((v_ & ~0x001F) ^ 0x0400);
    } else {
        ++v_;
    }
}

// Fine Y, then coarse Y: row 29 is the last row of a name table, so it moves
// into the vertically next one; rows 30-31 (attribute bytes used as tiles)
// wrap to 0 without switching tables.
void Ppu::Increment_Y() {
    if ((v_ & 0x7000) != 0x7000) {
        v_ = uint16_t(v_ + 0x1000);
        return;
    }
    v_ &= ~0x7000;
    int y = (v_ & 0x03E0) >> 5;
    if (y == 29) {
        y = 0;
        v_ ^= 0x0800;
    } else if (y == 31) {
        y = 0;
    } else {
        ++y;
    }
    v_ = uint16_t((v_ & ~0x03E0) | (y << 5));
}

// The shifts the background shifters would have made since their last
// reload by the dot just run, were rendering on throughout, and how many dots
// ago that reload's dot was. Shifts run on dots 1-256 and 321-336 of the
// rendering lines, reloads on every 8th of them (8, 16, ... 256, 328, 336).
int Ppu::Shifts_Since_Reload(uint64_t& reload_dots) const {
    const int d = dot_;
    if (scanline_ >= 240 && scanline_ != pre_render_line_) {  // since line 239's dot 336
        reload_dots = uint64_t(4 + (scanline_ - 240) * 341 + d + 1);
        return 0;
    }
    if (d >= 336) { reload_dots = uint64_t(d - 336); return 0; }
    if (d >= 328) { reload_dots = uint64_t(d - 328); return d - 328; }
    if (d > 256) { reload_dots = uint64_t(d - 256); return std::max(d - 320, 0); }
    if (d >= 8) { reload_dots = uint64_t(d & 7); return d & 7; }
    // Dots 0-7: the reload was the line before's dot 336 (line 239's for
    // the pre-render line; the pre-render line's, a dot nearer when it was
    // a dot short, for line 0).
    if (scanline_ == pre_render_line_)
        reload_dots = uint64_t(4 + (pre_render_line_ - 240) * 341 + d + 1);
    else
        reload_dots = uint64_t((scanline_ == 0 && skip_dot_ ? 4 : 5) + d);
    return d;
}

// Rendering went on or off ($2001). While it is off the background shifters
// neither shift nor reload, so across a pause more than 8 shifts may pass
// between two reloads, and what the shifters took in at their far end
// reaches the pixels: a constant 0 for the low pattern plane and 1 for the
// high one, and each attribute plane's 1-bit latch. The dot path takes in
// zeros; at the end of each stretch with rendering on, the bits it took in
// since that stretch began or since the last reload (whichever is later:
// never more than 7) are set to what the chip took in. Nothing else can see
// them before then: within one stretch no bit taken in moves far enough.
[[gnu::noinline]] void Ppu::Rendering_Toggled() {
    uint64_t reload_dots = 0;
    const int phase = Shifts_Since_Reload(reload_dots);
    if (rendering_) {
        shifts_on_at_ = dots_;
        shifts_on_phase_ = uint8_t(phase);
        return;
    }
    const bool reloaded = reload_dots > dots_ || dots_ - reload_dots > shifts_on_at_;
    int taken = reloaded ? phase : phase - shifts_on_phase_;
    if (reloaded) {
        // Right after a reload all 8 low bits of an attribute shifter are
        // its latch; `phase` shifts later they sit `phase` bits up.
        attribute_latch_ = uint8_t(((at_shift_low_ >> phase) & 1) | ((at_shift_high_ >> phase) & 1) << 1);
    }
    taken = std::clamp(taken, 0, 16);
    const uint16_t bits = uint16_t((1u << taken) - 1);
    bg_shift_high_ |= bits;  // (the low plane's zeros are right as they are)
    at_shift_low_ = uint16_t((at_shift_low_ & ~bits) | ((attribute_latch_ & 1) ? bits : 0));
    at_shift_high_ = uint16_t((at_shift_high_ & ~bits) | ((attribute_latch_ & 2) ? bits : 0));
}

// ---- Pixels ------------------------------------------------------------------------

[[gnu::always_inline]] inline void Ppu::Pixel(int x) {
    uint8_t bg = 0;
    if ((mask_ & 0x08) && (x >= 8 || (mask_ & 0x02))) {
        const int bit = 15 - x_;
        bg = uint8_t(((bg_shift_low_ >> bit) & 1) | (((bg_shift_high_ >> bit) & 1) << 1));
        if (bg) bg |= uint8_t((((at_shift_low_ >> bit) & 1) | (((at_shift_high_ >> bit) & 1) << 1)) << 2);
    }
    uint8_t index = bg;
    const uint8_t sprite = sprite_line_[x];
    if (sprite && (mask_ & 0x10) && (x >= 8 || (mask_ & 0x04))) {
        if (bg) {
            // Sprite 0 hit: both opaque, never at x = 255.
            if ((sprite & 0x40) && x != 255) status_ |= 0x40;
            if (!(sprite & 0x20)) index = sprite & 0x1F;
        } else {
            index = sprite & 0x1F;
        }
    }
    recent_colours_[x & 3] = palette_[index];
    picture_[scanline_ * Width + x] = colours_[index];
}

// Rendering off: the backdrop, or the palette entry v points at when v is
// in $3F00-$3FFF (programs use that to show colours while the screen is off).
[[gnu::always_inline]] inline void Ppu::Backdrop_Pixel(int x) {
    const uint8_t index = (v_ & 0x3F00) == 0x3F00 ? (v_ & 0x1F) : 0;
    recent_colours_[x & 3] = palette_[index];
    picture_[scanline_ * Width + x] = colours_[index];
}

// ---- Sprites -------------------------------------------------------------------------

void Ppu::Sprite_Clear() { std::memset(secondary_, 0xFF, sizeof secondary_); }

// The 8 bytes at OAMADDR & $F8 over the first 8 (2C02, pre-render dot 0).
[[gnu::noinline]] void Ppu::Copy_Oam_Row() {
    std::memmove(oam_, oam_ + (oam_addr_ & 0xF8), 8);
    line_masks_valid_ = false;
}

// What the evaluation reads from OAM on an odd dot of 65-255: the byte at its
// pointer, or once all 64 sprites are done, Y of the sprite it points at.
uint8_t Ppu::Evaluation_Bus() const { return eval_done_ ? oam_[oam_addr_ & 0xFC] : oam_[oam_addr_]; }

// One read/write pair of the evaluation (dots 65-256), OAMADDR as its pointer:
// Y in range copies the sprite's four bytes to secondary OAM; once 8 are
// found it goes on looking only to set the overflow flag, and there the chip
// bumps the byte index along with the sprite index, so it takes tile numbers,
// attributes and X positions for Y coordinates (the overflow bug). The walk
// ends where the sprite index overflows to 0: a program that turns rendering
// on with OAMADDR past 0 hides the sprites below it, and the one at OAMADDR
// counts as sprite 0.
[[gnu::always_inline]] inline void Ppu::Sprite_Evaluate() {
    if (eval_done_) {
        oam_bus_ = oam_[oam_addr_ & 0xFC];   // keeps reading each Y, never writes
        oam_addr_ = uint8_t(oam_addr_ + 4);
        return;
    }
    const uint8_t data = oam_[oam_addr_];
    oam_bus_ = data;
    const unsigned height = (ctrl_ & 0x20) ? 16 : 8;
    const bool in_range = unsigned(scanline_ - data) < height;
    if (eval_found_ < 8) {
        secondary_[eval_found_ * 4 + eval_copy_] = data;
        if (eval_copy_ == 0) {
            if (in_range) {
                if (eval_first_) sprite0_next_ = true;
                eval_copy_ = 1;
                ++oam_addr_;
            } else {
                oam_addr_ = uint8_t(oam_addr_ + 4);
                ++eval_checked_;
                if (oam_addr_ < 4) eval_done_ = true;  // n overflowed to 0: the end of OAM
            }
        } else {
            ++oam_addr_;
            if (++eval_copy_ == 4) {
                eval_copy_ = 0;
                ++eval_found_;
                ++eval_checked_;
                if (oam_addr_ < 4) eval_done_ = true;
            }
        }
        eval_first_ = false;
    } else if (eval_skip_) {
        // After an overflow hit the chip reads the rest of that entry.
        ++oam_addr_;
        if (--eval_skip_ == 0) eval_done_ = true;
    } else if (in_range) {
        status_ |= 0x20;
        eval_skip_ = 3;
        ++oam_addr_;
    } else {
        oam_addr_ = uint8_t(((oam_addr_ + 4) & 0xFC) | ((oam_addr_ + 1) & 3));
        ++eval_checked_;
        if (oam_addr_ < 4) eval_done_ = true;
    }
}

// For each visible line, which of the 64 sprites' Y puts it on that line
// at the current height; rebuilt after OAM or $2000 changes.
void Ppu::Refresh_Line_Masks() {
    std::memset(line_masks_, 0, sizeof line_masks_);
    const unsigned height = (ctrl_ & 0x20) ? 16 : 8;
    for (unsigned i = 0; i < 64; ++i) {
        const unsigned y = oam_[4 * i];
        const unsigned end = std::min(y + height, unsigned(Height));
        for (unsigned line = y; line < end; ++line) line_masks_[line] |= uint64_t(1) << i;
    }
    line_masks_valid_ = true;
}

// All 96 steps of the evaluation (dots 66-256) at once, with the result the
// step-by-step walk gives: a scan of the 64 Y coordinates while fewer than
// eight are found; from the eighth on (the overflow search and its bug) and
// for an unaligned OAMADDR, the walk itself.
void Ppu::Sprite_Evaluate_Line() {
    int steps = 96;
    if ((oam_addr_ & 3) == 0) {
        // In locals: the byte stores into secondary OAM could otherwise be
        // any member, and each would be read back.
        const unsigned height = (ctrl_ & 0x20) ? 16 : 8;
        const int line = scanline_;
        // The walk ends at OAM's end (the sprite index overflowing to 0),
        // wherever OAMADDR started.
        const unsigned start = oam_addr_;
        unsigned address = start;
        uint8_t bus = oam_bus_;
        const int found_before = eval_found_;
        int found = found_before;
        // The first sprite examined counts as sprite 0.
        if (eval_first_ && found < 8 && unsigned(line - oam_[address]) < height) sprite0_next_ = true;
        // A Y out of range is copied into the free slot too, where the next
        // sprite found overwrites it: only the last such Y stays (that of
        // sprite 63, when the walk reaches OAM's end after the last found).
        int last_missed = -1;
        if (found < 8) {
            if (!line_masks_valid_) Refresh_Line_Masks();
            uint64_t in_range = line_masks_[line] & (~uint64_t(0) << (start >> 2));
            while (in_range && found < 8) {
                const unsigned sprite = unsigned(std::countr_zero(in_range));
                in_range &= in_range - 1;
                const uint8_t* entry = oam_ + 4 * sprite;
                uint8_t* slot = secondary_ + found * 4;
                slot[0] = entry[0];
                slot[1] = entry[1];
                slot[2] = entry[2];
                slot[3] = bus = entry[3];
                ++found;
                address = 4 * sprite + 4;
            }
            if (found < 8) {
                address = 256;
                if (!(line_masks_[line] >> 63)) last_missed = oam_[252];
            }
        }
        // A sprite copied takes 4 steps, one out of range 1.
        const int examined = int(address - start) >> 2;
        steps -= examined + 3 * (found - found_before);
        if (examined) eval_first_ = false;
        if (last_missed >= 0) secondary_[found * 4] = bus = uint8_t(last_missed);
        oam_addr_ = uint8_t(address);
        oam_bus_ = bus;
        eval_found_ = uint8_t(found);
        eval_checked_ = uint8_t(eval_checked_ + examined);
        if (address >= 256) {
            eval_done_ = true;
            // The steps left read a Y each and move the pointer.
            if (steps > 0) oam_bus_ = oam_[uint8_t(oam_addr_ + 4 * (steps - 1)) & 0xFC];
            oam_addr_ = uint8_t(oam_addr_ + 4 * steps);
            return;
        }
    }
    for (; steps > 0; --steps) Sprite_Evaluate();
}

// Dots 257-320: eight slots of 8 dots (two name-table fetches nobody uses,
// then the pattern's low and high byte). Empty slots fetch tile $FF, so the
// pattern address (and A12) move on every line. The pixels are laid out in
// sprite_line_ for the next line; lower slots win where sprites overlap.
void Ppu::Sprite_Fetch(int d) {
    const int slot = (d - 257) >> 3;
    const uint8_t* s = secondary_ + slot * 4;
    switch ((d - 257) & 7) {
    case 1:
        if (slot == 0) {
            if (line_sprites_) std::memset(sprite_line_, 0, 256);
            line_sprites_ = eval_found_;
            sprite0_line_ = sprite0_next_;
            sprites_fetched_ = true;
        }
        Notify_At(uint16_t(0x2000 | (v_ & 0x0FFF)), d);
        break;
    case 3:
        Notify_At(uint16_t(0x2000 | (v_ & 0x0FFF)), d);
        break;
    case 5: {
        const bool tall = ctrl_ & 0x20;
        int row = (scanline_ - s[0]) & (tall ? 15 : 7);
        if (s[2] & 0x80) row ^= tall ? 15 : 7;  // vertical flip
        if (tall) {
            sprite_address_ = uint16_t(((s[1] & 1) << 12) | (((s[1] & 0xFE) + (row >> 3)) << 4) | (row & 7));
        } else {
            sprite_address_ = uint16_t(((ctrl_ & 0x08) << 9) | (s[1] << 4) | row);
        }
        sprite_pattern_low_ = board_->map_.Chr[sprite_address_ >> 10][sprite_address_ & 0x3FF];
        Notify_At(sprite_address_, d);
        break;
    }
    case 7: {
        const uint16_t address = uint16_t(sprite_address_ | 8);
        const uint8_t high = board_->map_.Chr[address >> 10][address & 0x3FF];
        Notify_At(address, d);
        if (slot >= line_sprites_) break;
        const uint8_t attr = s[2];
        const uint8_t flags = uint8_t(0x10 | ((attr & 3) << 2) | (attr & 0x20) | (slot == 0 && sprite0_line_ ? 0x40 : 0));
        const bool flip = attr & 0x40;
        for (int i = 0; i < 8; ++i) {
            const int x = s[3] + i;
            if (x > 255) break;
            if (sprite_line_[x]) continue;
            const int bit = flip ? i : 7 - i;
            const int pixel = ((sprite_pattern_low_ >> bit) & 1) | (((high >> bit) & 1) << 1);
            if (pixel) sprite_line_[x] = uint8_t(flags | pixel);
        }
        break;
    }
    default:
        break;
    }
}

// The eight slots of Sprite_Fetch at once, for a board that doesn't watch
// the bus (the name-table fetches there only matter to one that does).
void Ppu::Sprite_Fetch_Line() {
    if (line_sprites_) std::memset(sprite_line_, 0, 256);
    line_sprites_ = eval_found_;
    sprite0_line_ = sprite0_next_;
    sprites_fetched_ = true;
    const bool tall = ctrl_ & 0x20;
    const int rows = tall ? 15 : 7;
    const unsigned small_table = (ctrl_ & 0x08) << 9;
    const int line = scanline_;
    const auto address_of = [&](const uint8_t* s) {
        int row = (line - s[0]) & rows;
        if (s[2] & 0x80) row ^= rows;  // vertical flip
        if (tall) return uint16_t(((s[1] & 1) << 12) | (((s[1] & 0xFE) + (row >> 3)) << 4) | (row & 7));
        return uint16_t(small_table | (s[1] << 4) | row);
    };
    const uint8_t* const* chr = board_->map_.Chr;
    // Of the empty slots' fetches only the last one's address and low byte
    // stay behind (sprite_address_, sprite_pattern_low_).
    const int used = line_sprites_;
    for (int slot = 0; slot < used; ++slot) {
        const uint8_t* s = secondary_ + slot * 4;
        const uint16_t address = address_of(s);
        const uint8_t* bank = chr[address >> 10];
        const uint8_t low = bank[address & 0x3FF];
        const uint8_t high = bank[(address & 0x3FF) | 8];
        const uint8_t attr = s[2];
        const uint8_t flags = uint8_t(0x10 | ((attr & 3) << 2) | (attr & 0x20) | (slot == 0 && sprite0_line_ ? 0x40 : 0));
        // The eight pixels as bytes, put where the pattern isn't clear, no
        // lower slot's pixel is yet, and x is at most 255.
        const std::array<uint64_t, 256>& spread = (attr & 0x40) ? Spread8_Flipped : Spread8;
        const uint64_t pixels = spread[low] | spread[high] << 1;
        const unsigned x = s[3];
        uint64_t there;
        std::memcpy(&there, sprite_line_ + x, 8);
        uint64_t put = Nonzero_Bytes(pixels) & ~Nonzero_Bytes(there);
        if (x > 248) put &= ~uint64_t(0) >> (8 * (x - 248));
        there |= (pixels | flags * 0x0101010101010101ull) & put;
        std::memcpy(sprite_line_ + x, &there, 8);
    }
    sprite_address_ = address_of(secondary_ + 7 * 4);
    sprite_pattern_low_ = chr[sprite_address_ >> 10][sprite_address_ & 0x3FF];
}

// ---- Memory ------------------------------------------------------------------------

uint8_t Ppu::Read_Memory(uint16_t address) const {
    address &= 0x3FFF;
    if (!board_) return 0;
    if (address < 0x2000) return board_->map_.Chr[address >> 10][address & 0x3FF];
    if (address < 0x3F00) return board_->map_.Name_Table[(address >> 10) & 3][address & 0x3FF];
    return palette_[address & 0x1F];
}

// Palette entries $10/$14/$18/$1C are the same cells as $00/$04/$08/$0C;
// both copies are kept equal so rendering can index directly.
void Ppu::Write_Memory(uint16_t address, uint8_t value) {
    address &= 0x3FFF;
    if (!board_) return;
    if (address < 0x2000) {
        if (board_->map_.Chr_Writable(address >> 10)) board_->map_.Chr[address >> 10][address & 0x3FF] = value;
    } else if (address < 0x3F00) {
        board_->map_.Name_Table[(address >> 10) & 3][address & 0x3FF] = value;
    } else {
        const int i = address & 0x1F;
        palette_[i] = value & 0x3F;
        if ((i & 3) == 0) palette_[i ^ 0x10] = value & 0x3F;
        Refresh_Colours();
    }
}

uint8_t Ppu::Peek_Memory(uint16_t address) const { return Read_Memory(address); }

[[gnu::always_inline]] inline void Ppu::Notify(uint16_t address) {
    if (board_->Watches_Ppu_Bus) [[unlikely]]
        board_->Ppu_Bus(address, dots_);
}

// A fetch of dot `d` of this line, told with that dot's count (a lazy line
// runs behind dots_).
[[gnu::always_inline]] inline void Ppu::Notify_At(uint16_t address, int d) {
    if (board_->Watches_Ppu_Bus) [[unlikely]]
        board_->Ppu_Bus(address, dots_ - uint64_t(dot_ - d));
}

// The next dot of this line on which a fetch may raise A12 (a pattern fetch
// from $1000-$1FFF): a lazy line must have caught up by then, as a board may
// raise its IRQ on it. 341 when there is none.
int Ppu::Next_Stop(int d) const {
    if (!board_->Watches_Ppu_Bus || !rendering_) return 341;
    if (d < 2 && board_->Stops_At_Line_Start) return 2;  // the line's first name-table fetch
    int stop = 341;
    if (ctrl_ & 0x10) {  // background patterns: low byte on dots 6, 14, ... 254 and 326, 334
        int n = d + 1 + ((6 - (d + 1) % 8) + 8) % 8;
        if (n > 256 && n < 326) n = 326;
        if (n <= 334) stop = n;
    }
    if (ctrl_ & 0x28) {  // sprites at $1000 or 8x16: low byte on dots 262, 270, ... 318
        const int n = d < 262 ? 262 : 262 + ((d - 262) / 8 + 1) * 8;
        if (n <= 318) stop = std::min(stop, n);
    }
    return stop;
}

// Outside rendering the address bus rests on v, so the increment after a
// $2007 access is itself a bus change a board can see ($0FFF -> $1000 raises A12).
void Ppu::Notify_Idle_Address() {
    if (!(rendering_ && Rendering_Line())) Notify(v_ & 0x3FFF);
}

// After a $2007 access v moves on by 1 or 32; while rendering, the chip does
// its coarse-X and Y increments at once instead.
void Ppu::Data_Increment() {
    if (rendering_ && Rendering_Line()) {
        Increment_X();
        Increment_Y();
    } else {
        v_ = uint16_t((v_ + ((ctrl_ & 0x04) ? 32 : 1)) & 0x7FFF);
    }
}

// ---- The CPU's side ----------------------------------------------------------------

uint8_t Ppu::Io_Bus() {
    // Only the bits still high can fade.
    for (unsigned high = io_bus_; high; high &= high - 1) {
        const int b = std::countr_zero(high);
        if (dots_ - io_bus_refresh_[b] > Io_Bus_Decay_Dots) io_bus_ &= uint8_t(~(1 << b));
    }
    return io_bus_;
}

// A read drives only some bits of the latch; those bits take the new value
// and count as refreshed.
void Ppu::Drive_Io_Bus(uint8_t value, uint8_t bits) {
    io_bus_ = uint8_t((io_bus_ & ~bits) | (value & bits));
    for (unsigned driven = bits; driven; driven &= driven - 1) io_bus_refresh_[std::countr_zero(driven)] = dots_;
}

// Whether the dots a lazy line still owes leave $2002's bits as they are
// (sprite 0 can't hit there, the overflow flag can't be set): a read then
// sees nothing those dots do, and the line may stay behind. Programs that
// poll for sprite 0's hit read it every few dots.
bool Ppu::Status_Settled() {
    if (!lazy_line_ || done_ >= dot_ || !rendering_) return true;
    if (!(status_ & 0x40) && sprite0_line_ && (mask_ & 0x18) == 0x18 && done_ < 256) return false;
    // The evaluation's steps fall on the even dots 66-256.
    if ((status_ & 0x20) || done_ >= 256 || dot_ < 66) return true;
    if (done_ >= 65) return false;  // under way
    // It starts from OAMADDR on dot 65; aligned, it sets the flag only after
    // eight sprites in range. Known per line until a register write.
    if (eval_reach_ == 0) {
        int found = 0;
        if ((oam_addr_ & 3) == 0) {
            const unsigned height = (ctrl_ & 0x20) ? 16 : 8;
            for (unsigned a = oam_addr_; a < 256; a += 4) found += unsigned(scanline_ - oam_[a]) < height;
        } else {
            found = 8;
        }
        eval_reach_ = found >= 8 ? 2 : 1;
    }
    return eval_reach_ == 1;
}

uint8_t Ppu::Cpu_Read(int reg) {
    if ((reg & 7) != 2 || !Status_Settled()) Catch_Up_Here();
    switch (reg & 7) {
    case 2: {
        const uint8_t value = uint8_t((status_ & 0xE0) | (Io_Bus() & 0x1F));
        // Read on the dot before vblank begins: the flag reads clear and
        // then is not set at all this frame (so no NMI either).
        if (scanline_ == vblank_line_ && dot_ == 0) suppress_vblank_ = true;
        status_ &= 0x7F;
        w_ = false;
        Update_Nmi();
        Drive_Io_Bus(value, 0xE0);
        return value;
    }
    case 4: {
        uint8_t value;
        if (rendering_ && Rendering_Line()) {
            // What the sprite circuits are looking at right now.
            if (dot_ >= 1 && dot_ <= 64) {
                value = 0xFF;
            } else if (dot_ >= 1 && dot_ <= 256) {
                // Odd dots read OAM, even dots pass that byte on.
                value = (dot_ & 1) && scanline_ < 240 ? Evaluation_Bus() : oam_bus_;
            } else if (dot_ >= 257 && dot_ <= 320) {
                const int k = std::min((dot_ - 257) & 7, 3);
                value = secondary_[((dot_ - 257) >> 3) * 4 + k];
            } else {
                value = secondary_[0];
            }
        } else {
            value = oam_[Oam_Address()];
        }
        Drive_Io_Bus(value, 0xFF);
        return value;
    }
    case 7: {
        const uint16_t address = v_ & 0x3FFF;
        uint8_t value;
        if (address >= 0x3F00) {
            // Palette reads come straight out (6 bits; the top two are open
            // bus); the buffer takes the name table underneath.
            value = uint8_t((palette_[address & 0x1F] & grey_mask_) | (Io_Bus() & 0xC0));
            read_buffer_ = Read_Memory(address & 0x2FFF);
            Drive_Io_Bus(value, 0x3F);
        } else {
            value = read_buffer_;
            read_buffer_ = Read_Memory(address);
            Drive_Io_Bus(value, 0xFF);
        }
        if (board_) Notify(address);
        Data_Increment();
        if (board_) Notify_Idle_Address();
        return value;
    }
    default:
        return Io_Bus();  // write-only registers
    }
}

uint8_t Ppu::Cpu_Peek(int reg) const {
    switch (reg & 7) {
    case 2: return uint8_t((status_ & 0xE0) | (io_bus_ & 0x1F));
    case 4: return oam_[Oam_Address()];
    case 7: {
        const uint16_t address = v_ & 0x3FFF;
        if (address >= 0x3F00) return uint8_t((palette_[address & 0x1F] & grey_mask_) | (io_bus_ & 0xC0));
        return read_buffer_;
    }
    default: return io_bus_;
    }
}

void Ppu::Cpu_Write(int reg, uint8_t value) {
    if ((reg & 7) == 1) {
        Write_Mask(value);
    } else {
        Catch_Up_Here();
        Write_Register(reg, value);
    }
    // $2000/$2001 decide where A12 can rise next.
    if (lazy_line_) quiet_until_ = Next_Stop(dot_);
}

// $2001. Greyscale and emphasis act on the pixels the PPU sends out, and it
// sends pixel x out on dot x + 4 (PPU_rendering: the first pixel comes out
// on dot 4), three dots after the dot this model draws it on. So a write on
// dot D reaches pixels D - 3 onwards, the last three drawn included; the
// rest of the register acts from the write's dot. Those three are always
// drawn one at a time, which keeps their colours before greyscale and
// emphasis in recent_colours_: here, by Sync, or by a watching board's stop
// at most two dots back (stops fall on a tile's 2nd or 6th dot).
void Ppu::Write_Mask(uint8_t value) {
    const int first = dot_ - 3;
    const bool picture = scanline_ < 240 && first < Width;
    if (picture && lazy_line_ && done_ < first) Catch_Up(first);
    Catch_Up_Here();
    const uint8_t grey = grey_mask_;
    const uint16_t emphasis = emphasis_;
    Write_Register(1, value);
    if (picture && (grey != grey_mask_ || emphasis != emphasis_)) {
        uint16_t* line = picture_ + scanline_ * Width;
        for (int x = std::max(first, 0); x < std::min(dot_, Width); ++x)
            line[x] = uint16_t((recent_colours_[x & 3] & grey_mask_) | emphasis_);
    }
}

void Ppu::Write_Register(int reg, uint8_t value) {
    Drive_Io_Bus(value, 0xFF);
    eval_reach_ = 0;  // OAM, OAMADDR or the sprite height may change
    line_masks_valid_ = false;
    switch (reg & 7) {
    case 0:
        if (reset_pending_) return;
        ctrl_ = value;
        t_ = uint16_t((t_ & ~0x0C00) | ((value & 3) << 10));
        Update_Nmi();  // enabling NMI during vblank raises /NMI at once
        break;
    case 1:
        if (reset_pending_) return;
        mask_ = value;
        if (bool(value & 0x18) != rendering_) [[unlikely]] {
            rendering_ = value & 0x18;
            Rendering_Toggled();
        }
        grey_mask_ = (value & 1) ? 0x30 : 0x3F;
        // The picture keeps the 2C02's order (bit 6 red, bit 7 green); the
        // 2C07 has red and green the other way round.
        emphasis_ = swap_emphasis_ ? uint16_t((value & 0x80) << 1 | (value & 0x40) | (value & 0x20) << 2)
                                   : uint16_t((value & 0xE0) << 1);
        Refresh_Colours();
        break;
    case 2:
        break;
    case 3:
        oam_addr_ = uint8_t(value - Refresh_Steps());
        break;
    case 4: {
        if (rendering_ && Rendering_Line()) {
            // No write while rendering; only the glitchy bump of the high 6 bits.
            oam_addr_ = uint8_t(oam_addr_ + 4);
            break;
        }
        // Bits 2-4 of the attribute byte don't exist.
        const uint8_t address = Oam_Address();
        oam_[address] = (address & 3) == 2 ? (value & 0xE3) : value;
        ++oam_addr_;
        break;
    }
    case 5:
        if (reset_pending_) return;
        if (!w_) {
            t_ = uint16_t((t_ & ~0x001F) | (value >> 3));
            x_ = value & 7;
        } else {
            t_ = uint16_t((t_ & ~0x73E0) | ((value & 7) << 12) | ((value & 0xF8) << 2));
        }
        w_ = !w_;
        break;
    case 6:
        if (reset_pending_) return;
        if (!w_) {
            t_ = uint16_t((t_ & 0x00FF) | ((value & 0x3F) << 8));
        } else {
            t_ = uint16_t((t_ & 0x7F00) | value);
            v_ = t_;
            if (board_) Notify(v_ & 0x3FFF);
        }
        w_ = !w_;
        break;
    case 7: {
        const uint16_t address = v_ & 0x3FFF;
        Write_Memory(address, value);
        if (board_) Notify(address);
        Data_Increment();
        if (board_) Notify_Idle_Address();
        break;
    }
    }
}

// ---- Save states ---------------------------------------------------------------------

void Ppu::State(State_Io& io, uint32_t version) {
    // A load replaces the line in progress, and after a refused one the unit
    // may hold whatever the damaged state said: only a save catches up.
    if (!io.Loading()) Sync();
    // Positions and counters index the picture, OAM and the line buffers:
    // a value the PPU could never hold refuses the state.
    io(lazy_line_); io.Bounded(done_, 0, 340);
    io.Bounded(scanline_, 0, pre_render_line_); io.Bounded(dot_, 0, 341); io.Bounded(quiet_until_, 0, 341);
    io(frame_); io(dots_); io(odd_frame_);
    io(ctrl_); io(mask_); io(status_); io(oam_addr_);
    io.Bounded(v_, uint16_t(0), uint16_t(0x7FFF)); io.Bounded(t_, uint16_t(0), uint16_t(0x7FFF));
    io.Bounded(x_, uint8_t(0), uint8_t(7)); io(w_); io(read_buffer_);
    io(rendering_); io(reset_pending_); io(suppress_vblank_); io(grey_mask_);
    io.Bounded(emphasis_, uint16_t(0), uint16_t(0x1C0));
    io(io_bus_); io.Bytes(io_bus_refresh_, sizeof io_bus_refresh_);
    io(bg_name_); io(bg_attr_); io(bg_low_); io(bg_high_);
    io(bg_shift_low_); io(bg_shift_high_); io(at_shift_low_); io(at_shift_high_);
    io.Bytes(secondary_, sizeof secondary_);
    io.Bounded(eval_found_, uint8_t(0), uint8_t(8)); io.Bounded(eval_copy_, uint8_t(0), uint8_t(3));
    io.Bounded(eval_checked_, uint8_t(0), uint8_t(64)); io.Bounded(eval_skip_, uint8_t(0), uint8_t(3));
    io(eval_done_); io(eval_first_);
    io(sprite0_next_); io(oam_bus_); io.Bounded(line_sprites_, uint8_t(0), uint8_t(8));
    io.Bytes(sprite_line_, sizeof sprite_line_);
    io(sprite_pattern_low_); io.Bounded(sprite_address_, uint16_t(0), uint16_t(0x1FFF)); io(sprite0_line_); io(sprites_fetched_);
    io.Bytes(oam_, sizeof oam_);
    io.Bytes(palette_, sizeof palette_);
    io.Bytes(picture_, sizeof picture_);
    io(frame_ready_); io(nmi_output_); io(nmi_level_); io(skip_dot_);
    if (version >= 5) {
        io(shifts_on_at_);
        io.Bounded(shifts_on_phase_, uint8_t(0), uint8_t(7));
        io.Bounded(attribute_latch_, uint8_t(0), uint8_t(3));
    } else if (io.Loading()) {
        shifts_on_at_ = 0;  // rendering on since long ago, the latches as reloaded
        shifts_on_phase_ = 0;
        attribute_latch_ = uint8_t((at_shift_low_ & 1) | (at_shift_high_ & 1) << 1);
    }
    io.Require(dot_ <= 340);  // 341 is never reached between two ticks
    // Only a visible line runs behind the clock; catching up any other
    // line would draw outside the picture.
    if (io.Loading() && lazy_line_ && (scanline_ >= 240 || !board_)) {
        io.Fail();
        lazy_line_ = false;
    }
    if (io.Loading()) {
        Refresh_Colours();
        eval_reach_ = 0;
        line_masks_valid_ = false;
    }
}

}  // namespace nes
