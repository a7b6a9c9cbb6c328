// The hardware model's event viewer (see nes_event_viewer.h).
#include "ui/nes_event_viewer.h"

#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "nes/console.h"
#include "nes/timing.h"
#include "session/debugger.h"
#include "ui/nes_player.h"

namespace {

QString Hex(unsigned value, int digits) { return QStringLiteral("%1").arg(value, digits, 16, QChar('0')).toUpper(); }

// Within this many widget pixels of a mark, hovering names it.
constexpr int Hover_Reach = 4;

}  // namespace

unsigned Nes_Event_Colour(const nes::Bus_Event& event) {
    using K = nes::Bus_Event_Kind;
    switch (event.Kind) {
    case K::Nmi: return 0xE02020;
    case K::Irq: return 0xE0A000;
    case K::Sprite_Zero_Hit: return 0x20C0C0;
    case K::Oam_Dma: return 0xC040C0;
    case K::Dmc_Dma: return 0x8060FF;
    case K::Read:
    case K::Write: break;
    }
    const bool write = event.Kind == K::Write;
    // PPU registers in green (writes) or blue (reads), the APU and pads in grey shades.
    if (event.Address >= 0x2000 && event.Address < 0x4000) return write ? 0x20B020 : 0x3070F0;
    return write ? 0xA0A0A0 : 0x606060;
}

QString Nes_Event_Text(const nes::Bus_Event& event) {
    using K = nes::Bus_Event_Kind;
    const QString at = QStringLiteral("Line %1 dot %2: ").arg(event.Scanline).arg(event.Dot);
    switch (event.Kind) {
    case K::Read: return at + QStringLiteral("read $%1 = $%2").arg(Hex(event.Address, 4)).arg(Hex(event.Value, 2));
    case K::Write: return at + QStringLiteral("write $%1 = $%2").arg(Hex(event.Address, 4)).arg(Hex(event.Value, 2));
    case K::Nmi: return at + QStringLiteral("NMI");
    case K::Irq: return at + QStringLiteral("IRQ");
    case K::Sprite_Zero_Hit: return at + QStringLiteral("sprite 0 hit");
    case K::Oam_Dma: return at + QStringLiteral("OAM DMA from page $%1").arg(Hex(event.Address >> 8, 2));
    case K::Dmc_Dma: return at + QStringLiteral("DMC DMA from $%1").arg(Hex(event.Address, 4));
    }
    return at;
}

// ---- The grid ------------------------------------------------------------------------

Nes_Event_Grid::Nes_Event_Grid(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    Draw();
}

QSize Nes_Event_Grid::sizeHint() const { return QSize(Dots * Scale, Lines * Scale); }

QPoint Nes_Event_Grid::Point_Of(int scanline, int dot) { return QPoint(dot * Scale, scanline * Scale); }

void Nes_Event_Grid::Set_Events(std::vector<nes::Bus_Event> events, int lines) {
    Shown = std::move(events);
    if (lines != Lines) {
        Lines = lines;
        setFixedSize(sizeHint());
    }
    Draw();
    update();
}

void Nes_Event_Grid::Set_Beam(int scanline, int dot) {
    if (scanline == Beam_Line && dot == Beam_Dot) return;
    Beam_Line = scanline;
    Beam_Dot = dot;
    Draw();
    update();
}

void Nes_Event_Grid::Draw() {
    Image = QImage(Dots * Scale, Lines * Scale, QImage::Format_RGB32);
    Image.fill(QColor(24, 24, 32));
    QPainter p(&Image);
    // The picture's part of the frame a little lighter; vblank and hblank stay dark.
    p.fillRect(QRect(Point_Of(0, 1), QSize(256 * Scale, 240 * Scale)), QColor(44, 44, 56));
    p.setPen(QColor(70, 70, 86));
    for (int line = 0; line <= Lines; line += 20) p.drawLine(0, line * Scale, Dots * Scale, line * Scale);
    // Each mark spills a pixel past its dot on the right and below, so a lone
    // event is seen at a glance; its own dot is drawn last, in its colour.
    for (const nes::Bus_Event& e : Shown)
        p.fillRect(QRect(Point_Of(e.Scanline, e.Dot), QSize(Scale + 1, Scale + 1)), QColor::fromRgb(Nes_Event_Colour(e)));
    for (const nes::Bus_Event& e : Shown)
        p.fillRect(QRect(Point_Of(e.Scanline, e.Dot), QSize(Scale, Scale)), QColor::fromRgb(Nes_Event_Colour(e)));
    if (Beam_Line >= 0) {
        const QPoint at = Point_Of(Beam_Line, Beam_Dot) + QPoint(Scale / 2, Scale / 2);
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(at - QPoint(6, 0), at + QPoint(6, 0));
        p.drawLine(at - QPoint(0, 6), at + QPoint(0, 6));
    }
}

