// Painting of the screen surfaces. The surfaces store 0xFFRRGGBB pixels with a
// row stride of their largest width, which QImage::Format_RGB32 shows as is.
// A paint fills only what the surfaces leave uncovered, and a new frame
// repaints only the shown surfaces, so each frame costs one copy of the picture.
#include "ui/screen_view.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "video/screens.h"

namespace {

bool Shown(const Surface& s) { return s.Visible && !s.Pixels.empty() && s.Width > 0 && s.Height > 0; }

QRect Place(const Surface& s) { return {s.Left, s.Top, s.Width, s.Height}; }

}  // namespace

Screen_View::Screen_View(QWidget* parent) : QWidget(parent) {
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    // paintEvent covers every pixel itself: the surfaces, and black around them.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize Screen_View::Needed_Size() const {
    int w = 0, h = 0;
    for (const Surface& s : Pant) {
        w = std::max(w, 2 * s.Left + s.Width);
        h = std::max(h, 2 * s.Top + s.Height);
    }
    return {w, h};
}

void Screen_View::Frame_Changed() {
    QRect area;
    for (const Surface& s : Pant)
        if (Shown(s)) area |= Place(s);
    if (!area.isEmpty()) update(area);
}

void Screen_View::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    QRegion uncovered = event->region();
    for (const Surface& s : Pant) {
        if (!Shown(s)) continue;
        const QRect place = Place(s);
        const QRect part = event->rect() & place;
        if (part.isEmpty()) continue;
        const QImage image(reinterpret_cast<const uchar*>(s.Pixels.data()), s.Width, s.Height,
                           qsizetype(s.Stride) * qsizetype(sizeof(Rgb)), QImage::Format_RGB32);
        painter.drawImage(part.topLeft(), image, part.translated(-place.topLeft()));
        uncovered -= place;
    }
    for (const QRect& r : uncovered) painter.fillRect(r, Qt::black);
}
