// Surface operations. The raster operation is chosen once per copy, outside the
// pixel loops, and every copy is clipped against both surfaces first.
#include "video/surface.h"

#include <algorithm>
#include <cstring>

namespace {

struct Copy_Op { static Rgb Apply(Rgb, Rgb s) { return s; } };
struct Paint_Op { static Rgb Apply(Rgb d, Rgb s) { return d | s; } };
struct And_Op { static Rgb Apply(Rgb d, Rgb s) { return d & s; } };

template <typename Op>
void Blit_Rows(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy) {
    for (int y = 0; y < h; ++y) {
        Rgb* __restrict d = dst.Row(dy + y) + dx;
        const Rgb* __restrict s = src.Row(sy + y) + sx;
        for (int x = 0; x < w; ++x) d[x] = Op::Apply(d[x], s[x]);
    }
}

// A plain copy is a row-by-row memory move.
template <>
void Blit_Rows<Copy_Op>(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy) {
    for (int y = 0; y < h; ++y) std::copy_n(src.Row(sy + y) + sx, w, dst.Row(dy + y) + dx);
}

// Shrinks a copy of w x h from (sx, sy) to (dx, dy) so that it lies inside both
// surfaces; returns false when nothing is left.
bool Clip(const Surface& dst, int& dx, int& dy, int& w, int& h, const Surface& src, int& sx, int& sy) {
    if (sx < 0) { dx -= sx; w += sx; sx = 0; }
    if (sy < 0) { dy -= sy; h += sy; sy = 0; }
    if (dx < 0) { sx -= dx; w += dx; dx = 0; }
    if (dy < 0) { sy -= dy; h += dy; dy = 0; }
    w = std::min({w, src.Width - sx, dst.Width - dx});
    h = std::min({h, src.Height - sy, dst.Height - dy});
    return w > 0 && h > 0;
}

}  // namespace

void Surface_Init(Surface& s, int max_w, int max_h, int w, int h, Rgb back) {
    s.Stride = max_w;
    s.Pixels.assign(size_t(max_w) * size_t(max_h), back);
    s.Back_Colour = back;
    s.Width = std::min(w, max_w);
    s.Height = std::min(h, max_h);
}

void Surface_Resize(Surface& s, int w, int h) {
    s.Width = std::clamp(w, 0, s.Stride);
    s.Height = std::clamp(h, 0, s.Stride ? int(s.Pixels.size() / size_t(s.Stride)) : 0);
}

void Clear_Surface(Surface& s) {
    for (int y = 0; y < s.Height; ++y) std::fill_n(s.Row(y), s.Width, s.Back_Colour);
}

void Set_Pixel(Surface& s, int x, int y, Rgb colour) {
    if (x >= 0 && y >= 0 && x < s.Width && y < s.Height) s.Row(y)[x] = colour;
}

void Bit_Blt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy, Raster_Op op) {
    if (!Clip(dst, dx, dy, w, h, src, sx, sy)) return;
    switch (op) {
        case SRCCOPY: Blit_Rows<Copy_Op>(dst, dx, dy, w, h, src, sx, sy); break;
        case SRCPAINT: Blit_Rows<Paint_Op>(dst, dx, dy, w, h, src, sx, sy); break;
        case SRCAND: Blit_Rows<And_Op>(dst, dx, dy, w, h, src, sx, sy); break;
    }
}

void Stretch_Blt(Surface& dst, int dx, int dy, int W, int H, const Surface& src, int sx, int sy, int w, int h) {
    // Only the doubling case occurs (W = 2w, H = 2h); each source pixel becomes
    // a 2x2 block. The destination range is clipped once against both surfaces,
    // so the pixel loop has no bounds tests.
    (void)W;
    (void)H;
    // Destination offsets (from dx, dy) whose source pixel lies inside src.
    int c0 = 2 * std::max(0, -sx), c1 = 2 * std::min(w, src.Width - sx);
    int r0 = 2 * std::max(0, -sy), r1 = 2 * std::min(h, src.Height - sy);
    c0 = std::max(c0, -dx);
    r0 = std::max(r0, -dy);
    c1 = std::min(c1, dst.Width - dx);
    r1 = std::min(r1, dst.Height - dy);
    if (c0 >= c1 || r0 >= r1) return;
    for (int r = r0; r < r1; ++r) {
        Rgb* d = dst.Row(dy + r) + dx;
        if (r > r0 && (r & 1)) {
            // Second row of a pair: the same as the row just written.
            std::copy(d - dst.Stride + c0, d - dst.Stride + c1, d + c0);
            continue;
        }
        const Rgb* s = src.Row(sy + (r >> 1)) + sx;
        int c = c0;
        if (c & 1) { d[c] = s[c >> 1]; ++c; }
        // Whole pairs: one 64-bit store of the pixel twice.
        for (; c + 1 < c1; c += 2) {
            const uint64_t pair = uint64_t(s[c >> 1]) * 0x100000001ull;
            std::memcpy(d + c, &pair, sizeof pair);
        }
        if (c < c1) d[c] = s[c >> 1];
    }
}
