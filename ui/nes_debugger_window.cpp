// The hardware model's debugger window (see nes_debugger_window.h).
#include "ui/nes_debugger_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cctype>
#include <cstdio>

#include "session/breakpoints.h"
#include "session/debug_files.h"
#include "session/debugger.h"
#include "ui/nes_player.h"

namespace {

constexpr int Shown_Lines = 28;
// How far before the PC the disassembly tries to start, to show what led there.
constexpr int Lead_In_Bytes = 12;

std::string First_Line(const std::string& text) { return text.substr(0, text.find('\n')); }

QString Hex(unsigned value, int digits) { return QStringLiteral("%1").arg(value, digits, 16, QChar('0')).toUpper(); }

bool Parse_Hex(QString text, unsigned& value, unsigned limit) {
    text = text.trimmed();
    if (text.startsWith('$')) text.remove(0, 1);
    else if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) text.remove(0, 2);
    bool ok = false;
    value = text.toUInt(&ok, 16);
    return ok && !text.isEmpty() && value <= limit;
}

const char* Stop_Words(session::Stop_Reason reason) {
    switch (reason) {
    case session::Stop_Reason::None: return "Running";
    case session::Stop_Reason::Pause: return "Paused";
    case session::Stop_Reason::Step: return "Stepped";
    case session::Stop_Reason::Breakpoint: return "Breakpoint";
    case session::Stop_Reason::Nmi: return "NMI";
    case session::Stop_Reason::Irq: return "IRQ";
    case session::Stop_Reason::Brk: return "BRK";
    case session::Stop_Reason::Halt: return "Halted";
    case session::Stop_Reason::Limit: return "The step ran out of frames";
    }
    return "";
}

const char* const Kind_Captions[session::Break_Kind_Count] = {"CPU execute", "CPU read", "CPU write", "PPU read",
                                                               "PPU write"};

}  // namespace

std::string Nes_Labelled_Instruction(const std::string& text, const std::map<uint16_t, std::string>& names) {
    // The operand's address: "$" and four or two hex digits, not an immediate "#$".
    const size_t dollar = text.find('$');
    if (dollar == std::string::npos || (dollar > 0 && text[dollar - 1] == '#')) return text;
    size_t end = dollar + 1;
    while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
    const size_t digits = end - dollar - 1;
    if (digits != 2 && digits != 4) return text;
    const auto found = names.find(uint16_t(std::stoul(text.substr(dollar + 1, digits), nullptr, 16)));
    if (found == names.end()) return text;
    return text.substr(0, dollar) + found->second + text.substr(end);
}

