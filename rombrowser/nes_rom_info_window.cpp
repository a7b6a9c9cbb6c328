// The hardware model's ROM information: one caption and value per row.
#include "rombrowser/nes_rom_info_window.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

#include "nes/cartridge.h"
#include "ui/form_units.h"

namespace {

QString Kib(uint32_t bytes) {
    if (bytes == 0) return QStringLiteral("none");
    if (bytes % 1024 == 0) return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString Mirroring_Text(nes::Mirroring m) {
    switch (m) {
    case nes::Mirroring::Horizontal: return QStringLiteral("Horizontal");
    case nes::Mirroring::Vertical: return QStringLiteral("Vertical");
    case nes::Mirroring::Single_Screen_A: return QStringLiteral("Single screen (A)");
    case nes::Mirroring::Single_Screen_B: return QStringLiteral("Single screen (B)");
    case nes::Mirroring::Four_Screen: return QStringLiteral("Four screens");
    }
    return {};
}

}  // namespace

Nes_Rom_Info_Window::Nes_Rom_Info_Window(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Velnor Game Information"));
    // As wide as the classic model's window: room for the whole title.
    setMinimumWidth(Twips(4425));
    auto* layout = new QVBoxLayout(this);
    Rows = new QFormLayout;
    layout->addLayout(Rows);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void Nes_Rom_Info_Window::Show_Cartridge(const nes::Cartridge_Image* image, const std::string& path) {
    while (Rows->rowCount() > 0) Rows->removeRow(0);
    auto row = [this](const QString& caption, const QString& value) {
        auto* label = new QLabel(value);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        Rows->addRow(caption + QStringLiteral(" :"), label);
    };
    if (!image) {
        row(QStringLiteral("Rom Name"), QStringLiteral("Not yet"));
        return;
    }
    const nes::Cartridge_Image& c = *image;
    row(QStringLiteral("Rom Name"), QFileInfo(QString::fromStdString(path)).fileName());
    row(QStringLiteral("Format"), c.Nes2 ? QStringLiteral("NES 2.0") : QStringLiteral("iNES"));
    row(QStringLiteral("Mapper"), c.Nes2 ? QStringLiteral("%1.%2").arg(c.Mapper).arg(c.Submapper)
                                         : QString::number(c.Mapper));
    row(QStringLiteral("PRG ROM"), Kib(uint32_t(c.Prg.size())));
    row(QStringLiteral("CHR ROM"), Kib(uint32_t(c.Chr.size())));
    row(QStringLiteral("CHR RAM"), Kib(c.Chr_Ram_Size));
    row(QStringLiteral("PRG RAM"), Kib(c.Prg_Ram_Size));
    row(QStringLiteral("Battery"), !c.Battery ? QStringLiteral("No")
                                   : c.Prg_Nvram_Size ? QStringLiteral("Yes, ") + Kib(c.Prg_Nvram_Size)
                                                      : QStringLiteral("Yes"));
    row(QStringLiteral("Mirroring"), Mirroring_Text(c.Mirror));
    row(QStringLiteral("Trainer"), c.Trainer.empty() ? QStringLiteral("No") : QStringLiteral("Yes"));
    row(QStringLiteral("CRC32"), QStringLiteral("%1").arg(c.Crc32, 8, 16, QChar('0')).toUpper());
}

QString Nes_Rom_Info_Window::Value(const QString& caption) const {
    for (int i = 0; i < Rows->rowCount(); ++i) {
        auto* label = qobject_cast<QLabel*>(Rows->itemAt(i, QFormLayout::LabelRole)->widget());
        if (label && label->text() == caption + QStringLiteral(" :"))
            if (auto* value = qobject_cast<QLabel*>(Rows->itemAt(i, QFormLayout::FieldRole)->widget()))
                return value->text();
    }
    return {};
}
