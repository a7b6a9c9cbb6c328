// Picture_Box: a box with a persistent drawing. What is drawn into Image stays
// there and is shown at every repaint, inside an optional sunken border.
#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>

class Picture_Box : public QFrame {
    Q_OBJECT
public:
    explicit Picture_Box(QWidget* parent = nullptr, bool border = true);

    QImage Image;                     // the inner area, Format_RGB32
    QColor Back_Colour = Qt::white;
    QColor Fore_Colour = Qt::black;
    bool Auto_Redraw = false;         // persistent drawing

    int Inner_Width() const { return Image.width(); }
    int Inner_Height() const { return Image.height(); }
    void Clear();                     // Image filled with Back_Colour

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
