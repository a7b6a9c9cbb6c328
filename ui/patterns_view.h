// Patterns view: a read-only look at the eight decoded pattern boxes
// Pat(0)..Pat(7), for people who debug games. It copies them when it is shown
// and when Refresh is pressed; it never changes them.
#pragma once

#include <QImage>
#include <QWidget>

class QPushButton;

class Patterns_View : public QWidget {
    Q_OBJECT
public:
    static constexpr int Box_Count = 8;
    static constexpr int Zoom = 2;

    explicit Patterns_View(QWidget* owner = nullptr);

    void Refresh();
    QRect Box_Place(int i) const;  // where Pat(i) is shown, in pixels

    QImage Boxes[Box_Count];
    QPushButton* Refresh_Button;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
