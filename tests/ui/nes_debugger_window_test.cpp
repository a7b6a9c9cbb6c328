// The hardware model's debugging windows on the debugger test program of
// tests/nes/roms (debug_target.s): the debugger window's steps moving the PC
// line and the call stack, a breakpoint added in the panel stopping the run
// and kept beside the cartridge, register edits, labels from a .nl file, the
// trace log; the memory window's edits, freezes, changed bytes and search;
// the event viewer's grid; and which debugger Emulation > Debugger opens.
#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>
#include <memory>

#include "session/debugger.h"
#include "tests/ui/qt_test_main.h"
#include "tests/ui/ui_test_support.h"
#include "ui/debugger_window.h"
#include "ui/main_window.h"
#include "ui/nes_debugger_window.h"
#include "ui/nes_event_viewer.h"
#include "ui/nes_memory_window.h"
#include "ui/nes_player.h"

namespace {

const QString Target_Rom = QStringLiteral(VELNOR_NES_TEST_ROM_DIR "/debug_target.nes");

// The program's table at $FFE0, in its order.
enum Place { Main, Outer, Inner, After_Inner, After_Outer, Nmi, Irq, Kil };

QString Hex4(unsigned v) { return QStringLiteral("%1").arg(v, 4, 16, QChar('0')).toUpper(); }

}  // namespace

class Nes_Debugger_Window_Test : public QObject {
    Q_OBJECT
    QTemporaryDir Settings;
    QTemporaryDir Roms;
    std::unique_ptr<Emu> Window;
    QString Rom;

    session::Debugger* Core() { return Window->Nes->Debugger(); }
    nes::Console& Console() { return Window->Nes->Session().Console(); }
    uint16_t At(Place place) {
        const uint16_t table = 0xFFE0 + 2 * int(place);
        return uint16_t(Console().Peek_Memory(nes::Memory_Space::Cpu, table) |
                        Console().Peek_Memory(nes::Memory_Space::Cpu, table + 1) << 8);
    }
    uint16_t Pc() { return Console().Registers().Pc; }

    // A copy of the program in a folder of its own, so its files beside it are the test's.
    void Open_Target(const QByteArray& ram_labels = {}) {
        QVERIFY(Open_Main_Window(Window, Settings, "[Machine]\r\nModel=nes\r\n"));
        Window->Menu_Emu_Limit_Speed->setChecked(false);
        Rom = Roms.filePath(QStringLiteral("debug_target.nes"));
        QFile::remove(Rom);
        QFile::remove(Roms.filePath(QStringLiteral("debug_target.breakpoints.txt")));
        QFile::remove(Roms.filePath(QStringLiteral("debug_target.nes.ram.nl")));
        QFile::remove(Roms.filePath(QStringLiteral("debug_target.labels.txt")));
        QVERIFY2(QFile::copy(Target_Rom, Rom), qPrintable(Target_Rom));
        if (!ram_labels.isEmpty()) {
            QFile nl(Roms.filePath(QStringLiteral("debug_target.nes.ram.nl")));
            QVERIFY(nl.open(QIODevice::WriteOnly));
            nl.write(ram_labels);
        }
        std::string error;
        QVERIFY2(Window->Nes->Open(Rom.toStdString(), error), error.c_str());
    }

