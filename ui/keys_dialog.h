// Keys: the small key-help dialog of the Help menu. OK hides it; it stays
// loaded and shows again as it was.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <utility>
#include <vector>

class Keys : public QDialog {
    Q_OBJECT
public:
    explicit Keys(QWidget* parent = nullptr);

    // More keys in a table below the designed ones (key, what it does); the
    // dialog grows downwards, the five labels and OK stay where they are.
    void Add_Key_Table(const QString& title, const std::vector<std::pair<QString, QString>>& rows);

    QLabel* Label1[5] = {};
    QPushButton* Boton_Aceptar = nullptr;
    QLabel* Key_Table = nullptr;
};
