// The hardware model's debugger window (Emulation > Debugger with "NES
// hardware" chosen): the disassembly around the PC with labels, the current
// instruction and breakpoints marked; registers and flags, edited while
// paused; the call stack; the run buttons and their keys; what to break on;
// the breakpoints panel (kept per cartridge in its .breakpoints.txt); and the
// trace log. Everything goes through the player's session::Debugger, which
// exists while this window (or another debugging window) is shown.
#pragma once

#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "session/labels.h"

class Nes_Player;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

// The disassembly's text for one instruction: the operand's address given
// by its label's name where one names it (`jsr read_pads`).
std::string Nes_Labelled_Instruction(const std::string& text, const std::map<uint16_t, std::string>& names);

class Nes_Debugger_Window : public QWidget {
    Q_OBJECT
public:
    explicit Nes_Debugger_Window(Nes_Player& player, QWidget* owner = nullptr);

    // Reads the whole window again from the debugger.
    void Refresh();

    // The disassembly's lines (one a row; a label gets a row of its own,
    // "name:", above its instruction), starting with two marks: '*' for a
    // breakpoint, '>' for the instruction about to run; each instruction
    // row's address is its item's Qt::UserRole, and where PRG-ROM is mapped
    // there, the offset of its byte Prg_Role (the bank the line shows: Run
    // to Cursor, a breakpoint and a label set on the line belong to it).
    QListWidget* Disassembly = nullptr;
    static constexpr int Prg_Role = Qt::UserRole + 1;
    QListWidget* Calls = nullptr;
    QLabel* Stop_Text = nullptr;
    // A, X, Y, S, P, PC in hexadecimal.
    QLineEdit* Register_Edit[6] = {};
    // N V D I Z C.
    QCheckBox* Flag_Box[6] = {};
    QPushButton *Continue_Button = nullptr, *Pause_Button = nullptr, *Into_Button = nullptr,
                *Over_Button = nullptr, *Out_Button = nullptr, *Cursor_Button = nullptr,
                *Scanline_Button = nullptr, *Frame_Button = nullptr;
    QCheckBox *Nmi_Box = nullptr, *Irq_Box = nullptr, *Brk_Box = nullptr, *Halt_Box = nullptr;

    // Breakpoints: the table (on, kind, address, condition, hits; the row's
    // id is the first item's Qt::UserRole), the new one's fields, the
    // sentence of what went wrong.
    QTableWidget* Breakpoint_Table = nullptr;
    QComboBox* New_Kind = nullptr;
    QLineEdit* New_Address = nullptr;
    QLineEdit* New_Condition = nullptr;
    QPushButton* Add_Button = nullptr;
    QPushButton* Remove_Button = nullptr;
    QLabel* Breakpoint_Error = nullptr;

    // Trace log: the file, the condition, Start/Stop, what it has written.
    QLineEdit* Trace_Path = nullptr;
    QLineEdit* Trace_Condition = nullptr;
    QPushButton* Trace_Button = nullptr;
    QLabel* Trace_Text = nullptr;

    // The chosen line's label: typed in and set as "name", "name ; comment"
    // or "; comment" (nothing removes it; the comment's first line shows on
    // the line; "$0300 name" labels that CPU address instead of the line),
    // kept in the cartridge's .labels.txt: bound to the line's PRG-ROM byte
    // on banked code (shown only where that bank is mapped), to the CPU
    // address on RAM and registers.
    QLineEdit* Label_Edit = nullptr;
    QPushButton* Label_Button = nullptr;

    // Adds a breakpoint as the Add button does, from the text of an address
    // or range ("C000", "$0300-$03FF"); false with the sentence shown.
    bool Add_Breakpoint(int kind, const QString& address, const QString& condition);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Nes_Player& Player;
    // Shared with the debugger's breakpoint list, whose conditions may name
    // labels (and which may outlive this window).
    std::shared_ptr<session::Label_Table> Label_Store = std::make_shared<session::Label_Table>();
    session::Label_Table& Labels = *Label_Store;
    std::map<uint16_t, std::string> Cpu_Names;  // the labels of CPU addresses
    // CPU address -> label for the disassembly now: Cpu_Names, and over them
    // the PRG-ROM labels of the banks mapped in (Place_Names, each refresh).
    std::map<uint16_t, std::string> Names;
    std::optional<uint32_t> Placed_Banks[5];  // the PRG-ROM at $6000-$FFFF that Names was placed for
    bool Names_Placed = false;
    uint16_t Top = 0;
    bool Top_Set = false;
    bool Filling = false;  // the table is being filled: its change signals are not the player's

    void Load_Files();
    void Apply_Break_Boxes();
    void Rebuild_Names();
    void Place_Names();
    const session::Label* Line_Label(uint16_t address, std::optional<uint32_t> prg) const;
    bool Add_Line_Breakpoint(uint16_t address, std::optional<uint32_t> prg_offset);
    bool Breakpoint_Added(int id, const std::string& error);
    void Hold_Players_Input();
    void Set_Label();
    void Save_Breakpoints();
    void Fill_Disassembly();
    void Fill_Registers();
    void Fill_Breakpoints();
    void Registers_Edited();
    void Breakpoint_Edited(int row, int column);
    void Toggle_Breakpoint_At_Cursor();
    void Toggle_Trace();
    void Step(void (*command)(Nes_Debugger_Window&));
    bool Paused() const;
};
