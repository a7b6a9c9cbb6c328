// About box. The star field is kept in twips, as the window measures itself,
// and drawn in pixels into Canvas, which the window paints behind its labels.
#include "ui/about_box.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

#include "machine/services.h"
#include "ui/form_units.h"
#include "ui/picture_box.h"

namespace {

const char* const Label5_Text =
    "Velnor was begun in 1999 as a weekend project for DOS. In 2000 it was ported to "
    "32-bit desktops and became Velnor 32.";
const char* const Label4_Text =
    "Don't Distribute this Emulator With ROMs, if ya do so, will be killing Programer's Honor Code.";
const char* const Label1_Text =
    "We are not responsible if this program fails to run or for any damage it may do. "
    "Tip from Zeca: if a game won't start, blow into the cartridge!";
const char* const Label2_Text = "Velnor Team, is NOT afiliated with Nintendo in any kind.";

constexpr double Pen_Width = 2;  // drawing width, pixels

QLabel* Make_Label(QWidget* parent, const char* text, QColor colour, const QFont& font,
                   const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

}  // namespace

unsigned FrmAbout::Clock_Seed() {
    return unsigned(std::chrono::system_clock::now().time_since_epoch().count());
}

FrmAbout::FrmAbout(QWidget* owner, unsigned seed)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      Random(seed) {
    setWindowTitle("About Velnor 32");
    setModal(true);
    setFixedSize(Twips(5280), Twips(4095));
    setFont(Dialog_Font());
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);

    Picture2 = new QWidget(this);
    Picture2->setGeometry(Twips_Rect(120, 0, 5055, 975));
    Picture2->setAutoFillBackground(true);
    QPalette black = Picture2->palette();
    black.setColor(QPalette::Window, Qt::black);
    Picture2->setPalette(black);
    Label5 = Make_Label(Picture2, Label5_Text, QColor(255, 255, 0), System_Font(9.75),
                        Twips_Rect(0, 120, 5055, 735));
    Label4 = Make_Label(this, Label4_Text, QColor(255, 0, 0),
                        Form_Font({"Comic Sans MS", "URW Gothic", "DejaVu Sans"}, 9.75),
                        Twips_Rect(120, 960, 5055, 615));
    Label1 = Make_Label(this, Label1_Text, QColor(0, 255, 0), System_Font(9.75),
                        Twips_Rect(120, 1560, 5055, 1095));
    Picture1 = new Picture_Box(this, false);
    Picture1->setGeometry(Twips_Rect(1800, 2400, 1575, 495));
    Picture1->Back_Colour = Qt::black;
    Label2 = Make_Label(this, Label2_Text, QColor(255, 128, 0),
                        Form_Font({"Verdana", "DejaVu Sans", "Nimbus Sans"}, 12, true),
                        Twips_Rect(120, 2880, 5175, 615));
    Command1 = new QPushButton("&We Rulz !", this);
    Command1->setGeometry(Twips_Rect(480, 3600, 1455, 375));
    Command2 = new QPushButton("We Sux !", this);
    Command2->setGeometry(Twips_Rect(3000, 3600, 1455, 375));
    connect(Command1, &QPushButton::clicked, this, &FrmAbout::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FrmAbout::Command2_Click);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &FrmAbout::Timer1_Timer);

    Draw_Picture();
    Form_Load();
    Timer1->start();
}

int FrmAbout::Area_Width() const { return width() * Twips_Per_Pixel; }
int FrmAbout::Area_Height() const { return height() * Twips_Per_Pixel; }

double FrmAbout::Random_Below(int limit) {
    return std::floor(std::uniform_real_distribution<double>(0.0, 1.0)(Random) * limit);
}

void FrmAbout::Form_Load() {
    Canvas = QImage(size(), QImage::Format_RGB32);
    Canvas.fill(Qt::black);
    Vanish_X = Area_Width() / 2.0;
    Vanish_Y = Area_Height() / 2.0;
    Spread_Factor = 0.025;
    for (int i = 0; i < Star_Count; ++i) {
        do {
            Star_X[i] = Random_Below(Area_Width());
            Star_Y[i] = Random_Below(Area_Height());
        } while (Star_X[i] == Vanish_X && Star_Y[i] == Vanish_Y);
        Star_Size[i] = 0;
    }
}