Nes_Debugger_Window::Nes_Debugger_Window(Nes_Player& player, QWidget* owner)
    : QWidget(owner, Qt::Window), Player(player) {
    setWindowTitle(QStringLiteral("Debugger (NES hardware)"));
    setObjectName(QStringLiteral("Nes_Debugger_Window"));
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    Disassembly = new QListWidget(this);
    Disassembly->setFont(mono);
    Disassembly->setMinimumWidth(300);
    connect(Disassembly, &QListWidget::itemDoubleClicked, this, [this] { Toggle_Breakpoint_At_Cursor(); });

    auto button = [this](const QString& caption, const QKeySequence& key) {
        auto* b = new QPushButton(caption, this);
        b->setShortcut(key);
        b->setToolTip(key.toString());
        return b;
    };
    Continue_Button = button(QStringLiteral("Continue"), QKeySequence(Qt::Key_F5));
    Pause_Button = button(QStringLiteral("Pause"), QKeySequence(Qt::Key_F6));
    Into_Button = button(QStringLiteral("Step Into"), QKeySequence(Qt::Key_F11));
    Over_Button = button(QStringLiteral("Step Over"), QKeySequence(Qt::Key_F10));
    Out_Button = button(QStringLiteral("Step Out"), QKeySequence(Qt::SHIFT | Qt::Key_F11));
    Cursor_Button = button(QStringLiteral("Run to Cursor"), QKeySequence(Qt::Key_F4));
    Scanline_Button = button(QStringLiteral("Step Scanline"), QKeySequence(Qt::Key_F7));
    Frame_Button = button(QStringLiteral("Step Frame"), QKeySequence(Qt::Key_F8));
    auto* toggle = new QShortcut(QKeySequence(Qt::Key_F9), this);
    connect(toggle, &QShortcut::activated, this, [this] { Toggle_Breakpoint_At_Cursor(); });

    connect(Continue_Button, &QPushButton::clicked, this, [this] {
        Player.Debugger_Continue();
        Refresh();
    });
    connect(Pause_Button, &QPushButton::clicked, this, [this] {
        if (session::Debugger* d = Player.Debugger()) d->Pause();
        Refresh();
    });
    connect(Into_Button, &QPushButton::clicked, this, [this] { Step([](auto& w) { w.Player.Debugger()->Step_Into(); }); });
    connect(Over_Button, &QPushButton::clicked, this, [this] { Step([](auto& w) { w.Player.Debugger()->Step_Over(); }); });
    connect(Out_Button, &QPushButton::clicked, this, [this] { Step([](auto& w) { w.Player.Debugger()->Step_Out(); }); });
    connect(Scanline_Button, &QPushButton::clicked, this,
            [this] { Step([](auto& w) { w.Player.Debugger()->Step_Scanline(); }); });
    connect(Frame_Button, &QPushButton::clicked, this, [this] { Step([](auto& w) { w.Player.Debugger()->Step_Frame(); }); });
    connect(Cursor_Button, &QPushButton::clicked, this, [this] {
        const QListWidgetItem* item = Disassembly->currentItem();
        if (!item || !item->data(Qt::UserRole).isValid()) {
            Stop_Text->setText(QStringLiteral("Choose an instruction in the disassembly to run to."));
            return;
        }
        const uint16_t address = uint16_t(item->data(Qt::UserRole).toUInt());
        const QVariant prg = item->data(Prg_Role);
        if (!Player.Debugger() || !Player.Loaded()) return;
        Hold_Players_Input();
        Player.Debugger()->Run_To_In_Bank(address, prg.isValid() ? std::optional<uint32_t>(prg.toUInt()) : std::nullopt);
        Player.After_Debugger_Step();
        Refresh();
    });

    Label_Edit = new QLineEdit(this);
    Label_Edit->setPlaceholderText(QStringLiteral("label ; comment for the chosen line"));
    Label_Button = new QPushButton(QStringLiteral("Set Label"), this);
    connect(Label_Button, &QPushButton::clicked, this, &Nes_Debugger_Window::Set_Label);
    connect(Label_Edit, &QLineEdit::returnPressed, this, &Nes_Debugger_Window::Set_Label);
    connect(Disassembly, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (!item || !item->data(Qt::UserRole).isValid() || Label_Edit->hasFocus()) return;
        const QVariant prg = item->data(Prg_Role);
        const session::Label* label =
            Line_Label(uint16_t(item->data(Qt::UserRole).toUInt()),
                       prg.isValid() ? std::optional<uint32_t>(prg.toUInt()) : std::nullopt);
        QString text = label ? QString::fromStdString(label->Name) : QString();
        if (label && !label->Comment.empty()) text += QStringLiteral(" ; ") + QString::fromStdString(First_Line(label->Comment));
        Label_Edit->setText(text);
    });

    auto* buttons = new QGridLayout;
    QPushButton* order[] = {Continue_Button, Pause_Button, Into_Button, Over_Button,
                            Out_Button, Cursor_Button, Scanline_Button, Frame_Button};
    for (int i = 0; i < 8; ++i) buttons->addWidget(order[i], i / 4, i % 4);

    Nmi_Box = new QCheckBox(QStringLiteral("Break on NMI"), this);
    Irq_Box = new QCheckBox(QStringLiteral("IRQ"), this);
    Brk_Box = new QCheckBox(QStringLiteral("BRK"), this);
    Halt_Box = new QCheckBox(QStringLiteral("Halt"), this);
    Halt_Box->setChecked(true);
    auto* breaks = new QHBoxLayout;
    for (QCheckBox* box : {Nmi_Box, Irq_Box, Brk_Box, Halt_Box}) {
        breaks->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &Nes_Debugger_Window::Apply_Break_Boxes);
    }
    breaks->addStretch();

    // Registers and flags.
    auto* registers = new QGroupBox(QStringLiteral("Registers"), this);
    auto* grid = new QGridLayout(registers);
    const char* names[6] = {"A", "X", "Y", "S", "P", "PC"};
    for (int i = 0; i < 6; ++i) {
        Register_Edit[i] = new QLineEdit(registers);
        Register_Edit[i]->setFont(mono);
        Register_Edit[i]->setMaximumWidth(60);
        Register_Edit[i]->setObjectName(QString::fromLatin1(names[i]));
        grid->addWidget(new QLabel(QString::fromLatin1(names[i]), registers), i / 3 * 2, i % 3);
        grid->addWidget(Register_Edit[i], i / 3 * 2 + 1, i % 3);
        connect(Register_Edit[i], &QLineEdit::editingFinished, this, [this] { Registers_Edited(); });
    }
    const char* flags[6] = {"N", "V", "D", "I", "Z", "C"};
    auto* flag_row = new QHBoxLayout;
    for (int i = 0; i < 6; ++i) {
        Flag_Box[i] = new QCheckBox(QString::fromLatin1(flags[i]), registers);
        flag_row->addWidget(Flag_Box[i]);
        connect(Flag_Box[i], &QCheckBox::clicked, this, [this] { Registers_Edited(); });
    }
    grid->addLayout(flag_row, 4, 0, 1, 3);

    Calls = new QListWidget(this);
    Calls->setFont(mono);
    Stop_Text = new QLabel(this);
    Stop_Text->setWordWrap(true);

    // Breakpoints.
    auto* bp_box = new QGroupBox(QStringLiteral("Breakpoints"), this);
    auto* bp = new QVBoxLayout(bp_box);
    Breakpoint_Table = new QTableWidget(0, 5, bp_box);
    Breakpoint_Table->setHorizontalHeaderLabels(
        {QStringLiteral("On"), QStringLiteral("Kind"), QStringLiteral("Address"), QStringLiteral("Condition"),
         QStringLiteral("Hits")});
    Breakpoint_Table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    // A bank-bound kind ("CPU execute in PRG $04000") is read whole.
    Breakpoint_Table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    Breakpoint_Table->verticalHeader()->hide();
    Breakpoint_Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(Breakpoint_Table, &QTableWidget::cellChanged, this, &Nes_Debugger_Window::Breakpoint_Edited);
    New_Kind = new QComboBox(bp_box);
    for (const char* caption : Kind_Captions) New_Kind->addItem(QString::fromLatin1(caption));
    New_Address = new QLineEdit(bp_box);
    New_Address->setPlaceholderText(QStringLiteral("C000 or 0300-03FF"));
    New_Condition = new QLineEdit(bp_box);
    New_Condition->setPlaceholderText(QStringLiteral("condition, e.g. A == $10 && scanline < 240"));
    Add_Button = new QPushButton(QStringLiteral("Add"), bp_box);
    Remove_Button = new QPushButton(QStringLiteral("Remove"), bp_box);
    Breakpoint_Error = new QLabel(bp_box);
    Breakpoint_Error->setWordWrap(true);
    Breakpoint_Error->setStyleSheet(QStringLiteral("color: #b00000"));
    auto* add_row = new QHBoxLayout;
    add_row->addWidget(New_Kind);
    add_row->addWidget(New_Address);
    add_row->addWidget(New_Condition, 1);
    add_row->addWidget(Add_Button);
    add_row->addWidget(Remove_Button);
    bp->addWidget(Breakpoint_Table);
    bp->addLayout(add_row);
    bp->addWidget(Breakpoint_Error);
    connect(Add_Button, &QPushButton::clicked, this, [this] {
        if (Add_Breakpoint(New_Kind->currentIndex(), New_Address->text(), New_Condition->text())) {
            New_Address->clear();
            New_Condition->clear();
        }
    });
    connect(New_Address, &QLineEdit::returnPressed, Add_Button, &QPushButton::click);
    connect(New_Condition, &QLineEdit::returnPressed, Add_Button, &QPushButton::click);
    connect(Remove_Button, &QPushButton::clicked, this, [this] {
        session::Debugger* d = Player.Debugger();
        const int row = Breakpoint_Table->currentRow();
        if (!d || row < 0) return;
        d->Breakpoints().Remove(Breakpoint_Table->item(row, 0)->data(Qt::UserRole).toInt());
        Save_Breakpoints();
        Refresh();
    });

    // Trace log.
    auto* trace_box = new QGroupBox(QStringLiteral("Trace log"), this);
    auto* trace = new QHBoxLayout(trace_box);
    Trace_Path = new QLineEdit(trace_box);
    Trace_Path->setPlaceholderText(QStringLiteral("file"));
    Trace_Condition = new QLineEdit(trace_box);
    Trace_Condition->setPlaceholderText(QStringLiteral("only when (optional)"));
    Trace_Button = new QPushButton(QStringLiteral("Start"), trace_box);
    Trace_Text = new QLabel(trace_box);
    trace->addWidget(Trace_Path, 2);
    trace->addWidget(Trace_Condition, 2);
    trace->addWidget(Trace_Button);
    trace->addWidget(Trace_Text, 1);
    connect(Trace_Button, &QPushButton::clicked, this, &Nes_Debugger_Window::Toggle_Trace);

    auto* right = new QVBoxLayout;
    right->addLayout(buttons);
    right->addLayout(breaks);
    right->addWidget(Stop_Text);
    right->addWidget(registers);
    right->addWidget(new QLabel(QStringLiteral("Call stack"), this));
    right->addWidget(Calls, 1);
    auto* left = new QVBoxLayout;
    left->addWidget(Disassembly, 1);
    auto* label_row = new QHBoxLayout;
    label_row->addWidget(Label_Edit, 1);
    label_row->addWidget(Label_Button);
    left->addLayout(label_row);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 3);
    top->addLayout(right, 2);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 3);
    all->addWidget(bp_box, 2);
    all->addWidget(trace_box);
    resize(860, 720);

    connect(&Player, &Nes_Player::Frame_Shown, this, [this] {
        if (isVisible()) Refresh();
    });
    connect(&Player, &Nes_Player::Debugger_Stopped, this, [this] {
        Top_Set = false;  // the stop's PC in view
        Refresh();
        raise();
    });
    connect(&Player, &Nes_Player::Debugger_Renewed, this, [this] {
        Load_Files();
        Apply_Break_Boxes();
        Top_Set = false;
        Refresh();
    });
}

