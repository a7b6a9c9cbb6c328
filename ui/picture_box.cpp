#include "ui/picture_box.h"

#include <QPainter>

Picture_Box::Picture_Box(QWidget* parent, bool border) : QFrame(parent) {
    if (border) {
        setFrameShape(QFrame::WinPanel);
        setFrameShadow(QFrame::Sunken);
    } else {
        setFrameShape(QFrame::NoFrame);
    }
    setAttribute(Qt::WA_OpaquePaintEvent);
    Clear();
}

void Picture_Box::Clear() {
    // The size may have changed while the box was hidden, before its resize
    // event: the drawing always takes the current inner size.
    const QSize inner = contentsRect().size().expandedTo(QSize(1, 1));
    if (inner != Image.size()) Image = QImage(inner, QImage::Format_RGB32);
    Image.fill(Back_Colour);
}

void Picture_Box::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), Image);
}

void Picture_Box::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (contentsRect().size().expandedTo(QSize(1, 1)) != Image.size()) Clear();
}
