// The PPU viewer. Pictures are drawn from the copy alone, the way the PPU's
// fetches would find the bytes: a tile is 16 bytes (8 low-bit rows, then 8
// high-bit rows), an attribute byte gives a 2-bit palette to each 16 x 16
// quarter of a 32 x 32 block, colour 0 of every palette is the backdrop.
#include "ui/ppu_viewer.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstring>

#include "nes/console.h"
#include "ui/form_units.h"

#include "nes/palette.h"

namespace {

// Two bits of one pattern row pixel: 0 (transparent / backdrop) to 3.
int Pattern_Pixel(const Ppu_View_Data& d, int address, int row, int column) {
    const uint8_t low = d.Chr[(address + row) & 0x1FFF];
    const uint8_t high = d.Chr[(address + row + 8) & 0x1FFF];
    const int bit = 7 - column;
    return ((low >> bit) & 1) | (((high >> bit) & 1) << 1);
}

// Palette RAM as RGB, looked up once per picture rather than once per pixel.
struct Colours {
    uint32_t Rgb[32];
    explicit Colours(const Ppu_View_Data& d) {
        for (int i = 0; i < 32; ++i) Rgb[i] = d.Rgb[d.Palette[i] & 0x3F];
    }
    uint32_t operator()(int palette, int value) const { return Rgb[value == 0 ? 0 : (palette * 4 + value) & 0x1F]; }
};

QImage Blank(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

}  // namespace

Ppu_View_Data::Ppu_View_Data() {
    for (int i = 0; i < 64; ++i) Rgb[i] = Ppu_View_Colour(i);
}

void Capture_Ppu_View(nes::Console& console, const uint32_t* rgb, Ppu_View_Data& data) {
    data = Ppu_View_Data{};
    if (rgb) std::copy(rgb, rgb + 64, data.Rgb.begin());
    if (!console.Loaded()) return;
    const nes::Ppu& ppu = console.Picture_Unit();
    // As the PPU's own address space shows them: the board's banks and mirroring.
    for (int a = 0; a < 0x2000; ++a) data.Chr[a] = ppu.Peek_Memory(uint16_t(a));
    for (int t = 0; t < 4; ++t)
        for (int a = 0; a < 0x400; ++a) data.Name_Tables[t][a] = ppu.Peek_Memory(uint16_t(0x2000 + t * 0x400 + a));
    std::memcpy(data.Oam, ppu.Oam(), sizeof data.Oam);
    std::memcpy(data.Palette, ppu.Palette_Ram(), sizeof data.Palette);
    data.T = ppu.Temp_Address();
    data.Fine_X = ppu.Fine_X();
    data.Ctrl = ppu.Control();
    data.Mask = ppu.Mask();
}

uint32_t Ppu_View_Colour(int colour) { return nes::Default_Palette()[colour & 0x3F]; }

QPoint Scroll_Origin(const Ppu_View_Data& d) {
    const int x = ((d.T >> 10) & 1) * 256 + (d.T & 31) * 8 + (d.Fine_X & 7);
    const int y = ((d.T >> 11) & 1) * 240 + ((d.T >> 5) & 31) * 8 + ((d.T >> 12) & 7);
    return {x % 512, y % 480};
}

QImage Render_Name_Tables(const Ppu_View_Data& d, bool scroll_rectangle) {
    QImage image = Blank(512, 480);
    const Colours colour(d);
    const int pattern_base = (d.Ctrl & 0x10) ? 0x1000 : 0;
    for (int table = 0; table < 4; ++table) {
        const uint8_t* nt = d.Name_Tables[table];
        const int left = (table & 1) * 256, top = (table >> 1) * 240;
        for (int ty = 0; ty < 30; ++ty) {
            for (int tx = 0; tx < 32; ++tx) {
                const int tile = nt[ty * 32 + tx];
                const uint8_t attribute = nt[0x3C0 + (ty / 4) * 8 + tx / 4];
                const int palette = (attribute >> (((ty & 2) << 1) | (tx & 2))) & 3;
                for (int row = 0; row < 8; ++row) {
                    auto* line = reinterpret_cast<uint32_t*>(image.scanLine(top + ty * 8 + row));
                    for (int column = 0; column < 8; ++column)
                        line[left + tx * 8 + column] =
                            colour(palette, Pattern_Pixel(d, pattern_base + tile * 16, row, column));
                }
            }
        }
    }
    if (scroll_rectangle) {
        // The picture's 256 x 240 window, wrapping round the map's edges as scrolling does.
        QPainter painter(&image);
        painter.setPen(QPen(QColor(255, 0, 255), 1));
        const QPoint origin = Scroll_Origin(d);
        for (int dx : {0, -512})
            for (int dy : {0, -480}) painter.drawRect(origin.x() + dx, origin.y() + dy, 255, 239);
    }
    return image;
}

QImage Render_Pattern_Table(const Ppu_View_Data& d, int table, int palette) {
    QImage image = Blank(128, 128);
    const Colours colour(d);
    for (int tile = 0; tile < 256; ++tile) {
        const int address = (table & 1) * 0x1000 + tile * 16;
        for (int row = 0; row < 8; ++row) {
            auto* line = reinterpret_cast<uint32_t*>(image.scanLine((tile / 16) * 8 + row));
            for (int column = 0; column < 8; ++column)
                line[(tile % 16) * 8 + column] = colour(palette & 7, Pattern_Pixel(d, address, row, column));
        }
    }
    return image;
}

QImage Render_Sprites(const Ppu_View_Data& d) {
    QImage image(64, 128, QImage::Format_RGB32);
    image.fill(QColor(48, 48, 48));  // transparent pixels: neither black nor a palette colour
    const bool tall = d.Ctrl & 0x20;
    const Colours colour(d);
    for (int i = 0; i < 64; ++i) {
        const uint8_t tile = d.Oam[4 * i + 1], attributes = d.Oam[4 * i + 2];
        const bool flip_x = attributes & 0x40, flip_y = attributes & 0x80;
        const int height = tall ? 16 : 8;
        for (int y = 0; y < height; ++y) {
            const int row = flip_y ? height - 1 - y : y;
            int address;
            if (tall)  // 8 x 16: bit 0 of the tile picks the table, the pair starts even
                address = (tile & 1) * 0x1000 + (tile & 0xFE) * 16 + (row >= 8 ? 16 : 0);
            else
                address = ((d.Ctrl & 0x08) ? 0x1000 : 0) + tile * 16;
            auto* line = reinterpret_cast<uint32_t*>(image.scanLine((i / 8) * 16 + y));
            for (int x = 0; x < 8; ++x) {
                const int value = Pattern_Pixel(d, address, row & 7, flip_x ? 7 - x : x);
                if (value) line[(i % 8) * 8 + x] = colour(4 + (attributes & 3), value);
            }
        }
    }
    return image;
}

QImage Render_Palette(const Ppu_View_Data& d) {
    QImage image = Blank(256, 32);
    QPainter painter(&image);
    for (int i = 0; i < 32; ++i)
        painter.fillRect((i % 16) * 16, (i / 16) * 16, 16, 16, QColor::fromRgb(d.Rgb[d.Palette[i] & 0x3F]));
    return image;
}

QString Sprite_Attribute_Text(const Ppu_View_Data& d) {
    QString text = QStringLiteral(" #   X   Y  tile pal prio flip\n");
    for (int i = 0; i < 64; ++i) {
        const uint8_t y = d.Oam[4 * i], tile = d.Oam[4 * i + 1], a = d.Oam[4 * i + 2], x = d.Oam[4 * i + 3];
        const QString flips = QString(a & 0x40 ? "H" : "-") + QString(a & 0x80 ? "V" : "-");
        text += QStringLiteral("%1 %2 %3   %4   %5 %6   %7\n")
                    .arg(i, 2)
                    .arg(x, 3)
                    .arg(y, 3)
                    .arg(QStringLiteral("%1").arg(tile, 2, 16, QChar('0')).toUpper())
                    .arg(4 + (a & 3))
                    .arg(a & 0x20 ? QStringLiteral("back") : QStringLiteral("fore"))
                    .arg(flips);
    }
    return text;
}

Ppu_Viewer::Ppu_Viewer(QWidget* owner) : QWidget(owner, Qt::Window) {
    setWindowTitle(QStringLiteral("PPU Viewer"));
    auto* layout = new QVBoxLayout(this);
    Tabs = new QTabWidget(this);
    layout->addWidget(Tabs);

    Name_Table_Box = new QLabel;
    Name_Table_Box->setFixedSize(512, 480);
    Tabs->addTab(Name_Table_Box, QStringLiteral("Name Tables"));

    auto* patterns = new QWidget;
    auto* pattern_layout = new QVBoxLayout(patterns);
    Palette_Choice = new QComboBox;
    for (int i = 0; i < 8; ++i)
        Palette_Choice->addItem(i < 4 ? QStringLiteral("Background palette %1").arg(i)
                                      : QStringLiteral("Sprite palette %1").arg(i - 4));
    pattern_layout->addWidget(Palette_Choice);
    auto* tables = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        Pattern_Box[i] = new QLabel;
        Pattern_Box[i]->setFixedSize(256, 256);
        Pattern_Box[i]->setToolTip(i == 0 ? QStringLiteral("$0000") : QStringLiteral("$1000"));
        tables->addWidget(Pattern_Box[i]);
    }
    pattern_layout->addLayout(tables);
    pattern_layout->addStretch();
    Tabs->addTab(patterns, QStringLiteral("Pattern Tables"));
    connect(Palette_Choice, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });

    auto* sprites = new QWidget;
    auto* sprite_layout = new QHBoxLayout(sprites);
    Sprite_Box = new QLabel;
    Sprite_Box->setFixedSize(192, 384);
    sprite_layout->addWidget(Sprite_Box, 0, Qt::AlignTop);
    Sprite_Text = new QPlainTextEdit;
    Sprite_Text->setReadOnly(true);
    Sprite_Text->setFont(Fixedsys_Font(9));
    Sprite_Text->setLineWrapMode(QPlainTextEdit::NoWrap);
    sprite_layout->addWidget(Sprite_Text, 1);
    Tabs->addTab(sprites, QStringLiteral("Sprites"));

    Palette_Box = new QLabel;
    Palette_Box->setFixedSize(512, 64);
    Palette_Box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Tabs->addTab(Palette_Box, QStringLiteral("Palette"));
    connect(Tabs, &QTabWidget::currentChanged, this, [this] { Redraw(); });
    Redraw();
}

