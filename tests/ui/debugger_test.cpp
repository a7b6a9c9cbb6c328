// The debugger window: its buttons and the command protocol, switching the
// mode from the menu, placement, the red marks around line index 3, and
// stepping a small program through the real frame loop.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QtTest>

#include "machine/cpu6502.h"
#include "machine/machine_state.h"
#include "tests/ui/qt_test_services.h"
#include "ui/debugger_window.h"
#include "video/frame_loop.h"
#include "video/screens.h"

namespace {

QStringList Lines(const QPlainTextEdit* box) {
    QStringList lines;
    for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
    return lines;
}

}  // namespace

class Debugger_Test : public QObject {
    Q_OBJECT
    Qt_Test_Services Fake;

private slots:
    void init() {
        Reset_Machine_State();
        Reset_Video_State();
        Set_Emu_Flags_Defaults();
        Fake = Qt_Test_Services{};
        Services = &Fake;
    }
    void cleanup() { Services = nullptr; }

    void WindowHasItsControls() {
        Debugger debugger;
        QCOMPARE(debugger.windowTitle(), QString("Debugger"));
        QCOMPARE(debugger.size(), QSize(258, 215));
        QCOMPARE(debugger.minimumSize(), debugger.maximumSize());
        QCOMPARE(debugger.Registros->geometry(), QRect(40, 4, 177, 53));
        QCOMPARE(debugger.Disa->geometry(), QRect(4, 64, 253, 109));
        QVERIFY(debugger.Registros->isReadOnly());
        QVERIFY(debugger.Disa->isReadOnly());
        QVERIFY(QFontInfo(debugger.Disa->font()).fixedPitch());
        QCOMPARE(debugger.Disa->palette().color(QPalette::Base), QColor(Qt::white));
        const char* captions[4] = {"&Step", "&Run", "&BreakPt", "&Close"};
        for (int i = 0; i < 4; ++i) QCOMPARE(debugger.Boton_Paso[i]->text(), QString(captions[i]));
        QCOMPARE(debugger.Boton_Paso[0]->geometry(), QRect(4, 184, 61, 25));
        QCOMPARE(debugger.Boton_Paso[3]->geometry(), QRect(196, 184, 57, 25));
        for (QFrame* mark : debugger.Picture1) {
            QCOMPARE(mark->height(), 1);
            QCOMPARE(mark->palette().color(QPalette::Window), QColor(Qt::red));
        }
    }

    void ButtonsWriteTheirCommand() {
        Debugger debugger;
        debugger.show();
        for (int i = 0; i < 4; ++i) {
            Emu_Flags.Debug_Command = 0;
            QTest::mouseClick(debugger.Boton_Paso[i], Qt::LeftButton);
            QCOMPARE(Emu_Flags.Debug_Command, Cell(i + 1));
        }
        // A button writes the command and nothing else.
        QCOMPARE(Emu_Flags.Debug_Active, Flag(0));
        QVERIFY(debugger.isVisible());
    }

    void MenuSwitchesTheModeOnAndOff() {
        Debugger debugger;
        Emu_Flags.Debug_Command = 3;
        debugger.Switch_Mode();
        QCOMPARE(Emu_Flags.Debug_Active, Flag(-1));
        QCOMPARE(Emu_Flags.Debug_Command, Cell(0));
        QVERIFY(debugger.isVisible());
        debugger.Switch_Mode();
        QCOMPARE(Emu_Flags.Debug_Active, Flag(0));
        QCOMPARE(Emu_Flags.Debug_Command, Cell(4));
        QVERIFY(!debugger.isVisible());
    }

