// rominfo: the header values of the cartridge file examined last (by the ROM
// browser or by opening it). Filled when the window is created; the main
// window creates one for each showing, so it always shows the current values.
#pragma once

#include <QDialog>
#include <QLabel>

class rominfo : public QDialog {
    Q_OBJECT
public:
    explicit rominfo(QWidget* parent = nullptr);

    // Label2..Label13 are the captions, Label14..Label24 the values
    // (Label10 / Label21, the empty row, stay hidden). Index = label number.
    QLabel* Labels[25] = {};

private:
    void Form_Load();
};
