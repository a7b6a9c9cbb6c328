// The key-help dialog: five labels and an OK button at their designed places.
#include "ui/keys_dialog.h"

namespace {

constexpr int Twips_Per_Pixel = 15;

struct Label_Place {
    const char* Text;
    int Left, Top;  // twips
};

constexpr Label_Place Places[5] = {
    {"A = Select", 360, 240},
    {"S = Start", 360, 540},
    {"Z = Button A", 1500, 240},
    {"X = Button B", 1500, 540},
    {"Cursor Keys = Pad", 2820, 240},
};

}  // namespace

Keys::Keys(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Keys ..."));
    // Fixed dialog border; as a child dialog it has no task bar entry and is
    // centred over its owner.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(4350 / Twips_Per_Pixel, 1725 / Twips_Per_Pixel);
    for (int i = 0; i < 5; ++i) {
        Label1[i] = new QLabel(QString::fromUtf8(Places[i].Text), this);
        Label1[i]->move(Places[i].Left / Twips_Per_Pixel, Places[i].Top / Twips_Per_Pixel);
        Label1[i]->adjustSize();
    }
    Boton_Aceptar = new QPushButton(QStringLiteral("OK"), this);
    Boton_Aceptar->setGeometry(1500 / Twips_Per_Pixel, 1200 / Twips_Per_Pixel, 1395 / Twips_Per_Pixel,
                               375 / Twips_Per_Pixel);
    Boton_Aceptar->setDefault(true);
    connect(Boton_Aceptar, &QPushButton::clicked, this, &QDialog::hide);
}
