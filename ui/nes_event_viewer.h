// The hardware model's event viewer (View > Event Viewer): the last whole
// frame as the PPU's dot grid, 341 dots by the console's lines, with each
// register read and write, NMI, IRQ, sprite 0 hit and DMA of the frame
// marked where the beam stood, in a colour for its kind; hovering names the
// event. The console records events only while this window is shown.
#pragma once

#include <QWidget>

#include <vector>

#include "nes/watch.h"

class Nes_Player;
class QLabel;

// The colour an event of this kind is marked in (0xRRGGBB).
unsigned Nes_Event_Colour(const nes::Bus_Event& event);
// One line naming the event: "Line 241 dot 1: NMI", "Line 10 dot 20: write $2005 = $00".
QString Nes_Event_Text(const nes::Bus_Event& event);

class Nes_Event_Grid : public QWidget {
    Q_OBJECT
public:
    static constexpr int Dots = 341;
    static constexpr int Scale = 2;

    explicit Nes_Event_Grid(QWidget* parent = nullptr);
    void Set_Events(std::vector<nes::Bus_Event> events, int lines);
    // Where the beam stands while the debugger holds the console (a white
    // cross), or none (-1) while frames run whole.
    void Set_Beam(int scanline, int dot);
    QPoint Beam() const { return QPoint(Beam_Dot, Beam_Line); }
    const std::vector<nes::Bus_Event>& Events() const { return Shown; }
    // The widget's point of a dot, and the event nearest a point (within a
    // few pixels; null when none is).
    static QPoint Point_Of(int scanline, int dot);
    const nes::Bus_Event* Event_Near(QPoint point) const;
    // The picture as drawn (for the tests: the colour at an event's dot).
    QImage Picture() const { return Image; }

signals:
    void Hovered(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

public:
    QSize sizeHint() const override;

private:
    std::vector<nes::Bus_Event> Shown;
    int Lines = 262;
    int Beam_Line = -1, Beam_Dot = -1;
    QImage Image;
    void Draw();
};

class Nes_Event_Viewer : public QWidget {
    Q_OBJECT
public:
    explicit Nes_Event_Viewer(Nes_Player& player, QWidget* owner = nullptr);
    void Refresh();

    Nes_Event_Grid* Grid = nullptr;
    QLabel* Hover_Text = nullptr;
    QLabel* Legend = nullptr;
    QLabel* Frame_Text = nullptr;  // which frame the grid shows

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Nes_Player& Player;
};
