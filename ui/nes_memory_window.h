// The hardware model's memory window (View > Memory): one of the console's
// memories (CPU space, PPU space, OAM, palette, PRG-ROM, CHR, PRG-RAM,
// battery RAM) as hex and ASCII, sixteen bytes a row; go to an address,
// search for bytes, the bytes that changed in the last frame highlighted, a
// byte edited by typing over it, and values frozen. Reading never disturbs
// the console (Console::Peek_Memory); edits and freezes go through the
// session's debugger, which this window holds while it is shown. A frame
// reads only the rows shown (a 1 MiB CHR-ROM costs what a small memory
// does), so a byte counts as changed when it changed between two frames it
// was shown in.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "nes/console.h"

class Nes_Player;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class Nes_Memory_Model : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit Nes_Memory_Model(Nes_Player& player, QObject* parent = nullptr);

    void Set_Space(nes::Memory_Space space);
    nes::Memory_Space Space() const { return Shown; }
    uint32_t Size() const { return Bytes; }
    // The rows the view shows (first..last): a frame reads only these; rows
    // coming into view are read now, unmarked.
    void Set_Shown_Rows(int first, int last);
    // A frame has run: what changed since the last one in the rows shown is
    // marked, and with `repaint` the view is told those rows may have changed.
    void Frame_Done(bool repaint = true);
    bool Changed(uint32_t address) const;
    // Bytes read from the console so far (what a frame costs, for the tests).
    uint64_t Bytes_Read() const { return Reads; }
    bool Frozen(uint32_t address) const;
    void Set_Frozen(uint32_t address, bool on);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;  // 16 bytes, then the ASCII
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    QString Last_Problem;  // why the last edit was refused

private:
    Nes_Player& Player;
    nes::Memory_Space Shown = nes::Memory_Space::Cpu;
    uint32_t Bytes = 0;
    // The bytes at the last two frames, kept for the rows shown only.
    std::vector<uint8_t> Before, Now;
    int First_Shown = 0, Last_Shown = -1;
    std::vector<uint32_t> Frozen_Here;  // of this space, sorted
    mutable uint64_t Reads = 0;

    uint8_t Peek(uint32_t address) const;
    void Read_Rows(int first, int last);
};

class Nes_Memory_Window : public QWidget {
    Q_OBJECT
public:
    explicit Nes_Memory_Window(Nes_Player& player, QWidget* owner = nullptr);

    QComboBox* Space_Box = nullptr;
    QLineEdit* Go_To = nullptr;
    QLineEdit* Search = nullptr;
    QPushButton* Search_Button = nullptr;
    QPushButton* Freeze_Button = nullptr;
    QTableView* View = nullptr;
    QLabel* Status = nullptr;
    Nes_Memory_Model* Model = nullptr;

    // Shows and selects `address` (false past the space's end).
    bool Go(uint32_t address);
    // The next place, after the selection, where the bytes typed in Search
    // ("A9 12" or "a912") stand; false when none is.
    bool Find_Next();
    // The selected byte's address; false when none is selected.
    bool Selected(uint32_t& address) const;
    // Freezes the selected byte at its value, or thaws it when frozen.
    void Toggle_Freeze();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Nes_Player& Player;
    void Follow_View();
};
