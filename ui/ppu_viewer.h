// The PPU viewer of the hardware model: the four name tables with the
// rectangle the next picture scrolls to, both pattern tables in a chosen
// palette, the 64 sprites with their attributes, and palette RAM. The window
// shows a copy (Ppu_View_Data) taken without side effects once a frame while
// it is open; every picture is a plain function of that copy.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>

namespace nes {
class Console;
}
class QLabel;
class QComboBox;
class QPlainTextEdit;
class QTabWidget;

struct Ppu_View_Data {
    uint8_t Chr[0x2000] = {};             // $0000-$1FFF as the board maps it now
    uint8_t Name_Tables[4][0x400] = {};   // $2000, $2400, $2800, $2C00
    uint8_t Oam[256] = {};
    uint8_t Palette[32] = {};             // $3F00-$3F1F
    uint16_t T = 0;                       // the scroll the next frame starts from
    uint8_t Fine_X = 0;
    uint8_t Ctrl = 0;                     // $2000
    uint8_t Mask = 0;                     // $2001
    std::array<uint32_t, 64> Rgb;         // 0xFFRRGGBB of each colour: the window's palette
    Ppu_View_Data();
};

// `rgb`: the 512-entry palette the picture is shown in (its first 64 are used).
void Capture_Ppu_View(nes::Console& console, const uint32_t* rgb, Ppu_View_Data& data);

// 0xFFRRGGBB of a palette-RAM colour (0-63) in the built-in palette.
uint32_t Ppu_View_Colour(int colour);

// Where the picture's top-left lies on the 512 x 480 map of the four tables.
QPoint Scroll_Origin(const Ppu_View_Data& data);

QImage Render_Name_Tables(const Ppu_View_Data& data, bool scroll_rectangle);  // 512 x 480
QImage Render_Pattern_Table(const Ppu_View_Data& data, int table, int palette);  // 128 x 128
QImage Render_Sprites(const Ppu_View_Data& data);  // 8 x 8 cells of 8 x 16 pixels: 64 x 128
QImage Render_Palette(const Ppu_View_Data& data);  // 16 x 2 swatches of 16 x 16: 256 x 32
// One line per sprite: index, X, Y, tile, palette, priority, flips.
QString Sprite_Attribute_Text(const Ppu_View_Data& data);

// Where the viewer's frame (`outer`) goes: 8 pixels right of the main
// window's frame, top edges level, pulled back into `area` (the screen's
// free part) where it would stick out, so it overlaps rather than hides.
QPoint Ppu_Viewer_Place(const QRect& owner, const QSize& outer, const QRect& area);

class Ppu_Viewer : public QWidget {
    Q_OBJECT
public:
    explicit Ppu_Viewer(QWidget* owner = nullptr);

    void Refresh(nes::Console& console, const uint32_t* rgb);
    const Ppu_View_Data& Data() const { return Seen; }
    int Refresh_Count = 0;

    QTabWidget* Tabs = nullptr;
    QLabel* Name_Table_Box = nullptr;
    QLabel* Pattern_Box[2] = {};
    QComboBox* Palette_Choice = nullptr;  // 0-3 background, 4-7 sprite palettes
    QLabel* Sprite_Box = nullptr;
    QPlainTextEdit* Sprite_Text = nullptr;
    QLabel* Palette_Box = nullptr;

private:
    void Redraw();
    Ppu_View_Data Seen;
};