void Nes_Debugger_Window::showEvent(QShowEvent* event) {
    if (event->spontaneous()) return QWidget::showEvent(event);  // a window un-minimised
    Player.Hold_Debugger(this, true);
    // A debugger this window has not yet given the files to (new, or made
    // for the memory window since) gets them; one it has keeps its edits.
    if (Player.Debugger() && !Player.Debugger()->Breakpoints().Names) Load_Files();
    Apply_Break_Boxes();
    Top_Set = false;
    Refresh();
    QWidget::showEvent(event);
}

// The boxes outlive a debugger: a new one (reopened, a new cartridge) gets them too.
void Nes_Debugger_Window::Apply_Break_Boxes() {
    session::Debugger* d = Player.Debugger();
    if (!d) return;
    d->Break_On_Nmi = Nmi_Box->isChecked();
    d->Break_On_Irq = Irq_Box->isChecked();
    d->Break_On_Brk = Brk_Box->isChecked();
    d->Break_On_Halt = Halt_Box->isChecked();
}

void Nes_Debugger_Window::hideEvent(QHideEvent* event) {
    if (event->spontaneous()) return QWidget::hideEvent(event);  // minimised, still open
    if (session::Debugger* d = Player.Debugger(); d && d->Tracing()) {
        std::string error;
        d->Stop_Trace(error);
    }
    Player.Hold_Debugger(this, false);
    QWidget::hideEvent(event);
}

