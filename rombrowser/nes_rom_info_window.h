// The ROM information window for the hardware model: what the cartridge's
// header says (format, mapper and submapper, PRG/CHR sizes, RAM sizes,
// mirroring, battery, trainer) as two columns of labels.
#pragma once

#include <QDialog>
#include <QFormLayout>
#include <string>

namespace nes {
struct Cartridge_Image;
}

class Nes_Rom_Info_Window : public QDialog {
    Q_OBJECT
public:
    explicit Nes_Rom_Info_Window(QWidget* parent = nullptr);

    // `image` null: no cartridge is mounted.
    void Show_Cartridge(const nes::Cartridge_Image* image, const std::string& path);

    // The value shown for a caption ("Mapper", "PRG ROM", ...), or "" when there is none.
    QString Value(const QString& caption) const;

private:
    QFormLayout* Rows = nullptr;
};
