// Options: the frame skip and the instant-redraw choice, kept in velnor32.ini.
// Modeless; its buttons hide it, so it keeps its state between showings.
#pragma once

#include <cstdint>

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The frame-skip text read as a decimal number, rounded half to even. False
// when it is not a number or the rounded value does not fit a signed 16 bits.
bool Parse_Frame_Skip(const QString& text, int16_t& value);

class Options : public QWidget {
    Q_OBJECT
public:
    explicit Options(QWidget* owner = nullptr);

    // View > Options: show without blocking, then load the stored values.
    void Show_Options();
    // "Let's Save" and "Cancel".
    void Command3_Click();
    void Command4_Click();

    QTabWidget* SSTab1;
    QLineEdit* Text3;
    QLabel* Label1;
    QCheckBox* InstantRedraw;
    QPushButton* Command3;
    QPushButton* Command4;
    QLabel* Label3;
    bool Loaded = false;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
};