bool Nes_Debugger_Window::Paused() const {
    const session::Debugger* d = const_cast<Nes_Player&>(Player).Debugger();
    return d && (d->Paused() || !Player.Running());
}

// Labels and breakpoints beside the cartridge; what was wrong with them in the breakpoint sentence.
void Nes_Debugger_Window::Load_Files() {
    session::Debugger* d = Player.Debugger();
    Labels.Clear();
    Names.clear();
    if (!d || !Player.Loaded()) return;
    const std::string& rom = Player.Session().Rom_Path();
    std::vector<std::string> files, notes;
    session::Load_Labels(rom, session::Layout_Of(Player.Session().Console().Cartridge()), Labels, files, notes);
    Rebuild_Names();
    // Conditions may name labels: the list asks the table as it is when it compiles one.
    d->Breakpoints().Names = [labels = Label_Store](std::string_view name) { return labels->Cpu_Address_Of(name); };
    session::Load_Breakpoints(rom, d->Breakpoints(), notes);
    QStringList said;
    for (const std::string& note : notes) said << QString::fromStdString(note);
    Breakpoint_Error->setText(said.join('\n'));
}

void Nes_Debugger_Window::Rebuild_Names() {
    Cpu_Names.clear();
    Names_Placed = false;
    for (const session::Label* label : Labels.Starting_In(session::Label_Memory::Cpu, 0, 0xFFFF))
        if (!label->Name.empty()) Cpu_Names.emplace(uint16_t(label->Address), label->Name);
    Place_Names();
}

// A PRG-ROM label is shown where its bank is mapped now, whatever CPU
// address its file gave: each 8 KiB window of PRG-ROM gets the labels of
// the bytes it shows.
void Nes_Debugger_Window::Place_Names() {
    std::optional<uint32_t> banks[5];
    if (Player.Loaded())
        for (int w = 0; w < 5; ++w) banks[w] = Player.Session().Console().Prg_Rom_Offset(uint16_t(0x6000 + w * 0x2000));
    if (Names_Placed && std::equal(banks, banks + 5, Placed_Banks)) return;  // the same banks as last time
    std::copy(banks, banks + 5, Placed_Banks);
    Names_Placed = true;
    Names = Cpu_Names;
    for (int w = 0; w < 5; ++w) {
        const uint32_t window = 0x6000 + uint32_t(w) * 0x2000;
        const std::optional<uint32_t> first = banks[w];
        if (!first) continue;
        for (const session::Label* label : Labels.Starting_In(session::Label_Memory::Prg_Rom, *first, *first + 0x1FFF))
            if (!label->Name.empty()) Names[uint16_t(window + (label->Address - *first))] = label->Name;
    }
}

// The label a line shows: its PRG-ROM byte's where the line is PRG-ROM, else its address's.
const session::Label* Nes_Debugger_Window::Line_Label(uint16_t address, std::optional<uint32_t> prg) const {
    if (prg)
        if (const session::Label* label = Labels.At({session::Label_Memory::Prg_Rom, *prg})) return label;
    return Labels.At({session::Label_Memory::Cpu, address});
}