// A filled circle with its outline of the drawing width: every pixel whose
// centre lies within radius + half the pen of the centre. Even a star of
// radius 0.1 twips shows as a dot, as a pen of two pixels leaves one.
void FrmAbout::Draw_Star(int i, const QColor& colour) {
    const double cx = Star_X[i] / Twips_Per_Pixel;
    const double cy = Star_Y[i] / Twips_Per_Pixel;
    const double reach = std::max(0.0, Star_Size[i]) / Twips_Per_Pixel + Pen_Width / 2;
    const QRgb value = colour.rgb();
    const int top = std::max(0, int(std::floor(cy - reach)));
    const int bottom = std::min(Canvas.height() - 1, int(std::ceil(cy + reach)));
    const int left = std::max(0, int(std::floor(cx - reach)));
    const int right = std::min(Canvas.width() - 1, int(std::ceil(cx + reach)));
    for (int y = top; y <= bottom; ++y) {
        auto* row = reinterpret_cast<QRgb*>(Canvas.scanLine(y));
        const double dy = y + 0.5 - cy;
        for (int x = left; x <= right; ++x) {
            const double dx = x + 0.5 - cx;
            if (dx * dx + dy * dy <= reach * reach) row[x] = value;
        }
    }
}

void FrmAbout::Timer1_Timer() {
    for (int i = 0; i < Star_Count; ++i) {
        Draw_Star(i, Qt::black);
        Star_Size[i] += 0.1;
        // Only distance times factor is cut to a whole number: a star closer
        // than 40 twips to the vanishing point's column does not move sideways.
        const double step_x = std::floor(std::fabs(Vanish_X - Star_X[i]) * Spread_Factor) * (Star_Size[i] * 0.2);
        Star_X[i] += Star_X[i] > Vanish_X ? step_x : -step_x;
        const double step_y = std::floor(std::fabs(Vanish_Y - Star_Y[i]) * Spread_Factor) * (Star_Size[i] * 0.2);
        Star_Y[i] += Star_Y[i] > Vanish_Y ? step_y : -step_y;

        const int w = Area_Width();
        const int h = Area_Height();
        // Compared in single precision.
        if (float(Star_X[i]) > float(w) || Star_X[i] < 0 || float(Star_Y[i]) > float(h) || Star_Y[i] < 0) {
            do {
                Star_X[i] = Random_Below(w);
                Star_Y[i] = Random_Below(h);
            } while (Star_X[i] == Vanish_X || Star_Y[i] == Vanish_Y);
            Star_Size[i] = 1;
        }
        if (Star_Size[i] > 30) {
            Star_Size[i] = 1;
            Star_X[i] = Random_Below(w);
            Star_Y[i] = Random_Below(h);
        }
        Draw_Star(i, Qt::white);
    }
    update();
}

void FrmAbout::mouseMoveEvent(QMouseEvent* event) {
    // Only the window's own area steers the field, not its controls.
    const QPoint at = event->position().toPoint();
    if (childAt(at)) return;
    Vanish_X = event->position().x() * Twips_Per_Pixel;
    Vanish_Y = event->position().y() * Twips_Per_Pixel;
}

void FrmAbout::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Canvas);
}

void FrmAbout::Command1_Click() {
    Services->Message_Box("Tankz for Supporting Us !", "Valeu !", Icon_Information);
    close();
}

void FrmAbout::Command2_Click() {
    Services->Message_Box(
        "Ah.... You Bastard !! If you don't like us, why are you using this emulator ?? Delete this now !",
        "You Bastard !", Icon_Error);
    close();
}

// A little joypad: grey body, black cross, two red buttons, the name between.
void FrmAbout::Draw_Picture() {
    Picture1->Clear();
    QPainter p(&Picture1->Image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(4, 3, Picture1->Inner_Width() - 8, Picture1->Inner_Height() - 6);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(QColor(200, 200, 200));
    p.drawRoundedRect(body, 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    const QPointF pad(body.left() + 14, body.center().y());
    p.drawRect(QRectF(pad.x() - 9, pad.y() - 3, 18, 6));
    p.drawRect(QRectF(pad.x() - 3, pad.y() - 9, 6, 18));
    p.setBrush(QColor(200, 20, 20));
    p.drawEllipse(QPointF(body.right() - 26, body.center().y() + 3), 5, 5);
    p.drawEllipse(QPointF(body.right() - 12, body.center().y() - 3), 5, 5);
    p.setPen(QColor(30, 30, 30));
    p.setFont(Form_Font({"DejaVu Sans", "Nimbus Sans"}, 6, true));
    p.drawText(QRectF(body.left() + 26, body.top(), 40, body.height()), Qt::AlignCenter, "VELNOR\n32");
}
