// The client area of the main window: shows the visible screen surfaces
// Pant(0) / Pant(1) at their place and size on a black background. The images
// wrap the surfaces' own pixels; nothing is copied before painting.
#pragma once

#include <QWidget>

class Screen_View : public QWidget {
    Q_OBJECT
public:
    explicit Screen_View(QWidget* parent = nullptr);

    // Smallest client size that shows every screen surface whole, with the
    // same margin right and bottom as their offset left and top.
    QSize Needed_Size() const;

    // The shown surfaces hold a new frame: repaint them (not the border).
    void Frame_Changed();

protected:
    void paintEvent(QPaintEvent* event) override;
};