// A line of PRG-ROM gets a label of its byte in PRG-ROM, so it names that
// bank's code only; RAM and registers keep CPU addresses. Text starting
// with "$" and an address labels that CPU address instead of the line (a
// variable in RAM: "$0300 lives ; the lives left").
void Nes_Debugger_Window::Set_Label() {
    QString typed = Label_Edit->text().trimmed();
    const QListWidgetItem* item = Disassembly->currentItem();
    uint16_t address = 0;
    QVariant prg;
    if (typed.startsWith('$')) {
        const qsizetype end = typed.indexOf(QRegularExpression(QStringLiteral("[\\s;]")));
        unsigned value = 0;
        if (!Player.Loaded() || !Parse_Hex(typed.left(end), value, 0xFFFF)) {
            Stop_Text->setText(QStringLiteral("\"%1\" is not a CPU address ($0000-$FFFF) to label.").arg(typed.left(end)));
            return;
        }
        address = uint16_t(value);
        typed = end < 0 ? QString() : typed.mid(end);
    } else if (!Player.Loaded() || !item || !item->data(Qt::UserRole).isValid()) {
        Stop_Text->setText(QStringLiteral("Choose an instruction in the disassembly to label, or start with its address ($0300 name)."));
        return;
    } else {
        address = uint16_t(item->data(Qt::UserRole).toUInt());
        prg = item->data(Prg_Role);
    }
    const session::Label_Place cpu_place{session::Label_Memory::Cpu, address};
    const session::Label_Place place =
        prg.isValid() ? session::Label_Place{session::Label_Memory::Prg_Rom, prg.toUInt()} : cpu_place;
    // "name", "name ; comment" or "; comment": a comment typed replaces the
    // label's (its first line is what the box showed: unchanged, the rest stays).
    const qsizetype semicolon = typed.indexOf(';');
    const std::string name = typed.left(semicolon).trimmed().toStdString();
    std::optional<std::string> comment;
    if (semicolon >= 0) comment = typed.mid(semicolon + 1).trimmed().toStdString();
    const session::Label* shown = Line_Label(address, prg.isValid() ? std::optional<uint32_t>(prg.toUInt()) : std::nullopt);
    if (comment && shown && *comment == First_Line(shown->Comment)) comment = shown->Comment;
    std::string error;
    if (name.empty() && (!comment || comment->empty())) {
        // The line's label goes, whichever of the two it is.
        if (!Labels.Remove(place) && !Labels.Remove(cpu_place)) return;
    } else {
        session::Label label;
        label.Memory = place.Memory;
        label.Address = place.Address;
        if (prg.isValid()) label.Cpu_Address = address;
        label.Name = name;
        if (comment) label.Comment = *comment;
        const session::Label* old = Labels.At(place);
        // A label of the CPU address on a banked line moves to the line's bank.
        const session::Label* old_cpu = place != cpu_place ? Labels.At(cpu_place) : nullptr;
        if (!comment) label.Comment = old ? old->Comment : old_cpu ? old_cpu->Comment : std::string();
        std::optional<session::Label> moved;
        if (old_cpu) {
            moved = *old_cpu;
            Labels.Remove(cpu_place);
        }
        if (!Labels.Set(label, error)) {
            if (moved) Labels.Set(*moved, error);
            Stop_Text->setText(QString::fromStdString(error));
            return;
        }
    }
    if (!session::Save_Labels(Player.Session().Rom_Path(), Labels, error)) {
        Stop_Text->setText(QString::fromStdString(error));
        return;
    }
    Rebuild_Names();
    Refresh();
}

void Nes_Debugger_Window::Save_Breakpoints() {
    session::Debugger* d = Player.Debugger();
    if (!d || !Player.Loaded()) return;
    std::string error;
    if (!session::Save_Breakpoints(Player.Session().Rom_Path(), d->Breakpoints(), error))
        Breakpoint_Error->setText(QString::fromStdString(error));
}

void Nes_Debugger_Window::Refresh() {
    session::Debugger* d = Player.Debugger();
    if (!d || !Player.Loaded()) {
        Disassembly->clear();
        Stop_Text->setText(Player.Loaded() ? QString() : QStringLiteral("No cartridge is in."));
        return;
    }
    Place_Names();
    Fill_Disassembly();
    Fill_Registers();
    Fill_Breakpoints();

    const session::Stop_Info& stop = d->Last_Stop();
    QString said = QString::fromLatin1(d->Paused()        ? Stop_Words(stop.Reason)
                                       : Player.Running() ? "Running"
                                                          : "Standing still (the game is paused)");
    if (d->Paused() && stop.Reason == session::Stop_Reason::Breakpoint)
        said += QStringLiteral(" %1 (%2 $%3 = $%4)")
                    .arg(stop.Breakpoint_Id)
                    .arg(QString::fromLatin1(session::Break_Kind_Word(stop.Kind)))
                    .arg(Hex(stop.Address, 4))
                    .arg(Hex(stop.Value, 2));
    const nes::Ppu& ppu = Player.Session().Console().Picture_Unit();
    said += QStringLiteral("  |  line %1, dot %2, frame %3").arg(ppu.Scanline()).arg(ppu.Dot()).arg(ppu.Frame_Count());
    Stop_Text->setText(said);

    Calls->clear();
    const auto& calls = d->Call_Stack();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        static const char* const entry[] = {"JSR", "NMI", "IRQ", "BRK"};
        const auto name = Names.find(it->Target);
        Calls->addItem(QStringLiteral("%1 %2  from $%3, back to $%4")
                           .arg(QString::fromLatin1(entry[int(it->Kind)]))
                           .arg(name != Names.end() ? QString::fromStdString(name->second)
                                                    : QStringLiteral("$") + Hex(it->Target, 4))
                           .arg(Hex(it->From, 4))
                           .arg(Hex(it->Return, 4)));
    }
    const bool paused = Paused();
    for (QLineEdit* edit : Register_Edit) edit->setReadOnly(!paused);
    for (QCheckBox* box : Flag_Box) box->setEnabled(paused);
    if (d->Tracing()) Trace_Text->setText(QStringLiteral("%1 lines").arg(d->Trace_Lines()));
    // A trace ends with its debugger (closed, a new cartridge): the button follows.
    Trace_Button->setText(d->Tracing() ? QStringLiteral("Stop") : QStringLiteral("Start"));
}

