// Splash window and the progress bar. The bar is drawn the GDI way: figure
// first in the foreground colour, then a filled rectangle with the inverted
// XOR pen, so the bar is the foreground colour over white and the figure
// inside it shows white.
#include "ui/splash_window.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include "ui/form_units.h"

namespace {

constexpr int Expose_Wait_Ms = 1000;

}  // namespace

void Draw_Progress(Picture_Box& box, double percent) {
    box.Auto_Redraw = true;
    box.Clear();
    // Horizontal scale: the inner width is 100 units; vertical stays in pixels.
    const double unit = box.Inner_Width() / 100.0;
    const double height = box.Inner_Height();

    // "###%": no leading zeros, and no digit at all for 0.
    const long figure = std::lround(percent);
    const QString s = (figure == 0 ? QString() : QString::number(figure)) + "%";

    QFont font = box.font();
    font.setStyleStrategy(QFont::NoAntialias);  // plain pixels, as the bar inverts them
    const QFontMetricsF metrics(font);
    const double x = 50.0 * unit - metrics.horizontalAdvance(s) / 2.0;
    const double y = (height - metrics.height()) / 2.0;

    QPainter painter(&box.Image);
    painter.setFont(font);
    painter.setPen(box.Fore_Colour);
    painter.drawText(QPointF(x, y + metrics.ascent()), s);

    const long bar = std::clamp(std::lround(percent * unit), 0L, long(box.Inner_Width()));
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    painter.fillRect(QRect(0, 0, int(bar), box.Inner_Height()), box.Fore_Colour);
    painter.end();
    box.repaint();
}

Loadprg::Loadprg() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setFixedSize(Twips(4680), Twips(3195));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);

    auto make_label = [this](const char* text, QColor colour, const QRect& place) {
        auto* label = new QLabel(text, this);
        label->setGeometry(place);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setFont(System_Font(9.75));
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
        return label;
    };
    Loading = make_label("Now Loading ...", QColor(0, 255, 0), Twips_Rect(120, 120, 4455, 375));
    Label1 = make_label("Velnor 32 Emulator", QColor(255, 255, 0), Twips_Rect(120, 1200, 4335, 375));

    Picture1 = new Picture_Box(this);
    Picture1->setGeometry(Twips_Rect(120, 2760, 4335, 255));
    Picture1->setFont(Dialog_Font());

    Command1 = new QPushButton("Command1", this);
    Command1->setGeometry(Twips_Rect(120, 120, 375, 195));
    Command1->hide();
    connect(Command1, &QPushButton::clicked, this, &Loadprg::Command1_Click);

    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) move(screen->geometry().center() - rect().center());
}

void Loadprg::Form_Load() {
    show();
    // Let the window system map it, so the animation is seen from its start. A
    // window manager maps it in its own time, and until then a repaint reaches
    // nothing on the screen: wait for that, but never for long.
    QElapsedTimer waited;
    waited.start();
    QApplication::processEvents();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < Expose_Wait_Ms) {
        QThread::msleep(1);
        QApplication::processEvents();
    }
    repaint();
    Picture1->Fore_Colour = QColor(0, 0, 255);  // colour 9, light blue
    Command1_Click();
}

void Loadprg::Command1_Click() {
    Progress_Draws = 0;
    // No yield inside: each draw repaints the box itself.
    for (double percent = 0; percent <= 100; percent += 0.09) {
        Draw_Progress(*Picture1, percent);
        ++Progress_Draws;
        Last_Percent = percent;
    }
}