void Nes_Event_Grid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, Image);
}

const nes::Bus_Event* Nes_Event_Grid::Event_Near(QPoint point) const {
    const nes::Bus_Event* best = nullptr;
    int best_distance = Hover_Reach * Hover_Reach + 1;
    for (const nes::Bus_Event& e : Shown) {
        const QPoint d = Point_Of(e.Scanline, e.Dot) + QPoint(Scale / 2, Scale / 2) - point;
        const int distance = d.x() * d.x() + d.y() * d.y();
        if (distance < best_distance) best = &e, best_distance = distance;
    }
    return best;
}

void Nes_Event_Grid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const nes::Bus_Event* e = Event_Near(at);
    const QString text = e ? Nes_Event_Text(*e)
                           : QStringLiteral("Line %1 dot %2").arg(at.y() / Scale).arg(at.x() / Scale);
    setToolTip(e ? text : QString());
    emit Hovered(text);
}

// ---- The window ----------------------------------------------------------------------

Nes_Event_Viewer::Nes_Event_Viewer(Nes_Player& player, QWidget* owner) : QWidget(owner, Qt::Window), Player(player) {
    setWindowTitle(QStringLiteral("Event Viewer (NES hardware)"));
    Grid = new Nes_Event_Grid(this);
    Grid->setFixedSize(Grid->sizeHint());
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(Grid);
    Hover_Text = new QLabel(QStringLiteral("Point at a mark to name its event."), this);
    Legend = new QLabel(this);
    Frame_Text = new QLabel(this);
    auto swatch = [](unsigned colour, const char* name) {
        return QStringLiteral("<span style='color:#%1'>&#9632;</span> %2&nbsp;&nbsp;")
            .arg(colour, 6, 16, QChar('0'))
            .arg(QString::fromLatin1(name));
    };
    Legend->setText(swatch(0x20B020, "PPU write") + swatch(0x3070F0, "PPU read") + swatch(0xA0A0A0, "other write") +
                    swatch(0x606060, "other read") + swatch(0xE02020, "NMI") + swatch(0xE0A000, "IRQ") +
                    swatch(0x20C0C0, "sprite 0 hit") + swatch(0xC040C0, "OAM DMA") + swatch(0x8060FF, "DMC DMA"));
    auto* all = new QVBoxLayout(this);
    all->addWidget(scroll, 1);
    all->addWidget(Frame_Text);
    all->addWidget(Legend);
    all->addWidget(Hover_Text);
    resize(Grid->width() + 40, std::min(Grid->height(), 560) + 90);
    connect(Grid, &Nes_Event_Grid::Hovered, Hover_Text, &QLabel::setText);
    connect(&Player, &Nes_Player::Frame_Shown, this, [this] {
        if (isVisible()) Refresh();
    });
    connect(&Player, &Nes_Player::Debugger_Stopped, this, [this] {
        if (isVisible()) Refresh();
    });
}

// While the debugger holds the console mid-frame, the frame under way up to
// the beam is what the programmer is looking at; otherwise the last whole one.
void Nes_Event_Viewer::Refresh() {
    const nes::Console& console = Player.Session().Console();
    const int lines = nes::Lines_Per_Frame(console.Region());
    const session::Debugger* debugger = Player.Debugger();
    if (debugger && debugger->Paused()) {
        Grid->Set_Events(console.Events_So_Far(), lines);
        const nes::Ppu& ppu = console.Picture_Unit();
        Grid->Set_Beam(ppu.Scanline(), ppu.Dot());
        Frame_Text->setText(QStringLiteral("Frame %1 so far: paused at line %2 dot %3 (the cross).")
                                .arg(ppu.Frame_Count())
                                .arg(ppu.Scanline())
                                .arg(ppu.Dot()));
        return;
    }
    Grid->Set_Events(console.Frame_Events(), lines);
    Grid->Set_Beam(-1, -1);
    Frame_Text->setText(console.Frame_Events().empty() ? QStringLiteral("No whole frame recorded yet.")
                                                       : QStringLiteral("The last whole frame."));
}

void Nes_Event_Viewer::showEvent(QShowEvent* event) {
    if (event->spontaneous()) return QWidget::showEvent(event);  // a window un-minimised
    Player.Session().Console().Record_Events(true);
    Refresh();
    QWidget::showEvent(event);
}

void Nes_Event_Viewer::hideEvent(QHideEvent* event) {
    if (event->spontaneous()) return QWidget::hideEvent(event);  // minimised, still open
    Player.Session().Console().Record_Events(false);
    QWidget::hideEvent(event);
}