void Nes_Debugger_Window::Fill_Disassembly() {
    session::Debugger& d = *Player.Debugger();
    const nes::Console& console = Player.Session().Console();
    const uint16_t pc = d.Registers().Pc;
    // The lines shown stay put while the PC moves inside them, so a step
    // moves the mark, not the page; a PC outside them starts a page a little
    // before it, where a walk of whole instructions lands on the PC.
    auto walk = [&](uint16_t from, int count, uint16_t target) {
        uint16_t at = from;
        for (int i = 0; i < count; ++i) {
            if (at == target) return true;
            int length = 1;
            nes::Disassemble(console, at, length);
            at = uint16_t(at + std::max(length, 1));
        }
        return at == target;
    };
    if (!Top_Set || !walk(Top, Shown_Lines - 4, pc)) {
        Top = pc;
        for (int back = Lead_In_Bytes; back > 0; --back)
            if (pc >= back && walk(uint16_t(pc - back), back, pc)) {
                Top = uint16_t(pc - back);
                break;
            }
        Top_Set = true;
    }
    const int keep = Disassembly->currentRow();
    const QVariant keep_address = Disassembly->currentItem() ? Disassembly->currentItem()->data(Qt::UserRole) : QVariant();
    Disassembly->clear();
    uint16_t at = Top;
    QListWidgetItem* current = nullptr;
    for (int i = 0; i < Shown_Lines; ++i) {
        const auto name = Names.find(at);
        if (name != Names.end()) {
            auto* label = new QListWidgetItem(QString::fromStdString(name->second) + ':', Disassembly);
            label->setForeground(QColor(0, 90, 160));
        }
        int length = 1;
        const std::string text = nes::Disassemble(console, at, length);
        length = std::max(length, 1);
        QString bytes;
        for (int b = 0; b < 3; ++b)
            bytes += b < length ? Hex(console.Peek_Memory(nes::Memory_Space::Cpu, uint16_t(at + b)), 2) + ' '
                                : QStringLiteral("   ");
        const std::optional<uint32_t> prg = console.Prg_Rom_Offset(at);
        const bool mark = d.Breakpoints().Stops_At(session::Break_Kind::Cpu_Execute, at, prg);
        const QString line = QStringLiteral("%1%2 %3 %4  %5")
                                 .arg(mark ? QChar('*') : QChar(' '))
                                 .arg(at == pc ? QChar('>') : QChar(' '))
                                 .arg(Hex(at, 4))
                                 .arg(bytes)
                                 .arg(QString::fromStdString(Nes_Labelled_Instruction(text, Names)));
        const session::Label* label = Line_Label(at, prg);
        auto* item = new QListWidgetItem(
            label && !label->Comment.empty() ? line + QStringLiteral("  ; ") + QString::fromStdString(First_Line(label->Comment))
                                             : line,
            Disassembly);
        item->setData(Qt::UserRole, unsigned(at));
        if (prg) item->setData(Prg_Role, unsigned(*prg));
        if (mark) item->setForeground(QColor(180, 0, 0));
        if (at == pc) {
            item->setBackground(QColor(255, 240, 150));
            current = item;
        }
        if (keep_address.isValid() && keep_address.toUInt() == at) Disassembly->setCurrentItem(item);
        at = uint16_t(at + length);
    }
    if (!Disassembly->currentItem() && keep >= 0 && keep < Disassembly->count()) Disassembly->setCurrentRow(keep);
    if (current) Disassembly->scrollToItem(current);
}

void Nes_Debugger_Window::Fill_Registers() {
    const nes::Cpu_Registers r = Player.Debugger()->Registers();
    const unsigned values[6] = {r.A, r.X, r.Y, r.S, r.P, r.Pc};
    for (int i = 0; i < 6; ++i)
        if (!Register_Edit[i]->hasFocus() || !Paused()) Register_Edit[i]->setText(Hex(values[i], i == 5 ? 4 : 2));
    const int bits[6] = {7, 6, 3, 2, 1, 0};
    for (int i = 0; i < 6; ++i) Flag_Box[i]->setChecked((r.P >> bits[i]) & 1);
}

