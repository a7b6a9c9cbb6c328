// The key-help dialog: five labels and an OK button at their designed places.
#include "ui/keys_dialog.h"

#include "ui/form_units.h"

namespace {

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
    setFixedSize(Twips(4350), Twips(1725));
    setFont(Dialog_Font());
    for (int i = 0; i < 5; ++i) {
        Label1[i] = new QLabel(QString::fromUtf8(Places[i].Text), this);
        Label1[i]->move(Twips(Places[i].Left), Twips(Places[i].Top));
        Label1[i]->adjustSize();
    }
    Boton_Aceptar = new QPushButton(QStringLiteral("OK"), this);
    Boton_Aceptar->setGeometry(Twips_Rect(1500, 1200, 1395, 375));
    Boton_Aceptar->setDefault(true);
    connect(Boton_Aceptar, &QPushButton::clicked, this, &QDialog::hide);
}
