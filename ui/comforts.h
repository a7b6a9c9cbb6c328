// The players' everyday comforts in the main window: opening a cartridge
// from the command line, by dropping it on the window or from File > Recent
// (both machines); and, for the hardware model, the pads of both ports
// through the mapping and game controllers, save-state slots, rewind,
// fast-forward, frame advance, soft and hard reset, pause on focus loss,
// input movies, full screen and screenshots.
//
// Owns the pad input, the controller backend, the rewind history and the
// movie recorder / player; the console stays the Nes_Session's. It adds its
// items to the window's menus and watches the window's keys and focus
// through event filters, so the classic commands are left as they were.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "input/pad_input.h"
#include "nes/movie.h"
#include "nes/rewind.h"
#include "nes/run_ahead.h"

class Emu;
class QAction;
class QMenu;
class Input_Dialog;

namespace input {
class Sdl_Controllers;
}

class Comforts : public QObject {
    Q_OBJECT
public:
    // `controllers` null: the SDL backend (tests hand in their own).
    explicit Comforts(Emu* window, input::Controller_Backend* controllers = nullptr);
    ~Comforts() override;

    // Opens `path` on the machine in use and starts it; a .zip gives its
    // first .nes. True when the cartridge is in; the recent list notes it.
    bool Open_Path(const QString& path);
    // File > Recent rebuilt from velnor32.ini; files gone since are pruned
    // and the status bar names them.
    void Refresh_Recent_Menu();

    // Save-state slots 1..10 of the hardware model's cartridge.
    bool Save_Slot(int slot);
    bool Load_Slot(int slot);
    std::string Slot_Path(int slot) const;

    // Held keys: rewind runs backwards, fast-forward runs ahead unpaced.
    bool Rewinding() const { return Rewind_Held; }
    bool Fast_Forwarding() const { return Fast_Forward_Held; }

    void Frame_Advance();
    void Hard_Reset();
    void Toggle_Full_Screen();
    // Writes the picture shown to "<settings>/screenshots/<cartridge>-<time>.png"; its path, or "".
    QString Take_Screenshot();

    void Start_Recording(const QString& path, bool from_power_up);
    void Start_Playback(const QString& path);
    void Stop_Movie();

    input::Pad_Input& Pads() { return *Pad; }
    const nes::Rewinder& Rewind() const { return History; }
    void Open_Input_Dialog();
    Input_Dialog* Input_Form() const { return Input_Form_; }

    // Emulation > Run-Ahead: frames shown ahead of the console (0 off, up to
    // nes::Run_Ahead::Max_Frames), kept in [Comforts] RunAhead. Movies and
    // rewind run plain frames.
    void Set_Run_Ahead(int frames);
    int Run_Ahead_Frames() const { return Ahead_Frames; }

    // Fast-forward runs this many frames per shown frame.
    static constexpr int Fast_Forward_Frames = 4;

    // Menu items, for the keys help and the tests.
    QMenu* Menu_Recent = nullptr;
    QMenu* Menu_Save_State = nullptr;
    QMenu* Menu_Load_State = nullptr;
    QAction* Save_State_Slot[10] = {};
    QAction* Load_State_Slot[10] = {};
    QMenu* Menu_Movie = nullptr;
    QAction* Movie_Record_Power = nullptr;
    QAction* Movie_Record_Here = nullptr;
    QAction* Movie_Play = nullptr;
    QAction* Movie_Stop = nullptr;
    QAction* Hard_Reset_Item = nullptr;
    QAction* Frame_Advance_Item = nullptr;
    QAction* Rewind_Item = nullptr;
    QAction* Fast_Forward_Item = nullptr;
    QAction* Pause_On_Focus_Loss = nullptr;
    QMenu* Menu_Run_Ahead = nullptr;
    QAction* Run_Ahead_Item[nes::Run_Ahead::Max_Frames + 1] = {};
    QAction* Full_Screen_Item = nullptr;
    QAction* Screenshot_Item = nullptr;
    QAction* Controls_Item = nullptr;

    // Key help rows: key, what it does.
    static std::vector<std::pair<QString, QString>> Key_Help();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build_Menus();
    void Drive_Frame();
    void Note(const QString& text);
    void Focus_Changed(bool active);
    bool Nes_Ready(const char* what);

    Emu* Window;
    std::unique_ptr<input::Sdl_Controllers> Sdl;
    std::unique_ptr<input::Pad_Input> Pad;
    nes::Rewinder History;
    nes::Run_Ahead Ahead;
    int Ahead_Frames = 0;
    bool Ahead_Shown = false;  // the last frame shown is the run-ahead's picture
    nes::Movie_Recorder Recorder;
    std::unique_ptr<nes::Movie_Player> Player;
    std::function<void()> Pace;  // the window's frame timer
    bool Paced_Already = false;  // this pass waited already (rewind)
    bool Rewind_Held = false;
    bool Fast_Forward_Held = false;
    bool Paused_By_Focus = false;
    bool Rewind_Empty_Said = false;
    Input_Dialog* Input_Form_ = nullptr;
};
