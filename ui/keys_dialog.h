// Keys: the small key-help dialog of the Help menu. OK hides it; it stays
// loaded and shows again as it was.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

class Keys : public QDialog {
    Q_OBJECT
public:
    explicit Keys(QWidget* parent = nullptr);

    QLabel* Label1[5] = {};
    QPushButton* Boton_Aceptar = nullptr;
};
