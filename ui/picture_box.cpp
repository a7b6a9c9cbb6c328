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
    Image = QImage(contentsRect().size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    Clear();
}

void Picture_Box::Clear() {
    Image.fill(Back_Colour);
}

void Picture_Box::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), Image);
}

void Picture_Box::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    const QSize inner = contentsRect().size().expandedTo(QSize(1, 1));
    if (inner != Image.size()) {
        Image = QImage(inner, QImage::Format_RGB32);
        Clear();
    }
}
