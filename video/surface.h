// Pixel surfaces with the GDI-style operations the renderers are written
// against: block copy with SRCCOPY / SRCPAINT / SRCAND, 2x stretch copy, clear
// and set pixel. Pixels are 0xFFRRGGBB (QImage::Format_RGB32 can show them
// without conversion). Storage is allocated once for the largest size, so
// resizing and drawing never allocate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using Rgb = uint32_t;

constexpr Rgb RGB(int r, int g, int b) {
    return 0xFF000000u | (uint32_t(r & 255) << 16) | (uint32_t(g & 255) << 8) | uint32_t(b & 255);
}

enum Raster_Op { SRCCOPY, SRCPAINT, SRCAND };

struct Surface {
    int Width = 0;
    int Height = 0;
    int Stride = 0;      // pixels per row of storage (the largest width)
    Rgb Back_Colour = RGB(0, 0, 0);
    bool Visible = false;
    bool Persistent = true;
    int Left = 0;        // placement in the window's client area, pixels
    int Top = 0;
    std::vector<Rgb> Pixels;  // Stride * largest height

    Rgb* Row(int y) { return Pixels.data() + std::size_t(y) * std::size_t(Stride); }
    const Rgb* Row(int y) const { return Pixels.data() + std::size_t(y) * std::size_t(Stride); }
    Rgb Pixel(int x, int y) const { return Row(y)[x]; }
};

// Allocates storage for max_w x max_h, sets the size to w x h, clears to back.
void Surface_Init(Surface& s, int max_w, int max_h, int w, int h, Rgb back);
// Changes the size within the allocated storage; contents are not kept.
void Surface_Resize(Surface& s, int w, int h);
void Clear_Surface(Surface& s);
void Set_Pixel(Surface& s, int x, int y, Rgb colour);
// Parts outside either surface are skipped.
void Bit_Blt(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy, Raster_Op op);
// Each source pixel becomes a 2x2 block (only W = 2w, H = 2h occur).
void Stretch_Blt(Surface& dst, int dx, int dy, int W, int H, const Surface& src, int sx, int sy, int w, int h);
