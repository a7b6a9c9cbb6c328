// The key-help dialog: five labels and an OK button at their designed places.
#include "ui/keys_dialog.h"

#include "ui/form_units.h"

#include <algorithm>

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

void Keys::Add_Key_Table(const QString& title, const std::vector<std::pair<QString, QString>>& rows) {
    QString html = QStringLiteral("<b>%1</b><table cellspacing=\"0\" cellpadding=\"1\">").arg(title.toHtmlEscaped());
    for (const auto& [key, action] : rows)
        html += QStringLiteral("<tr><td>%1&nbsp;&nbsp;</td><td>%2</td></tr>").arg(key.toHtmlEscaped(), action.toHtmlEscaped());
    html += QStringLiteral("</table>");
    if (!Key_Table) Key_Table = new QLabel(this);
    Key_Table->setTextFormat(Qt::RichText);
    Key_Table->setText(html);
    Key_Table->move(Twips(360), Boton_Aceptar->geometry().bottom() + Twips(180));
    Key_Table->adjustSize();
    const int width = std::max(Twips(4350), Key_Table->geometry().right() + Twips(360));
    setFixedSize(width, Key_Table->geometry().bottom() + Twips(240));
}
