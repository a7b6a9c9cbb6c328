// The hardware model's picture in the main window: the console's 256 x 240
// frame scaled to the client area, nearest neighbour, on black. How it is
// scaled (whole multiples, 8:7 pixels, overscan cropped) is a plain function
// of the area and the options, so the window size presets and the tests use
// the same arithmetic as the painting.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "nes/ppu.h"
#include "ui/nes_settings.h"

// The console's picture, as the PPU draws it.
constexpr int Nes_Picture_Width = nes::Ppu::Width;
constexpr int Nes_Picture_Height = nes::Ppu::Height;
// Lines a TV of the time hid at the top and at the bottom.
constexpr int Nes_Overscan_Lines = 8;

// The part of the frame that is shown: all of it, or without the overscan lines.
QRect Nes_Source_Rect(const Nes_Video_Options& options);
// The size the shown part takes at `scale` times (width rounded for 8:7 pixels).
QSize Nes_Scaled_Size(const Nes_Video_Options& options, int scale);
// Where the shown part lands in an area of `area` pixels: as large as fits,
// a whole multiple with integer scaling (never below 1x), centred.
QRect Nes_Target_Rect(const Nes_Video_Options& options, QSize area);

// The picture pixel (console coordinates, 0-255 x 0-239) under `point` of an
// area of `area` pixels, as Nes_Target_Rect places the picture; (-1, -1) off
// the picture (the black borders, outside the area). With `clamp` a point
// off the picture gives the nearest pixel of its shown part instead.
QPoint Nes_Picture_Point(const Nes_Video_Options& options, QSize area, QPoint point, bool clamp = false);

// The mouse over the picture since the front end last asked: where it is,
// which buttons are down (a click between two frames counts as held once).
struct Nes_Pointer {
    QPoint Position{-1, -1};  // in the view's pixels; (-1, -1) once it left the view
    bool Left = false;
    bool Right = false;
    bool Moved = false;  // it moved (or came in) since the last Take_Pointer
};
namespace scripting {
class Overlay;
}

class Nes_View : public QWidget {
    Q_OBJECT
public:
    explicit Nes_View(QWidget* parent = nullptr);

    void Set_Options(const Nes_Video_Options& options);
    const Nes_Video_Options& Options() const { return Options_; }

    // A new frame as the console draws it (256 x 240 palette indexes with
    // emphasis, see nes::Ppu::Picture) and the 512 colours to show it in.
    // Both copied. Converted while scaling: one pass instead of three.
    void Show_Indexed_Picture(const uint16_t* picture, const uint32_t* palette);
    void Clear();
    // A short note drawn in a corner of the picture ("Paused",
    // "Rewinding"...); "" for none. Not part of the picture itself.
    void Set_Note(const QString& note);
    // What a Lua script drew (null: nothing), laid over the picture when
    // painting; the picture itself stays the console's.
    void Set_Overlay(const scripting::Overlay* overlay);
    // The frame shown, 0xFFRRGGBB, at its own size.
    const QImage& Picture() const;

    QSize sizeHint() const override;

    // A crosshair instead of the arrow (a Zapper is plugged in).
    void Set_Aiming(bool on);
    bool Aiming() const { return Aiming_; }
    // The mouse as of now; clears the clicks and the motion taken.
    Nes_Pointer Take_Pointer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The frame at its shown size, nearest neighbour, made once per frame
    // when painting can't scale it onto the window's image itself: painting
    // is then a plain copy, which costs a fraction of a scaled draw.
    void Rescale();
    // The frame at `size`, nearest neighbour, into 32-bit pixels at `bits`.
    void Scale_Into(uchar* bits, qsizetype stride, QSize size) const;
    // Scales the frame straight into the image being painted when that can
    // be done; false: paint the scaled image instead.
    bool Scale_Onto_Device(QPainter& painter, const QRect& target) const;

    Nes_Video_Options Options_;
    // The frame in colours; after Show_Indexed_Picture, made from Indexes
    // only when something asks for it (Picture, a scale other than whole).
    mutable QImage Frame;
    mutable bool Frame_Stale = false;
    std::vector<uint16_t> Indexes;
    std::vector<uint32_t> Colours;
    bool Indexed = false;
    QImage Scaled;
    bool Scaled_Stale = true;
    QString Note;
    bool Aiming_ = false;
    Nes_Pointer Mouse;
    bool Left_Clicked = false, Right_Clicked = false;  // pressed since the last Take_Pointer
    const scripting::Overlay* Overlay_ = nullptr;
};
