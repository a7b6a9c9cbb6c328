// Helpers shared by the widget tests: a known state to start from, a driver
// that runs scripted steps from inside the event loop (the frame loop and the
// modal dialogs only return once something inside them acts), and a recorder
// that reads and closes message boxes.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine_state.h"
#include "settings/ini_file.h"
#include "ui/main_window.h"
#include "video/screens.h"

// Every record back to its program-start value; the settings file in a fresh
// empty folder (optionally holding `ini_text`).
inline void Prepare_Known_State(QTemporaryDir& settings, const QByteArray& ini_text = {}) {
    Reset_Machine_State();
    Reset_Video_State();
    Settings_Folder = settings.path().toStdString();
    QFile::remove(settings.filePath(QStringLiteral("velnor32.ini")));
    if (!ini_text.isEmpty()) {
        QFile ini(settings.filePath(QStringLiteral("velnor32.ini")));
        if (ini.open(QIODevice::WriteOnly)) ini.write(ini_text);
    }
}

// A fresh main window from the known state, unpaced, shown; false when it never
// appeared on the screen.
inline bool Open_Main_Window(std::unique_ptr<Emu>& window, QTemporaryDir& settings,
                             const QByteArray& ini_text = {}) {
    window.reset();
    Prepare_Known_State(settings, ini_text);
    window = std::make_unique<Emu>();
    window->Services_Qt.Limit_Speed = false;
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
}

// Runs its steps in order from a zero-interval timer, so they run inside
// whatever event loop is active: the test's own wait, a yield of the frame
// loop, or a modal dialog. A step waits until its condition holds, then acts.
class Script : public QObject {
public:
    struct Step {
        std::function<bool()> Ready;
        std::function<void()> Act;
    };

    Script() {
        Timer.setInterval(0);
        connect(&Timer, &QTimer::timeout, this, &Script::Tick);
    }
    Script& Then(std::function<bool()> ready, std::function<void()> act) {
        Steps.push_back({std::move(ready), std::move(act)});
        return *this;
    }
    Script& Then(std::function<void()> act) {
        return Then([] { return true; }, std::move(act));
    }
    void Start() { Timer.start(); }
    bool Done() const { return Next >= Steps.size(); }
    std::size_t Steps_Done() const { return Next; }

private:
    void Tick() {
        if (Done() || !Steps[Next].Ready()) return;
        // Advance first: an action may open a modal loop in which the next steps run.
        auto act = Steps[Next].Act;
        ++Next;
        act();
        if (Done()) Timer.stop();
    }

    QTimer Timer;
    std::vector<Step> Steps;
    std::size_t Next = 0;
};

// Waits (processing events) until done() or the timeout; false on timeout.
inline bool Wait_Until(const std::function<bool()>& done, int timeout_ms = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Seen_Message {
    QString Text;
    QString Title;
    QMessageBox::Icon Icon;
};

// Reads every message box that becomes the active modal window and presses its OK.
class Message_Recorder : public QObject {
public:
    std::vector<Seen_Message> Seen;

    Message_Recorder() {
        Timer.setInterval(0);
        connect(&Timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Boxes live on the stack, so a new one may reuse an old address: mark each.
            if (!box || box->property("recorded").toBool()) return;
            box->setProperty("recorded", true);
            Seen.push_back({box->text(), box->windowTitle(), box->icon()});
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            if (ok)
                ok->click();
            else
                box->accept();
        });
        Timer.start();
    }

private:
    QTimer Timer;
};

// The modal dialog of type T on top, or nullptr.
template <typename T>
T* Active_Modal() {
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

// Clicks the row of a list widget that shows `text`; false if there is none.
inline bool Click_List_Item(QListWidget* list, const QString& text, bool double_click = false) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    if (found.isEmpty()) return false;
    QListWidgetItem* item = found.first();
    list->scrollToItem(item);
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (double_click) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    return true;
}

// Writes an iNES file: header with the given magic and page counts, then the data.
inline void Write_Ines(const QString& path, int prg, int chr, const QByteArray& magic = QByteArray("NES\x1a", 4),
                       int flags6 = 0) {
    QByteArray data(16, '\0');
    for (int i = 0; i < 4 && i < magic.size(); ++i) data[i] = magic[i];
    data[4] = char(prg);
    data[5] = char(chr);
    data[6] = char(flags6);
    data.append(QByteArray(prg * 16384 + chr * 8192, '\0'));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(data);
}
