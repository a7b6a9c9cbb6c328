// Painting of the screen surfaces. The surfaces store 0xFFRRGGBB pixels with a
// row stride of their largest width, which QImage::Format_RGB32 shows as is.
#include "ui/screen_view.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "video/screens.h"

Screen_View::Screen_View(QWidget* parent) : QWidget(parent) {
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
}

QSize Screen_View::Needed_Size() const {
    int w = 0, h = 0;
    for (const Surface& s : Pant) {
        w = std::max(w, 2 * s.Left + s.Width);
        h = std::max(h, 2 * s.Top + s.Height);
    }
    return {w, h};
}

void Screen_View::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (const Surface& s : Pant) {
        if (!s.Visible || s.Pixels.empty() || s.Width <= 0 || s.Height <= 0) continue;
        const QImage image(reinterpret_cast<const uchar*>(s.Pixels.data()), s.Width, s.Height,
                           qsizetype(s.Stride) * qsizetype(sizeof(Rgb)), QImage::Format_RGB32);
        painter.drawImage(QPoint(s.Left, s.Top), image);
    }
}
