// The ROM information window: two columns of labels, captions and values.
#include "rombrowser/rom_info_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "machine/machine_state.h"
#include "ui/form_units.h"

namespace {

struct Row {
    int Top;          // twips
    int Caption;      // label number of the caption
    int Value;        // label number of the value, 0 for none
    const char* Text;
};

constexpr Row Rows[] = {
    {120, 2, 0, "Rom Name : Not yet"},
    {480, 3, 14, "Int. Name : "},
    {840, 4, 15, "Real Size :"},
    {1200, 5, 16, "PRG Pages :"},
    {1560, 6, 17, "CHR Pages :"},
    {1920, 7, 18, "Size :"},
    {2280, 8, 19, "Mapper #:"},
    {2640, 9, 20, "Mirror Vert."},
    {3000, 10, 21, ""},  // the empty row, hidden
    {3360, 11, 22, "Battery :"},
    {3720, 12, 23, "Trainer :"},
    {4080, 13, 24, "4 screens :"},
};

QString Yes_No(uint8_t flag) { return flag == 1 ? QStringLiteral("Yes !") : QStringLiteral("No"); }

}  // namespace

rominfo::rominfo(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Velnor Game Information"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(Twips(4425), Twips(4500));
    setFont(Dialog_Font());

    for (const Row& row : Rows) {
        const int top = Twips(row.Top), height = Twips(255);
        QLabel* caption = new QLabel(QString::fromUtf8(row.Text), this);
        // Captions keep their designed width unless the text needs more.
        caption->setGeometry(Twips(120), top, std::max(Twips(1215), caption->sizeHint().width()), height);
        Labels[row.Caption] = caption;
        if (row.Value) {
            const int width = Twips(row.Value == 15 ? 2295 : 1695);
            QLabel* value = new QLabel(QStringLiteral("---"), this);
            value->setGeometry(Twips(1440), top, width, height);
            Labels[row.Value] = value;
        }
    }
    Labels[10]->hide();
    Labels[21]->hide();

    // Centred on the screen rather than over the owner.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    Form_Load();
}

void rominfo::Form_Load() {
    Labels[14]->setText(QString::fromStdString(Rom_Info.Internal_Name));
    Labels[15]->setText(QString::number(Rom_Info.Real_Size));
    Labels[16]->setText(QString::number(Rom_Header.Prg_Pages));
    Labels[17]->setText(QString::number(Rom_Header.Chr_Pages));
    Labels[18]->setText(QStringLiteral("PRG*16K+CHR*8K"));
    Labels[19]->setText(QString::number(Rom_Info.Mapper_Number));
    Labels[20]->setText(Yes_No(Rom_Info.Mirror_Vertical));
    Labels[22]->setText(Yes_No(Rom_Info.Battery));
    Labels[23]->setText(Yes_No(Rom_Info.Trainer));
    Labels[24]->setText(Yes_No(Rom_Info.Four_Screen));
}