void Nes_Debugger_Window::Registers_Edited() {
    session::Debugger* d = Player.Debugger();
    if (!d || !Paused() || Filling) return;
    nes::Cpu_Registers r = d->Registers();
    unsigned values[6];
    for (int i = 0; i < 6; ++i) {
        if (!Parse_Hex(Register_Edit[i]->text(), values[i], i == 5 ? 0xFFFF : 0xFF)) {
            Stop_Text->setText(QStringLiteral("%1 takes a hexadecimal number up to %2.")
                                   .arg(Register_Edit[i]->objectName())
                                   .arg(i == 5 ? QStringLiteral("FFFF") : QStringLiteral("FF")));
            Fill_Registers();
            return;
        }
    }
    r.A = uint8_t(values[0]), r.X = uint8_t(values[1]), r.Y = uint8_t(values[2]), r.S = uint8_t(values[3]);
    r.Pc = uint16_t(values[5]);
    uint8_t p = uint8_t(values[4]);
    // A flag box clicked wins over the P field, which has not been retyped.
    const int bits[6] = {7, 6, 3, 2, 1, 0};
    if (sender() && qobject_cast<QCheckBox*>(sender())) {
        p = r.P;
        for (int i = 0; i < 6; ++i) p = uint8_t((p & ~(1 << bits[i])) | (Flag_Box[i]->isChecked() << bits[i]));
    }
    r.P = p;
    const nes::Cpu_Registers old = d->Registers();
    if (old.A == r.A && old.X == r.X && old.Y == r.Y && old.S == r.S && old.P == r.P && old.Pc == r.Pc) return;
    d->Set_Registers(r);
    if (r.Pc != old.Pc) Top_Set = false;
    Refresh();
}

void Nes_Debugger_Window::Fill_Breakpoints() {
    const session::Breakpoint_List& list = Player.Debugger()->Breakpoints();
    Filling = true;
    const int row = Breakpoint_Table->currentRow();
    const bool resized = Breakpoint_Table->rowCount() != int(list.All().size());
    if (resized) Breakpoint_Table->setRowCount(int(list.All().size()));
    int r = 0;
    for (const session::Breakpoint& b : list.All()) {
        auto put = [&](int column, const QString& text, bool editable) {
            QTableWidgetItem* item = Breakpoint_Table->item(r, column);
            if (!item) {
                item = new QTableWidgetItem;
                Breakpoint_Table->setItem(r, column, item);
            }
            // Each change tells the view, which would put the item's text back
            // into a cell being typed in: only what differs is set.
            if (item->text() != text) item->setText(text);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (editable) flags |= Qt::ItemIsEditable;
            if (column == 0) flags |= Qt::ItemIsUserCheckable;
            if (item->flags() != flags) item->setFlags(flags);
            return item;
        };
        QTableWidgetItem* on = put(0, QString(), false);
        const Qt::CheckState state = b.Enabled ? Qt::Checked : Qt::Unchecked;
        if (on->checkState() != state || !on->data(Qt::CheckStateRole).isValid()) on->setCheckState(state);
        if (on->data(Qt::UserRole).toInt() != b.Id) on->setData(Qt::UserRole, b.Id);
        QString kind = QString::fromLatin1(Kind_Captions[int(b.Kind)]);
        if (b.Prg_Offset) kind += QStringLiteral(" in PRG $%1").arg(Hex(*b.Prg_Offset, 5));
        put(1, kind, false);
        const int digits = 4;
        put(2, b.First == b.Last ? Hex(b.First, digits) : Hex(b.First, digits) + '-' + Hex(b.Last, digits), true);
        put(3, QString::fromStdString(b.When.Text()), true);
        put(4, QString::number(b.Hits), false);
        ++r;
    }
    if (resized && row >= 0 && row < Breakpoint_Table->rowCount()) Breakpoint_Table->selectRow(row);
    Filling = false;
}

static bool Parse_Range(const QString& text, session::Break_Kind kind, uint16_t& first, uint16_t& last, QString& why) {
    const unsigned end = session::Break_Space_End(kind);
    const QStringList parts = text.split('-');
    unsigned a = 0, b = 0;
    if (parts.size() > 2 || !Parse_Hex(parts[0], a, 0xFFFF) || (parts.size() == 2 && !Parse_Hex(parts[1], b, 0xFFFF))) {
        why = QStringLiteral("\"%1\" is not an address: write one in hexadecimal (C000) or a range (0300-03FF).")
                  .arg(text.trimmed());
        return false;
    }
    if (parts.size() == 1) b = a;
    if (a > end || b > end) {
        why = QStringLiteral("That space ends at $%1.").arg(Hex(end, 4));
        return false;
    }
    first = uint16_t(a), last = uint16_t(b);
    return true;
}

bool Nes_Debugger_Window::Add_Breakpoint(int kind_index, const QString& address, const QString& condition) {
    session::Debugger* d = Player.Debugger();
    if (!d) return false;
    const auto kind = session::Break_Kind(std::clamp(kind_index, 0, session::Break_Kind_Count - 1));
    uint16_t first = 0, last = 0;
    QString why;
    if (!Parse_Range(address, kind, first, last, why)) {
        Breakpoint_Error->setText(why);
        return false;
    }
    std::string error;
    return Breakpoint_Added(d->Breakpoints().Add(kind, first, last, condition.toStdString(), error), error);
}