void Ppu_Viewer::Refresh(nes::Console& console, const uint32_t* rgb) {
    Capture_Ppu_View(console, rgb, Seen);
    ++Refresh_Count;
    Redraw();
}

// Only the page in front is drawn: a frame's refresh costs one picture.
void Ppu_Viewer::Redraw() {
    switch (Tabs->currentIndex()) {
    case 0: Name_Table_Box->setPixmap(QPixmap::fromImage(Render_Name_Tables(Seen, true))); break;
    case 1: {
        const int palette = std::max(0, Palette_Choice->currentIndex());
        for (int i = 0; i < 2; ++i)
            Pattern_Box[i]->setPixmap(QPixmap::fromImage(Render_Pattern_Table(Seen, i, palette).scaled(256, 256)));
        break;
    }
    case 2: {
        Sprite_Box->setPixmap(QPixmap::fromImage(Render_Sprites(Seen).scaled(192, 384)));
        const QString text = Sprite_Attribute_Text(Seen);
        if (Sprite_Text->toPlainText() != text) Sprite_Text->setPlainText(text);
        break;
    }
    case 3: Palette_Box->setPixmap(QPixmap::fromImage(Render_Palette(Seen).scaled(512, 64))); break;
    default: break;
    }
}

QPoint Ppu_Viewer_Place(const QRect& owner, const QSize& outer, const QRect& area) {
    const int left = std::clamp(owner.right() + 1 + 8, area.left(),
                                std::max(area.left(), area.right() + 1 - outer.width()));
    const int top = std::clamp(owner.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    return {left, top};
}
