#include "ui/patterns_view.h"

#include <QPainter>
#include <QPushButton>

#include "video/screens.h"

namespace {

constexpr int Margin = 8;
constexpr int Caption_Height = 16;
constexpr int Columns = 4;
constexpr int Cell_Width = 128 * Patterns_View::Zoom + Margin;
constexpr int Cell_Height = 128 * Patterns_View::Zoom + Caption_Height + Margin;

// What each box holds: colour tiles of table 0 / 1, plain or mirrored, then
// the masks of those four.
const char* const Captions[Patterns_View::Box_Count] = {
    "Pat(0)  table 0 ($0000)",          "Pat(1)  table 1 ($1000)",
    "Pat(2)  table 0, mirrored",        "Pat(3)  table 1, mirrored",
    "Pat(4)  mask of Pat(0)",           "Pat(5)  mask of Pat(1)",
    "Pat(6)  mask of Pat(2)",           "Pat(7)  mask of Pat(3)",
};

}  // namespace

Patterns_View::Patterns_View(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle("Patterns");
    Refresh_Button = new QPushButton("Refresh", this);
    const int rows = (Box_Count + Columns - 1) / Columns;
    const int width = Margin + Columns * Cell_Width;
    const int buttons_top = Margin + rows * Cell_Height;
    Refresh_Button->setGeometry(width - Margin - 100, buttons_top, 100, 26);
    setFixedSize(width, buttons_top + 26 + Margin);
    setAutoFillBackground(true);
    connect(Refresh_Button, &QPushButton::clicked, this, &Patterns_View::Refresh);
}

QRect Patterns_View::Box_Place(int i) const {
    return QRect(Margin + (i % Columns) * Cell_Width, Margin + Caption_Height + (i / Columns) * Cell_Height,
                 128 * Zoom, 128 * Zoom);
}

void Patterns_View::Refresh() {
    for (int i = 0; i < Box_Count; ++i) {
        const Surface& s = Pat[i];
        if (s.Width <= 0 || s.Height <= 0 || s.Pixels.empty()) {
            Boxes[i] = QImage();
            continue;
        }
        // Deep copy: the view must not hold on to the surface's storage.
        Boxes[i] = QImage(reinterpret_cast<const uchar*>(s.Pixels.data()), s.Width, s.Height,
                          qsizetype(s.Stride) * 4, QImage::Format_RGB32)
                       .copy();
    }
    update();
}

void Patterns_View::showEvent(QShowEvent* event) {
    Refresh();
    QWidget::showEvent(event);
}

void Patterns_View::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < Box_Count; ++i) {
        const QRect place = Box_Place(i);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(place.left(), place.top() - Caption_Height, place.width(), Caption_Height),
                         Qt::AlignLeft | Qt::AlignVCenter, Captions[i]);
        if (Boxes[i].isNull())
            painter.fillRect(place, Qt::black);
        else
            painter.drawImage(place, Boxes[i]);  // whole pixels: 128 -> 256 is an exact 2x
    }
}
