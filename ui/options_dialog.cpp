// Options dialog. The frame-skip box takes any decimal number and the label's
// "Max. 20" is not enforced; a text that is no number in the signed 16-bit
// range is still stored but not applied, with a warning.
#include "ui/options_dialog.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "machine/machine_state.h"
#include "machine/services.h"
#include "settings/ini_file.h"
#include "ui/form_units.h"

namespace {

const char* const Invalid_Frame_Skip =
    "The frame skip must be a whole number from -32768 to 32767; the old value is kept.";

// Places a control given in the window's twips on a tab page, whose own
// origin lies below the tab bar.
void Place(QWidget* control, const QPoint& page_origin, int left, int top, int width, int height) {
    control->setGeometry(Twips_Rect(left, top, width, height).translated(-page_origin));
}

}  // namespace

bool Parse_Frame_Skip(const QString& text, int16_t& value) {
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);  // C locale: '.' decimal point
    if (!ok || !std::isfinite(number)) return false;
    const double rounded = std::nearbyint(number);  // default rounding: half to even
    if (rounded < -32768.0 || rounded > 32767.0) return false;
    value = int16_t(rounded);
    return true;
}

Options::Options(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle("Options");
    setFixedSize(Twips(6510), Twips(3510));
    setFont(Dialog_Font());

    SSTab1 = new QTabWidget(this);
    SSTab1->setGeometry(rect());
    auto* general = new QWidget;
    auto* controls = new QWidget;
    SSTab1->addTab(general, "General Options");
    SSTab1->addTab(controls, "Controls");
    const QPoint page_origin(2, SSTab1->tabBar()->sizeHint().height() + 2);

    Text3 = new QLineEdit("0", general);
    Place(Text3, page_origin, 120, 960, 375, 285);
    Label1 = new QLabel("Frames to Skip (Max. 20)", general);
    Place(Label1, page_origin, 600, 960, 1815, 255);
    Label1->resize(std::max(Label1->width(), Label1->sizeHint().width()), Label1->height());
    InstantRedraw =
        new QCheckBox("Enable instant redraw (recomended only for Fast CPU's, like P2-450 +)", general);
    // The caption is wider than its place on the form; it keeps the left
    // and top and takes the width it needs.
    Place(InstantRedraw, page_origin, 120, 1320, 2895, 375);
    InstantRedraw->resize(std::max(InstantRedraw->width(), InstantRedraw->sizeHint().width()),
                          InstantRedraw->height());
    Command3 = new QPushButton("Let's Save", general);
    Place(Command3, page_origin, 1440, 3000, 1575, 375);
    Command4 = new QPushButton("Cancel", general);
    Place(Command4, page_origin, 3240, 3000, 1575, 375);
    Label3 = new QLabel("Sorry, Not Yet !", controls);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(Label3, page_origin, 240, 960, 3735, 615);

    connect(Command3, &QPushButton::clicked, this, &Options::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Options::Command4_Click);
}

void Options::Form_Load() {
    Text3->setText(QString::number(Emu_Flags.Frame_Skip));
    Loaded = true;
}

void Options::Show_Options() {
    if (!Loaded) Form_Load();
    if (isVisible()) raise();  // already open: bring it to the front
    show();
    activateWindow();
    Text3->setText(QString::fromStdString(Read_Setting("Options", "Frameskip")));
    // Only "1" ticks the box: an empty value (nothing saved yet) or any other
    // text leaves it clear.
    InstantRedraw->setChecked(Read_Setting("Options", "InstantRedraw") == "1");
}

void Options::Command3_Click() {
    const QString text = Text3->text();
    Write_Setting("Options", "Frameskip", text.toStdString());
    Write_Setting("Options", "InstantRedraw", InstantRedraw->isChecked() ? "1" : "0");
    int16_t frame_skip = 0;
    if (Parse_Frame_Skip(text, frame_skip))
        Emu_Flags.Frame_Skip = frame_skip;
    else
        Services->Message_Box(Invalid_Frame_Skip, "", Icon_Warning);
    Services->Set_Status_Text(2, std::to_string(Emu_Flags.Frame_Skip));
    hide();
}

void Options::Command4_Click() {
    hide();
}

void Options::closeEvent(QCloseEvent* event) {
    // Closed, not hidden: the next showing runs the load step again.
    Loaded = false;
    event->accept();
}