    // tests/nes/roms/debug_banks.s: the same routine at $8000 in banks 0-2,
    // called in turn; $10 the last bank's number, $11 the passes.
    void Open_Banked() {
        QVERIFY(Open_Main_Window(Window, Settings, "[Machine]\r\nModel=nes\r\n"));
        Window->Menu_Emu_Limit_Speed->setChecked(false);
        Rom = Roms.filePath(QStringLiteral("debug_banks.nes"));
        for (const char* beside : {".nes", ".breakpoints.txt", ".labels.txt"})
            QFile::remove(Roms.filePath(QStringLiteral("debug_banks") + QString::fromLatin1(beside)));
        const QString source = QStringLiteral(VELNOR_NES_TEST_ROM_DIR "/debug_banks.nes");
        QVERIFY2(QFile::copy(source, Rom), qPrintable(source));
        std::string error;
        QVERIFY2(Window->Nes->Open(Rom.toStdString(), error), error.c_str());
    }
    static int Row_Of(Nes_Debugger_Window* w, uint16_t address) {
        for (int i = 0; i < w->Disassembly->count(); ++i)
            if (w->Disassembly->item(i)->data(Qt::UserRole).isValid() &&
                w->Disassembly->item(i)->data(Qt::UserRole).toUInt() == address)
                return i;
        return -1;
    }
    QString Beside(const char* ending) {
        QFile file(Roms.filePath(QStringLiteral("debug_banks") + QString::fromLatin1(ending)));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    Nes_Debugger_Window* Open_Debugger() {
        Window->Menu_Emu_Debugg->trigger();
        QCoreApplication::processEvents();
        return Window->findChild<Nes_Debugger_Window*>();
    }

    // The address of the disassembly's row marked as the current instruction, and that row.
    static int Marked_Row(Nes_Debugger_Window* w, unsigned& address) {
        for (int i = 0; i < w->Disassembly->count(); ++i) {
            const QListWidgetItem* item = w->Disassembly->item(i);
            if (item->text().size() > 1 && item->text()[1] == QChar('>')) {
                address = item->data(Qt::UserRole).toUInt();
                return i;
            }
        }
        return -1;
    }

    void Set_Register(Nes_Debugger_Window* w, int which, const QString& text) {
        w->Register_Edit[which]->setText(text);
        emit w->Register_Edit[which]->editingFinished();
    }

private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo::exists(Target_Rom), qPrintable(Target_Rom));
        qputenv("SDL_AUDIODRIVER", "velnor-test-none");
    }
    void cleanup() {
        if (Window) Window->Nes->Pause();
        Window.reset();
    }

    void Labelled_Instructions_Name_Their_Operands_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("absolute") << "JSR $8123" << "JSR Inner";
        QTest::newRow("register") << "STA $2006" << "STA PPUADDR";
        QTest::newRow("zero page indexed") << "LDA $21,X" << "LDA ptr,X";
        QTest::newRow("immediate stays") << "LDA #$21" << "LDA #$21";
        QTest::newRow("no label there") << "JMP $9000" << "JMP $9000";
        QTest::newRow("no operand") << "RTS" << "RTS";
    }
    void Labelled_Instructions_Name_Their_Operands() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const std::map<uint16_t, std::string> names = {{0x8123, "Inner"}, {0x2006, "PPUADDR"}, {0x0021, "ptr"}};
        QCOMPARE(QString::fromStdString(Nes_Labelled_Instruction(text.toStdString(), names)), shown);
    }

    // Emulation > Debugger: the classic debugger for the classic machine, the
    // new window for the hardware model; the debugger exists only while a
    // debugging window is shown.
    void Each_Machine_Opens_Its_Own_Debugger() {
        QVERIFY(Open_Main_Window(Window, Settings));
        Window->Menu_Emu_Debugg->trigger();
        QCoreApplication::processEvents();
        QVERIFY(Window->findChild<Debugger*>());
        QVERIFY(Window->findChild<Debugger*>()->isVisible());
        QVERIFY(!Window->findChild<Nes_Debugger_Window*>());
        Window->Menu_Emu_Debugg->trigger();  // leaves the classic mode again
        QCoreApplication::processEvents();

        Open_Target();
        QVERIFY(!Core());
        QVERIFY(!Console().Watched());
        Nes_Debugger_Window* w = Open_Debugger();
        QVERIFY(w && w->isVisible());
        QVERIFY(!Window->findChild<Debugger*>());  // the classic one was never made in this window
        QVERIFY(Core());
        QVERIFY(Console().Watched());
        // The memory window holds it too: it goes only with the last one.
        Window->Menu_Nes_Memory->trigger();
        QCoreApplication::processEvents();
        w->close();
        QVERIFY(Core());
        Window->findChild<Nes_Memory_Window*>()->close();
        QVERIFY(!Core());
        QVERIFY(!Console().Watched());
        // Back to the classic machine: the hardware model's windows close.
        Open_Debugger();
        Window->Select_Machine(Machine_Kind::Classic);
        QVERIFY(!w->isVisible());
        QVERIFY(!Core());
    }

    // Opened on a console standing still, it is paused there; the steps move
    // the marked line, JSR and RTS move the call stack.
    void Steps_Move_The_Pc_Line() {
        Open_Target(QByteArray("$0300#Counter#main loop passes\n"));
        Nes_Debugger_Window* w = Open_Debugger();
        QVERIFY(w);
        QVERIFY(Core()->Paused());
        unsigned marked = 0;
        QVERIFY(Marked_Row(w, marked) >= 0);
        QCOMPARE(marked, unsigned(Pc()));

        Set_Register(w, 5, Hex4(At(Main)));  // PC to the main loop
        QCOMPARE(Pc(), At(Main));
        const int main_row = Marked_Row(w, marked);
        QCOMPARE(marked, unsigned(At(Main)));
        QVERIFY2(w->Disassembly->item(main_row)->text().contains(QStringLiteral("INC Counter")),
                 qPrintable(w->Disassembly->item(main_row)->text()));

        w->Into_Button->click();  // INC Counter
        QCOMPARE(Pc(), uint16_t(At(Main) + 3));
        const int jsr_row = Marked_Row(w, marked);
        QCOMPARE(marked, unsigned(Pc()));
        QVERIFY(jsr_row > main_row);  // the mark moved down the page
        QVERIFY(w->Calls->count() == 0);

        w->Into_Button->click();  // JSR Outer
        QCOMPARE(Pc(), At(Outer));
        QCOMPARE(w->Calls->count(), 1);
        QVERIFY2(w->Calls->item(0)->text().startsWith(QStringLiteral("JSR $") + Hex4(At(Outer))),
                 qPrintable(w->Calls->item(0)->text()));
        w->Into_Button->click();  // LDX #3
        w->Over_Button->click();  // JSR Inner, run whole
        QCOMPARE(Pc(), At(After_Inner));
        QCOMPARE(w->Calls->count(), 1);
        QCOMPARE(int(Console().Registers().X), 3);
        w->Out_Button->click();   // to the RTS's return
        QCOMPARE(Pc(), At(After_Outer));
        QCOMPARE(w->Calls->count(), 0);
        Marked_Row(w, marked);
        QCOMPARE(marked, unsigned(At(After_Outer)));

        // A label typed in for the chosen line shows above it and goes to the cartridge's file.
        auto choose = [&](uint16_t address) {
            for (int i = 0; i < w->Disassembly->count(); ++i)
                if (w->Disassembly->item(i)->data(Qt::UserRole).isValid() &&
                    w->Disassembly->item(i)->data(Qt::UserRole).toUInt() == address) {
                    w->Disassembly->setCurrentRow(i);
                    return i;
                }
            return -1;
        };
        QVERIFY(choose(At(After_Outer)) > 0);
        w->Label_Edit->setText(QStringLiteral("1st"));
        w->Label_Button->click();
        QVERIFY(!QFileInfo::exists(Roms.filePath(QStringLiteral("debug_target.labels.txt"))));
        w->Label_Edit->setText(QStringLiteral("after_outer"));
        w->Label_Button->click();
        const int labelled = choose(At(After_Outer));
        QCOMPARE(w->Disassembly->item(labelled - 1)->text(), QStringLiteral("after_outer:"));
        QFile labels(Roms.filePath(QStringLiteral("debug_target.labels.txt")));
        QVERIFY(labels.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(labels.readAll()).contains(QStringLiteral("after_outer")));

        // Run to Cursor: the row of Main chosen in the list.
        bool chosen = false;
        for (int i = 0; i < w->Disassembly->count(); ++i)
            if (w->Disassembly->item(i)->data(Qt::UserRole).isValid() &&
                w->Disassembly->item(i)->data(Qt::UserRole).toUInt() == At(Main)) {
                w->Disassembly->setCurrentRow(i);
                chosen = true;
            }
        QVERIFY(chosen);
        w->Cursor_Button->click();
        QCOMPARE(Pc(), At(Main));

        // A scanline and a frame move the beam.
        const int line = Console().Picture_Unit().Scanline();
        w->Scanline_Button->click();
        QVERIFY(Console().Picture_Unit().Scanline() != line);
        const uint64_t frame = Console().Picture_Unit().Frame_Count();
        w->Frame_Button->click();
        QVERIFY(Console().Picture_Unit().Frame_Count() > frame || Console().Picture_Unit().Scanline() >= 241);
        QVERIFY(w->Stop_Text->text().startsWith(QStringLiteral("Stepped")));
    }

    // A line of banked code belongs to its bank: a breakpoint toggled on it
    // and Run to Cursor stop only with that bank mapped.
    void Banked_Lines_Stop_Only_In_Their_Bank() {
        Open_Banked();
        Nes_Debugger_Window* w = Open_Debugger();
        QVERIFY(w);
        QVERIFY(Core()->Paused());
        const nes::Console& c = Console();
        Core()->Run_To(0x8000);  // the first call: bank 0's routine
        w->Refresh();
        QCOMPARE(c.Prg_Rom_Offset(0x8000), std::optional<uint32_t>(0));
        int row = Row_Of(w, 0x8000);
        QVERIFY(row >= 0);
        QCOMPARE(w->Disassembly->item(row)->data(Nes_Debugger_Window::Prg_Role).toUInt(), 0u);

        // Toggled on the line: bound to bank 0, said so in the table and the file.
        w->Disassembly->setCurrentRow(row);
        emit w->Disassembly->itemDoubleClicked(w->Disassembly->item(row));
        QCOMPARE(Core()->Breakpoints().All().size(), size_t{1});
        QCOMPARE(Core()->Breakpoints().All()[0].Prg_Offset, std::optional<uint32_t>(0));
        QVERIFY2(w->Breakpoint_Table->item(0, 1)->text().contains(QStringLiteral("PRG $00000")),
                 qPrintable(w->Breakpoint_Table->item(0, 1)->text()));
        QVERIFY2(Beside(".breakpoints.txt").contains(QStringLiteral("exec $8000 prg $00000 on")),
                 qPrintable(Beside(".breakpoints.txt")));
        for (int stop = 0; stop < 3; ++stop) {
            const uint8_t passes = c.Peek(0x11);
            Core()->Continue();
            QVERIFY(Core()->Run(4));
            QCOMPARE(c.Prg_Rom_Offset(0x8000), std::optional<uint32_t>(0));
            QCOMPARE(c.Peek(0x11), uint8_t(passes + 1));  // once a pass, not in banks 1 and 2
        }
        w->Refresh();
        row = Row_Of(w, 0x8000);
        QCOMPARE(w->Disassembly->item(row)->text()[0], QChar('*'));
        // Toggled again: gone.
        w->Disassembly->setCurrentRow(row);
        emit w->Disassembly->itemDoubleClicked(w->Disassembly->item(row));
        QVERIFY(Core()->Breakpoints().Empty());

        // Run to Cursor on bank 0's line: past banks 1 and 2, to bank 0 again.
        w->Disassembly->setCurrentRow(Row_Of(w, 0x8000));
        w->Cursor_Button->click();
        QCOMPARE(Pc(), uint16_t(0x8000));
        QCOMPARE(c.Prg_Rom_Offset(0x8000), std::optional<uint32_t>(0));
        QCOMPARE(int(c.Peek(0x10)), 2);  // bank 2's routine ran last
    }

    // A label set on a line of banked code is the bank's: shown only where
    // that bank is mapped, kept as a PRG-ROM offset. A line of RAM keeps its
    // CPU address.
    void Banked_Lines_Get_Labels_Of_Their_Bank() {
        Open_Banked();
        Nes_Debugger_Window* w = Open_Debugger();
        QVERIFY(w);
        Core()->Run_To(0x8000);  // bank 0's routine
        w->Refresh();
        int row = 0;

        // A label on bank 0's STA: the bank's, not the address's.
        w->Disassembly->setCurrentRow(Row_Of(w, 0x8002));
        w->Label_Edit->setText(QStringLiteral("store_bank0"));
        w->Label_Button->click();
        QVERIFY2(Beside(".labels.txt").contains(QStringLiteral("prg $0002 @$8002 store_bank0")),
                 qPrintable(Beside(".labels.txt")));
        row = Row_Of(w, 0x8002);
        QCOMPARE(w->Disassembly->item(row - 1)->text(), QStringLiteral("store_bank0:"));
        Core()->Run_To_In_Bank(0x8000, 0x4000);  // bank 1 in: the same address, no label
        w->Refresh();
        row = Row_Of(w, 0x8002);
        QVERIFY(row > 0);
        QVERIFY2(!w->Disassembly->item(row - 1)->text().endsWith(':'), qPrintable(w->Disassembly->item(row - 1)->text()));
        Core()->Run_To_In_Bank(0x8000, 0);
        w->Refresh();
        row = Row_Of(w, 0x8002);
        QCOMPARE(w->Disassembly->item(row - 1)->text(), QStringLiteral("store_bank0:"));

        // A line of RAM: a CPU label.
        Set_Register(w, 5, QStringLiteral("0010"));
        w->Disassembly->setCurrentRow(Row_Of(w, 0x0010));
        w->Label_Edit->setText(QStringLiteral("ram_line"));
        w->Label_Button->click();
        QVERIFY2(Beside(".labels.txt").contains(QStringLiteral("cpu $0010 ram_line")), qPrintable(Beside(".labels.txt")));

        // "name ; comment": the comment's first line shows on the line and in the box when chosen again.
        row = Row_Of(w, 0x0010);
        w->Disassembly->setCurrentRow(row);
        w->Label_Edit->setText(QStringLiteral("ram_line ; code run from RAM"));
        w->Label_Button->click();
        QVERIFY2(Beside(".labels.txt").contains(QStringLiteral("cpu $0010 ram_line ; code run from RAM")),
                 qPrintable(Beside(".labels.txt")));
        row = Row_Of(w, 0x0010);
        QVERIFY2(w->Disassembly->item(row)->text().endsWith(QStringLiteral("; code run from RAM")),
                 qPrintable(w->Disassembly->item(row)->text()));
        w->Disassembly->setCurrentRow(row + 1);
        w->Disassembly->setCurrentRow(row);
        QCOMPARE(w->Label_Edit->text(), QStringLiteral("ram_line ; code run from RAM"));
        // A name alone keeps the comment; "; " alone clears it.
        w->Label_Edit->setText(QStringLiteral("ram_code"));
        w->Label_Button->click();
        QVERIFY(Beside(".labels.txt").contains(QStringLiteral("cpu $0010 ram_code ; code run from RAM")));
        w->Disassembly->setCurrentRow(Row_Of(w, 0x0010));
        w->Label_Edit->setText(QStringLiteral("ram_code ;"));
        w->Label_Button->click();
        QVERIFY(!Beside(".labels.txt").contains(QStringLiteral("code run from RAM")));

        // An address typed first labels that address, whatever line is chosen: a variable in RAM.
        w->Label_Edit->setText(QStringLiteral("$0011 passes ; counted each pass"));
        w->Label_Button->click();
        QVERIFY2(Beside(".labels.txt").contains(QStringLiteral("cpu $0011 passes ; counted each pass")),
                 qPrintable(Beside(".labels.txt")));
        w->Label_Edit->setText(QStringLiteral("$12345 far"));
        w->Label_Button->click();
        QVERIFY2(w->Stop_Text->text().contains(QStringLiteral("not a CPU address")), qPrintable(w->Stop_Text->text()));
        QVERIFY(!Beside(".labels.txt").contains(QStringLiteral("far")));
    }

    // A breakpoint typed into the panel stops the run where it says, counts
    // its hit, marks its line, goes to the cartridge's file and comes back
    // from it. While stopped the console stands still and nothing keeps the
    // event loop awake. A bad condition says why and adds nothing.
    void Breakpoint_From_The_Panel_Stops_The_Run() {
        Open_Target();
        Nes_Debugger_Window* w = Open_Debugger();
        QVERIFY(w);
        w->New_Kind->setCurrentIndex(int(session::Break_Kind::Cpu_Execute));
        w->New_Address->setText(QStringLiteral("$") + Hex4(At(Inner)));
        w->New_Condition->setText(QStringLiteral("A =="));
        w->Add_Button->click();
        QVERIFY(!w->Breakpoint_Error->text().isEmpty());
        QCOMPARE(w->Breakpoint_Table->rowCount(), 0);
        w->New_Condition->setText(QStringLiteral("X == 3"));
        w->Add_Button->click();
        QVERIFY2(w->Breakpoint_Error->text().isEmpty(), qPrintable(w->Breakpoint_Error->text()));
        QCOMPARE(w->Breakpoint_Table->rowCount(), 1);
        QCOMPARE(w->Breakpoint_Table->item(0, 2)->text(), Hex4(At(Inner)));
        QCOMPARE(w->Breakpoint_Table->item(0, 3)->text(), QStringLiteral("X == 3"));

        w->Continue_Button->click();
        QVERIFY(Window->Nes->Running());
        QVERIFY(Wait_Until([this] { return Core()->Paused(); }));
        QCOMPARE(int(Core()->Last_Stop().Reason), int(session::Stop_Reason::Breakpoint));
        QCOMPARE(Pc(), At(Inner));
        QCOMPARE(w->Breakpoint_Table->item(0, 4)->text(), QStringLiteral("1"));
        unsigned marked = 0;
        const int row = Marked_Row(w, marked);
        QCOMPARE(marked, unsigned(At(Inner)));
        QCOMPARE(w->Disassembly->item(row)->text()[0], QChar('*'));
        QVERIFY(w->Stop_Text->text().startsWith(QStringLiteral("Breakpoint")));

        const uint64_t cycles = Console().Cpu_Cycles();
        int sleeps = 0;
        auto* dispatcher = QAbstractEventDispatcher::instance();
        const auto slept = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [&] { ++sleeps; });
        QEventLoop wait;
        QTimer::singleShot(300, &wait, &QEventLoop::quit);
        wait.exec();
        disconnect(slept);
        QCOMPARE(Console().Cpu_Cycles(), cycles);
        QVERIFY(sleeps >= 1);

        QFile file(Roms.filePath(QStringLiteral("debug_target.breakpoints.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(QStringLiteral("exec")) && text.contains(Hex4(At(Inner)), Qt::CaseInsensitive) &&
                     text.contains(QStringLiteral("X == 3")),
                 qPrintable(text));

        // Switched off in the table, it no longer stops the run.
        w->Breakpoint_Table->item(0, 0)->setCheckState(Qt::Unchecked);
        QVERIFY(!Core()->Breakpoints().All()[0].Enabled);
        // A condition edited into one that does not parse is refused with its sentence.
        w->Breakpoint_Table->item(0, 3)->setText(QStringLiteral("[$0300"));
        QVERIFY(!w->Breakpoint_Error->text().isEmpty());
        QCOMPARE(QString::fromStdString(Core()->Breakpoints().All()[0].When.Text()), QStringLiteral("X == 3"));
        QVERIFY(Wait_Until([&] { return w->Breakpoint_Table->item(0, 3)->text() == QStringLiteral("X == 3"); }, 3000));

        // A frame shown while a condition is being typed leaves the typing alone.
        QVERIFY(Wait_Until([&] {
            w->activateWindow();
            return QApplication::activeWindow() == w;
        }, 3000));
        w->Breakpoint_Table->setCurrentCell(0, 3);
        w->Breakpoint_Table->editItem(w->Breakpoint_Table->item(0, 3));
        auto* editor = w->Breakpoint_Table->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("Y == 1"));
        emit Window->Nes->Frame_Shown();
        QCOMPARE(editor->text(), QStringLiteral("Y == 1"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(Wait_Until([&] { return Core()->Breakpoints().All()[0].When.Text() == "Y == 1"; }, 3000));

        // Closed and opened again: a new debugger, the breakpoint from the file.
        w->close();
        QVERIFY(!Core());
        Open_Debugger();
        QVERIFY(Core());
        QCOMPARE(Core()->Breakpoints().All().size(), size_t{1});
        QVERIFY(!Core()->Breakpoints().All()[0].Enabled);
        QCOMPARE(w->Breakpoint_Table->rowCount(), 1);
    }

    // Conditions in the panel, the file and the trace may name labels; the
    // cartridge's files reach a debugger the memory window made while this
    // window was closed; a trace ended by a new cartridge leaves the button
    // at Start.
    void Conditions_Name_Labels_And_Files_Reach_Each_Debugger() {
        Open_Target(QByteArray("$0300#Counter#main loop passes\n"));
        {
            QFile file(Roms.filePath(QStringLiteral("debug_target.breakpoints.txt")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("exec $%1 on if [Counter] > 2\n").arg(Hex4(At(Inner))).toUtf8());
        }
        Nes_Debugger_Window* w = Open_Debugger();
        QVERIFY(w);
        QCOMPARE(Core()->Breakpoints().All().size(), size_t{1});
        w->close();
        QVERIFY(!Core());
        Window->Menu_Nes_Memory->trigger();
        QCoreApplication::processEvents();
        QVERIFY(Core());
        QVERIFY(Core()->Breakpoints().Empty());
        w = Open_Debugger();
        QVERIFY2(w->Breakpoint_Error->text().isEmpty(), qPrintable(w->Breakpoint_Error->text()));
        QCOMPARE(Core()->Breakpoints().All().size(), size_t{1});
        QCOMPARE(QString::fromStdString(Core()->Breakpoints().All()[0].When.Text()), QStringLiteral("[Counter] > 2"));
        Core()->Continue();
        QVERIFY(Core()->Run(20));
        QCOMPARE(Pc(), At(Inner));
        QVERIFY(Console().Peek(0x0300) > 2);

        QVERIFY(w->Add_Breakpoint(int(session::Break_Kind::Cpu_Write), QStringLiteral("0300"), QStringLiteral("value == [Counter] + 1")));
        QVERIFY(!w->Add_Breakpoint(int(session::Break_Kind::Cpu_Write), QStringLiteral("0300"), QStringLiteral("[Nobody] == 1")));
        QVERIFY2(w->Breakpoint_Error->text().contains(QStringLiteral("Nobody")), qPrintable(w->Breakpoint_Error->text()));

        w->Trace_Path->setText(Roms.filePath(QStringLiteral("trace.txt")));
        w->Trace_Condition->setText(QStringLiteral("[Counter] == 0"));
        w->Trace_Button->click();
        QCOMPARE(w->Trace_Button->text(), QStringLiteral("Stop"));
        QVERIFY(Core()->Tracing());
        std::string error;
        QVERIFY2(Window->Nes->Open(Rom.toStdString(), error), error.c_str());  // a new debugger
        QVERIFY(!Core()->Tracing());
        QCOMPARE(w->Trace_Button->text(), QStringLiteral("Start"));
    }

    // Every kind the panel offers stops the run at the access it names.
    void Each_Kind_From_The_Panel_Stops_At_Its_Access_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("stopped_at");
        QTest::newRow("CPU write") << int(session::Break_Kind::Cpu_Write) << "2006" << 0x2006;
        QTest::newRow("CPU read range") << int(session::Break_Kind::Cpu_Read) << "2007-2007" << 0x2007;
        QTest::newRow("PPU write") << int(session::Break_Kind::Ppu_Write) << "$2100" << 0x2100;
        QTest::newRow("PPU read") << int(session::Break_Kind::Ppu_Read) << "2101" << 0x2101;
    }
    void Each_Kind_From_The_Panel_Stops_At_Its_Access() {
        QFETCH(int, kind);
        QFETCH(QString, address);
        QFETCH(int, stopped_at);
        Open_Target();
        Nes_Debugger_Window* w = Open_Debugger();
        QVERIFY(w);
        w->New_Kind->setCurrentIndex(kind);
        w->New_Address->setText(address);
        w->Add_Button->click();
        QVERIFY2(w->Breakpoint_Error->text().isEmpty(), qPrintable(w->Breakpoint_Error->text()));
        QCOMPARE(w->Breakpoint_Table->item(0, 1)->text(), w->New_Kind->itemText(kind));
        w->Continue_Button->click();
        QVERIFY(Wait_Until([this] { return Core()->Paused(); }));
        const session::Stop_Info& stop = Core()->Last_Stop();
        QCOMPARE(int(stop.Reason), int(session::Stop_Reason::Breakpoint));
        QCOMPARE(int(stop.Kind), kind);
        QCOMPARE(int(stop.Address), stopped_at);
    }

    // What the panel refuses: each says why and adds nothing.
    void Bad_Breakpoints_Say_Why_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("condition");
        QTest::newRow("not hex") << int(session::Break_Kind::Cpu_Execute) << "zz" << "";
        QTest::newRow("empty") << int(session::Break_Kind::Cpu_Execute) << "" << "";
        QTest::newRow("three parts") << int(session::Break_Kind::Cpu_Read) << "1-2-3" << "";
        QTest::newRow("past the CPU") << int(session::Break_Kind::Cpu_Write) << "10000" << "";
        QTest::newRow("past the PPU") << int(session::Break_Kind::Ppu_Write) << "4000" << "";
        QTest::newRow("backwards") << int(session::Break_Kind::Cpu_Read) << "0300-02FF" << "";
        QTest::newRow("bad condition") << int(session::Break_Kind::Cpu_Execute) << "8000" << "scanline <";
    }
    void Bad_Breakpoints_Say_Why() {
        QFETCH(int, kind);
        QFETCH(QString, address);
        QFETCH(QString, condition);
        Open_Target();
        Nes_Debugger_Window* w = Open_Debugger();
        QVERIFY(w);
        QVERIFY(!w->Add_Breakpoint(kind, address, condition));
        QVERIFY(!w->Breakpoint_Error->text().isEmpty());
        QVERIFY(Core()->Breakpoints().Empty());
        QCOMPARE(w->Breakpoint_Table->rowCount(), 0);
    }

    // Break on NMI stops on the handler's first instruction; the boxes stay
    // with the window, so a debugger made when it opens again has them too.
    void Break_Boxes_Reach_Each_Debugger() {
        Open_Target();
        Nes_Debugger_Window* w = Open_Debugger();
        QVERIFY(w);
        w->Nmi_Box->setChecked(true);
        QVERIFY(Core()->Break_On_Nmi);
        w->Continue_Button->click();
        QVERIFY(Wait_Until([this] { return Core()->Paused(); }));
        QCOMPARE(int(Core()->Last_Stop().Reason), int(session::Stop_Reason::Nmi));
        QCOMPARE(Pc(), At(Nmi));
        QVERIFY(w->Calls->count() >= 1);
        QVERIFY(w->Calls->item(0)->text().startsWith(QStringLiteral("NMI")));
        w->Halt_Box->setChecked(false);
        w->close();
        Open_Debugger();
        QVERIFY(Core()->Break_On_Nmi);
        QVERIFY(!Core()->Break_On_Halt);
    }

    // Registers typed in while paused land in the CPU; a flag box sets its bit;
    // what is not a number is refused with a sentence; running, they are read-only.
    void Register_Edits_Land() {
        Open_Target();
        Nes_Debugger_Window* w = Open_Debugger();
        QVERIFY(w);
        Set_Register(w, 0, QStringLiteral("5A"));
        QCOMPARE(int(Console().Registers().A), 0x5A);
        Set_Register(w, 1, QStringLiteral("$C3"));
        QCOMPARE(int(Console().Registers().X), 0xC3);
        const uint8_t p = Console().Registers().P;
        w->Flag_Box[5]->click();  // C
        QCOMPARE(int(Console().Registers().P), int(p ^ 0x01));
        w->Flag_Box[0]->click();  // N
        QCOMPARE(int(Console().Registers().P), int(p ^ 0x81));
        QCOMPARE(w->Register_Edit[4]->text(), QStringLiteral("%1").arg(p ^ 0x81, 2, 16, QChar('0')).toUpper());
        Set_Register(w, 2, QStringLiteral("1FF"));
        QVERIFY(w->Stop_Text->text().contains(QStringLiteral("hexadecimal")));
        QCOMPARE(w->Register_Edit[2]->text(), QStringLiteral("%1").arg(Console().Registers().Y, 2, 16, QChar('0')).toUpper());

        w->Continue_Button->click();
        QVERIFY(w->Register_Edit[0]->isReadOnly());
        QVERIFY(!w->Flag_Box[0]->isEnabled());
        w->Pause_Button->click();
        QVERIFY(Core()->Paused());
        QVERIFY(!w->Register_Edit[0]->isReadOnly());
    }

    // The trace log writes one line per instruction stepped, where its condition holds.
    void Trace_Log_Writes_Where_Its_Condition_Holds() {
        Open_Target();
        Nes_Debugger_Window* w = Open_Debugger();
        QVERIFY(w);
        const QString path = Roms.filePath(QStringLiteral("trace.txt"));
        w->Trace_Path->setText(path);
        w->Trace_Condition->setText(QStringLiteral("A =="));
        w->Trace_Button->click();
        QVERIFY(!Core()->Tracing());
        QVERIFY(!w->Trace_Text->text().isEmpty());
        w->Trace_Condition->clear();
        w->Trace_Button->click();
        QVERIFY2(Core()->Tracing(), qPrintable(w->Trace_Text->text()));
        const uint16_t first = Pc();
        for (int i = 0; i < 3; ++i) w->Into_Button->click();
        w->Trace_Button->click();
        QVERIFY(!Core()->Tracing());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(Hex4(first)), qPrintable(lines[0]));
        QCOMPARE(w->Trace_Text->text(), QStringLiteral("3 lines written"));
    }

    // The memory window: a byte typed over lands in CPU and PPU memory, a
    // frozen byte is written back at the next frame, registers refuse a
    // freeze, a frame's changes are marked, and the search finds code.
    void Memory_Edits_And_Freezes_Land() {
        Open_Target();
        Window->Menu_Nes_Memory->trigger();
        QCoreApplication::processEvents();
        auto* m = Window->findChild<Nes_Memory_Window*>();
        QVERIFY(m && m->isVisible());
        QVERIFY(Core());
        Nes_Memory_Model* model = m->Model;
        QCOMPARE(model->Size(), 0x10000u);
        auto cell = [&](uint32_t address) { return model->index(int(address / 16), int(address % 16)); };

        QVERIFY(model->setData(cell(0x0400), QStringLiteral("42"), Qt::EditRole));
        QCOMPARE(int(Console().Peek_Memory(nes::Memory_Space::Cpu, 0x0400)), 0x42);
        QCOMPARE(model->data(cell(0x0400), Qt::DisplayRole).toString(), QStringLiteral("42"));
        QVERIFY(!model->setData(cell(0x0400), QStringLiteral("1G"), Qt::EditRole));
        QCOMPARE(int(Console().Peek_Memory(nes::Memory_Space::Cpu, 0x0400)), 0x42);
        QVERIFY(!model->Last_Problem.isEmpty());

        // A frame shown while a byte is being typed leaves the typing alone.
        QVERIFY(Wait_Until([&] {
            m->activateWindow();
            return QApplication::activeWindow() == m;
        }, 3000));
        m->View->setCurrentIndex(cell(0x0410));
        m->View->edit(cell(0x0410));
        auto* editor = m->View->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setFocus();
        editor->setText(QStringLiteral("5"));
        emit Window->Nes->Frame_Shown();
        QCOMPARE(editor->text(), QStringLiteral("5"));
        QTest::keyClick(editor, Qt::Key_Return);  // the view commits on its next pass
        QVERIFY(Wait_Until([&] { return Console().Peek_Memory(nes::Memory_Space::Cpu, 0x0410) == 0x05; }, 3000));

        m->Space_Box->setCurrentIndex(int(nes::Memory_Space::Ppu));
        QCOMPARE(model->Size(), 0x4000u);
        QVERIFY(model->setData(cell(0x2100), QStringLiteral("77"), Qt::EditRole));
        QCOMPARE(int(Console().Peek_Memory(nes::Memory_Space::Ppu, 0x2100)), 0x77);
        m->Space_Box->setCurrentIndex(int(nes::Memory_Space::Cpu));

        // Frozen: a write by anyone else is undone at the next frame.
        QVERIFY(m->Go(0x0400));
        m->Toggle_Freeze();
        QVERIFY(model->Frozen(0x0400));
        QVERIFY(model->data(cell(0x0400), Qt::BackgroundRole).isValid());
        Core()->Poke(nes::Memory_Space::Cpu, 0x0400, 0x99);
        Core()->Step_Frame();
        Core()->Step_Frame();
        QCOMPARE(int(Console().Peek_Memory(nes::Memory_Space::Cpu, 0x0400)), 0x42);
        m->Toggle_Freeze();  // thawed
        QVERIFY(!model->Frozen(0x0400));
        Core()->Poke(nes::Memory_Space::Cpu, 0x0400, 0x99);
        Core()->Step_Frame();
        QCOMPARE(int(Console().Peek_Memory(nes::Memory_Space::Cpu, 0x0400)), 0x99);
        QVERIFY(m->Go(0x2000));
        m->Toggle_Freeze();
        QVERIFY(!model->Frozen(0x2000));
        QVERIFY(m->Status->text().contains(QStringLiteral("cannot be frozen")));

        // The NMI counts every frame at $0301; $0310, on the rows shown with it, stands still.
        QVERIFY(m->Go(0x0301));
        Core()->Continue();
        Window->Nes->Start();
        const int64_t frames = Window->Nes->Frames_Run();
        QVERIFY(Wait_Until([&] { return Window->Nes->Frames_Run() > frames + 8; }));
        Window->Nes->Pause();
        QVERIFY(model->Changed(0x0301));
        QVERIFY(model->data(cell(0x0301), Qt::BackgroundRole).isValid());
        QVERIFY(!model->Changed(0x0310));
        QVERIFY(!model->data(cell(0x0310), Qt::BackgroundRole).isValid());

        // The code of Inner: LDA #$21, STA $2006.
        m->Search->setText(QStringLiteral("A9 21 8D 06 20"));
        QVERIFY(m->Find_Next());
        uint32_t found = 0;
        QVERIFY(m->Selected(found));
        QCOMPARE(found, uint32_t(At(Inner)));
        m->Search->setText(QStringLiteral("A9 2"));
        QVERIFY(!m->Find_Next());
        QVERIFY(!m->Go(0x10000));
    }

    // A cartridge with 1 MiB of CHR-ROM (CNROM) and an idle loop: the memory
    // window's frames read only the rows it shows, not the whole memory, and
    // still mark what changed there between two frames.
    void Memory_Frames_Read_Only_The_Rows_Shown() {
        QVERIFY(Open_Main_Window(Window, Settings, "[Machine]\r\nModel=nes\r\n"));
        Rom = Roms.filePath(QStringLiteral("big_chr.nes"));
        QByteArray image("NES\x1a", 4);
        image += char(2);    // 32 KiB of PRG-ROM
        image += char(128);  // 1 MiB of CHR-ROM
        image += char(0x30);  // mapper 3
        image += QByteArray(9, 0);
        QByteArray prg(0x8000, char(0xEA));
        prg[0] = char(0x4C), prg[1] = 0x00, prg[2] = char(0x80);  // JMP $8000
        prg[0x7FFC] = 0x00, prg[0x7FFD] = char(0x80);
        image += prg;
        image += QByteArray(0x100000, 0);
        QFile file(Rom);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(image) == image.size());
        file.close();
        std::string error;
        QVERIFY2(Window->Nes->Open(Rom.toStdString(), error), error.c_str());
        Window->Menu_Nes_Memory->trigger();
        QCoreApplication::processEvents();
        auto* m = Window->findChild<Nes_Memory_Window*>();
        QVERIFY(m && m->isVisible());
        m->Space_Box->setCurrentIndex(int(nes::Memory_Space::Chr));
        Nes_Memory_Model* model = m->Model;
        QCOMPARE(model->Size(), 0x100000u);
        QVERIFY(m->Go(0x80000));
        QCoreApplication::processEvents();
        for (int frame = 0; frame < 30; ++frame) emit Window->Nes->Frame_Shown();

        // A frame reads a screenful of rows, not the megabyte.
        uint64_t read = model->Bytes_Read();
        emit Window->Nes->Frame_Shown();
        read = model->Bytes_Read() - read;
        QVERIFY2(read > 0 && read <= 200 * 16, qPrintable(QString::number(read)));
        // What changed on them between two frames is marked, for one frame.
        QVERIFY(Core()->Poke(nes::Memory_Space::Chr, 0x80004, 0x5A));
        emit Window->Nes->Frame_Shown();
        QVERIFY(model->Changed(0x80004));
        QVERIFY(!model->Changed(0x80005));
        emit Window->Nes->Frame_Shown();
        QVERIFY(!model->Changed(0x80004));
        // A row brought into view is read then, not compared with what it held before.
        QVERIFY(Core()->Poke(nes::Memory_Space::Chr, 0x00004, 0x33));
        emit Window->Nes->Frame_Shown();
        QVERIFY(!model->Changed(0x00004));
        QVERIFY(m->Go(0x00004));
        QCoreApplication::processEvents();
        QCOMPARE(model->data(model->index(0, 4), Qt::DisplayRole).toString(), QStringLiteral("33"));
        emit Window->Nes->Frame_Shown();
        QVERIFY(!model->Changed(0x00004));
        QVERIFY(Core()->Poke(nes::Memory_Space::Chr, 0x00004, 0x34));
        emit Window->Nes->Frame_Shown();
        QVERIFY(model->Changed(0x00004));
    }

    // The event viewer: the NMI where vblank starts and the program's $2007
    // write, each at its dot in its kind's colour, named when pointed at; the
    // record stops when the window closes.
    void Event_Grid_Places_Events_At_Their_Dots() {
        Open_Target();
        Window->Menu_Nes_Events->trigger();
        QCoreApplication::processEvents();
        auto* v = Window->findChild<Nes_Event_Viewer*>();
        QVERIFY(v && v->isVisible());
        QVERIFY(Console().Recording_Events());
        Window->Nes->Start();
        QVERIFY(Wait_Until([&] { return Window->Nes->Frames_Run() > 10; }));
        Window->Nes->Pause();
        v->Refresh();
        const nes::Bus_Event* nmi = nullptr;
        const nes::Bus_Event* data = nullptr;
        for (const nes::Bus_Event& e : v->Grid->Events()) {
            if (e.Kind == nes::Bus_Event_Kind::Nmi && !nmi) nmi = &e;
            if (e.Kind == nes::Bus_Event_Kind::Write && e.Address == 0x2007 && !data) data = &e;
        }
        QVERIFY(nmi);
        QVERIFY(data);
        QCOMPARE(int(nmi->Scanline), 241);
        const QImage picture = v->Grid->Picture();
        for (const nes::Bus_Event* e : {nmi, data}) {
            const QPoint at = Nes_Event_Grid::Point_Of(e->Scanline, e->Dot);
            QCOMPARE(picture.pixel(at) & 0xFFFFFF, Nes_Event_Colour(*e));
            QCOMPARE(int(v->Grid->Event_Near(at + QPoint(1, 1))->Kind), int(e->Kind));
        }
        QVERIFY(Nes_Event_Colour(*nmi) != Nes_Event_Colour(*data));
        QVERIFY((picture.pixel(Nes_Event_Grid::Point_Of(0, 340)) & 0xFFFFFF) != Nes_Event_Colour(*nmi));
        QTest::mouseMove(v->Grid, Nes_Event_Grid::Point_Of(nmi->Scanline, nmi->Dot) + QPoint(1, 1));
        QVERIFY(Wait_Until([&] { return v->Hover_Text->text().contains(QStringLiteral("NMI")); }, 2000));
        QVERIFY(v->Hover_Text->text().startsWith(QStringLiteral("Line 241 dot")));
        v->close();
        QVERIFY(!Console().Recording_Events());
    }

    // Paused mid-frame, the grid shows the frame under way up to the beam
    // (marked), not the last whole frame; running on, whole frames again.
    void Event_Grid_Shows_The_Frame_So_Far_When_Paused() {
        Open_Target();
        Nes_Debugger_Window* w = Open_Debugger();
        QVERIFY(w);
        Window->Menu_Nes_Events->trigger();
        QCoreApplication::processEvents();
        auto* v = Window->findChild<Nes_Event_Viewer*>();
        QVERIFY(v && v->isVisible());
        w->Continue_Button->click();
        QVERIFY(Wait_Until([&] { return !v->Grid->Events().empty(); }));
        w->Nmi_Box->setChecked(true);
        QVERIFY(Wait_Until([this] { return Core()->Paused(); }));
        QCOMPARE(int(Core()->Last_Stop().Reason), int(session::Stop_Reason::Nmi));
        QCoreApplication::processEvents();
        const QPoint beam = v->Grid->Beam();
        QCOMPARE(beam.y(), 241);
        QVERIFY(v->Frame_Text->text().contains(QStringLiteral("so far")));
        // Everything shown happened before the beam, and the main loop's
        // $2007 writes of this frame are there.
        bool data = false;
        for (const nes::Bus_Event& e : v->Grid->Events()) {
            QVERIFY(e.Scanline < beam.y() || (e.Scanline == beam.y() && e.Dot <= beam.x()));
            data = data || (e.Kind == nes::Bus_Event_Kind::Write && e.Address == 0x2007);
        }
        QVERIFY(data);
        QCOMPARE(v->Grid->Events().size(), Console().Events_So_Far().size());
        w->Nmi_Box->setChecked(false);
        w->Continue_Button->click();
        QVERIFY(Wait_Until([&] { return v->Grid->Beam().y() < 0; }));
        QCOMPARE(v->Frame_Text->text(), QStringLiteral("The last whole frame."));
    }
};

VELNOR_QTEST_MAIN(Nes_Debugger_Window_Test)
#include "nes_debugger_window_test.moc"