void Nes_Debugger_Window::Breakpoint_Edited(int row, int column) {
    session::Debugger* d = Player.Debugger();
    if (Filling || !d || row < 0) return;
    QTableWidgetItem* first = Breakpoint_Table->item(row, 0);
    QTableWidgetItem* item = Breakpoint_Table->item(row, column);
    if (!first || !item) return;
    const int id = first->data(Qt::UserRole).toInt();
    const session::Breakpoint* b = d->Breakpoints().Find(id);
    if (!b) return;
    std::string error;
    bool ok = true;
    if (column == 0) {
        d->Breakpoints().Set_Enabled(id, item->checkState() == Qt::Checked);
    } else if (column == 2) {
        uint16_t from = 0, to = 0;
        QString why;
        ok = Parse_Range(item->text(), b->Kind, from, to, why) && d->Breakpoints().Set_Range(id, from, to, error);
        if (!why.isEmpty()) error = why.toStdString();
    } else if (column == 3) {
        ok = d->Breakpoints().Set_Condition(id, item->text().toStdString(), error);
    } else {
        return;
    }
    Breakpoint_Error->setText(ok ? QString() : QString::fromStdString(error));
    if (ok) Save_Breakpoints();
    // A refused edit shows the breakpoint as it still is; its sentence stays below.
    QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
}

// A line's breakpoint belongs to its bank; one typed at the line's
// address (any bank) is taken off by the line too.
void Nes_Debugger_Window::Toggle_Breakpoint_At_Cursor() {
    session::Debugger* d = Player.Debugger();
    const QListWidgetItem* item = Disassembly->currentItem();
    if (!d || !item || !item->data(Qt::UserRole).isValid()) return;
    const uint16_t address = uint16_t(item->data(Qt::UserRole).toUInt());
    const QVariant prg_data = item->data(Prg_Role);
    const std::optional<uint32_t> prg = prg_data.isValid() ? std::optional<uint32_t>(prg_data.toUInt()) : std::nullopt;
    session::Breakpoint_List& list = d->Breakpoints();
    int id = list.Exactly_At(session::Break_Kind::Cpu_Execute, address, prg);
    if (!id && prg) id = list.Exactly_At(session::Break_Kind::Cpu_Execute, address, std::nullopt);
    if (id) {
        list.Remove(id);
        Save_Breakpoints();
        Refresh();
        return;
    }
    Add_Line_Breakpoint(address, prg);
}

bool Nes_Debugger_Window::Add_Line_Breakpoint(uint16_t address, std::optional<uint32_t> prg_offset) {
    session::Debugger* d = Player.Debugger();
    if (!d) return false;
    std::string error;
    return Breakpoint_Added(
        d->Breakpoints().Add(session::Break_Kind::Cpu_Execute, address, address, {}, error, true, prg_offset), error);
}

// A breakpoint the list took (id not 0) is saved and shown; else why not.
bool Nes_Debugger_Window::Breakpoint_Added(int id, const std::string& error) {
    if (id == 0) {
        Breakpoint_Error->setText(QString::fromStdString(error));
        return false;
    }
    Breakpoint_Error->clear();
    Save_Breakpoints();
    Refresh();
    return true;
}

// A step while paused: the pads and devices the player holds now, not
// those of the frame the debugger stopped in.
void Nes_Debugger_Window::Hold_Players_Input() {
    if (session::Debugger* d = Player.Debugger()) d->Set_Input(Player.Gather_Input());
}

void Nes_Debugger_Window::Toggle_Trace() {
    session::Debugger* d = Player.Debugger();
    if (!d || !Player.Loaded()) return;
    std::string error;
    if (d->Tracing()) {
        const uint64_t lines = d->Trace_Lines();
        const bool ok = d->Stop_Trace(error);
        Trace_Text->setText(ok ? QStringLiteral("%1 lines written").arg(lines) : QString::fromStdString(error));
        Trace_Button->setText(QStringLiteral("Start"));
        return;
    }
    if (Trace_Path->text().trimmed().isEmpty())
        Trace_Path->setText(QString::fromStdString(session::Rom_Stem_Beside(Player.Session().Rom_Path()) + ".trace.txt"));
    // No condition traces every instruction.
    if (!d->Start_Trace(Trace_Path->text().trimmed().toStdString(), Trace_Condition->text().toStdString(), error)) {
        Trace_Text->setText(QString::fromStdString(error));
        return;
    }
    Trace_Button->setText(QStringLiteral("Stop"));
    Trace_Text->setText(QStringLiteral("Tracing"));
}

void Nes_Debugger_Window::Step(void (*command)(Nes_Debugger_Window&)) {
    if (!Player.Debugger() || !Player.Loaded() || Player.Session().Console().Halted()) return;
    Hold_Players_Input();
    command(*this);
    Player.After_Debugger_Step();
    Refresh();
}