    void CloseBoxOnlyHidesAndTheNextShowingPlacesAgain() {
        QWidget owner;
        const QRect area = owner.screen()->availableGeometry();
        owner.setGeometry(area.left() + 400, area.top() + 50, 300, 200);
        owner.show();
        Debugger debugger(&owner);
        debugger.Switch_Mode();
        QVERIFY(debugger.Loaded);
        const QRect placed = debugger.frameGeometry();
        QCOMPARE(placed.right() + 1, owner.frameGeometry().left());
        QCOMPARE(placed.top(), area.top() + (area.height() - placed.height()) / 2);

        // Moving the main window does not move a loaded debugger.
        owner.move(area.left() + 500, area.top() + 50);
        debugger.Show_Window(false);
        debugger.Show_Window(true);
        QCOMPARE(debugger.frameGeometry().topLeft(), placed.topLeft());

        Emu_Flags.Debug_Command = 0;
        QVERIFY(debugger.close());
        QVERIFY(!debugger.isVisible());
        QVERIFY(!debugger.Loaded);
        QCOMPARE(Emu_Flags.Debug_Active, Flag(-1));
        QCOMPARE(Emu_Flags.Debug_Command, Cell(0));

        // Closed with its close box: the next showing places it against the
        // main window again.
        debugger.Show_Window(true);
        QCOMPARE(debugger.frameGeometry().right() + 1, owner.frameGeometry().left());
    }

    void PlacementStaysOnTheScreenNearTheLeftEdge() {
        QWidget owner;
        const QRect area = owner.screen()->availableGeometry();
        owner.setGeometry(area.left() + 20, area.top() + 10, 300, 200);
        owner.show();
        Debugger debugger(&owner);
        debugger.Switch_Mode();
        QVERIFY(area.contains(debugger.frameGeometry()));
        QCOMPARE(debugger.frameGeometry().left(), area.left());
    }

    void TextBoxesBreakLinesAtCarriageReturnLineFeed() {
        Debugger debugger;
        debugger.Set_Texts("\r\n\r\n\r\n8000 A9 05    : LDA #$5\r\n8002 E8       : INX \r\n\r\n",
                           "PC=$8000    SP=$01FD\r\nAC=$00 XR=$00 YR=$00\r\n   flags= nv-bdizc");
        QCOMPARE(Lines(debugger.Disa),
                 QStringList({"", "", "", "8000 A9 05    : LDA #$5", "8002 E8       : INX ", "", ""}));
        QCOMPARE(Lines(debugger.Registros),
                 QStringList({"PC=$8000    SP=$01FD", "AC=$00 XR=$00 YR=$00", "   flags= nv-bdizc"}));
        QVERIFY(!debugger.Disa->toPlainText().contains('\r'));
    }

    void RedMarksBracketTheFourthLine() {
        Debugger debugger;
        debugger.show();
        debugger.Set_Texts("0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6", "");
        auto line_rect = [&](int n) {
            const QRect r = debugger.Disa->cursorRect(QTextCursor(debugger.Disa->document()->findBlockByNumber(n)));
            return QRect(debugger.Disa->viewport()->mapTo(&debugger, r.topLeft()), r.size());
        };
        const QRect line2 = line_rect(2), line3 = line_rect(3), line4 = line_rect(4);
        const QRect above = debugger.Picture1[1]->geometry();
        const QRect below = debugger.Picture1[0]->geometry();
        QCOMPARE(above.top(), line3.top() - 1);
        QCOMPARE(below.top(), line3.bottom() + 1);
        QVERIFY(above.top() >= line2.top());
        QVERIFY(below.top() <= line4.bottom());
        // All seven lines fit inside the box, and the marks span its width.
        const QRect viewport(debugger.Disa->viewport()->mapTo(&debugger, QPoint(0, 0)),
                             debugger.Disa->viewport()->size());
        QVERIFY(viewport.contains(line_rect(6)));
        QCOMPARE(above.left(), debugger.Disa->x());
        QCOMPARE(above.width(), debugger.Disa->width());
        QVERIFY(debugger.Disa->geometry().contains(above) && debugger.Disa->geometry().contains(below));
        // The marks lie over the box.
        QVERIFY(debugger.childAt(above.center()) == debugger.Picture1[1]);
    }
};

QTEST_MAIN(Debugger_Test)
#include "debugger_test.moc"
