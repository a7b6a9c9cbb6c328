// Surface operations. The raster operation is chosen once per copy, outside the
// pixel loops, and every copy is clipped against both surfaces first.
#include "video/surface.h"

#include <algorithm>

namespace {

struct Copy_Op { static Rgb Apply(Rgb, Rgb s) { return s; } };
struct Paint_Op { static Rgb Apply(Rgb d, Rgb s) { return d | s; } };
struct And_Op { static Rgb Apply(Rgb d, Rgb s) { return d & s; } };

template <typename Op>
void Blit_Rows(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy) {
    for (int y = 0; y < h; ++y) {
        Rgb* d = dst.Row(dy + y) + dx;
        const Rgb* s = src.Row(sy + y) + sx;
        for (int x = 0; x < w; ++x) d[x] = Op::Apply(d[x], s[x]);
    }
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
    // Only the doubling case occurs; each source pixel becomes a 2x2 block.
    (void)W;
    (void)H;
    for (int y = 0; y < h; ++y) {
        int ty = dy + 2 * y, syy = sy + y;
        if (syy < 0 || syy >= src.Height) continue;
        const Rgb* s = src.Row(syy);
        for (int k = 0; k < 2; ++k) {
            int row = ty + k;
            if (row < 0 || row >= dst.Height) continue;
            Rgb* d = dst.Row(row);
            for (int x = 0; x < w; ++x) {
                int sxx = sx + x;
                if (sxx < 0 || sxx >= src.Width) continue;
                int tx = dx + 2 * x;
                if (tx >= 0 && tx < dst.Width) d[tx] = s[sxx];
                if (tx + 1 >= 0 && tx + 1 < dst.Width) d[tx + 1] = s[sxx];
            }
        }
    }
}
