// Emu: the one main window. It owns the screen view, the status bar and the
// menus, receives every key before its controls (key preview), and runs the
// frame loop inside the Start, Pause, Reset and Open commands. The window
// services it implements (Qt_Services) are what the core sees of it.
#pragma once

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>

#include <memory>

#include "machine/services.h"
#include "models/machine_model.h"
#include "ui/qt_services.h"

class Screen_View;
class OpenROM;
class Keys;
class Nes_Session;
class Nes_View;
class Comforts;
class QStackedWidget;

class Emu : public QMainWindow {
    Q_OBJECT
public:
    explicit Emu(QWidget* parent = nullptr);
    ~Emu() override;

    // The QAction behind a menu item the core changes.
    QAction* Menu_Action(Menu_Id item) const;

    // Moves the window's frame to (left, top) and fixes its outer size, all in
    // pixels. When the menu and status bars leave too little room for the
    // screen surfaces, the window grows just enough and stays centred.
    void Place_Window(int left, int top, int width, int height);

    Qt_Services Services_Qt;

    // Menus and items, in display order.
    QMenu* Menu_File = nullptr;
    QAction* Menu_File_Open = nullptr;
    QAction* mnu_rom_info = nullptr;
    QAction* menuEnviar = nullptr;
    QAction* Menu_File_Exit = nullptr;
    QMenu* Menu_Emu = nullptr;
    QAction* Menu_Emu_Start = nullptr;
    QAction* Menu_Emu_Pause = nullptr;
    QAction* Menu_Emu_Reset = nullptr;
    QAction* Menu_Emu_Debugg = nullptr;
    QMenu* Menu_Video = nullptr;
    QAction* Menu_Video_DobleBuff = nullptr;
    QAction* Menu_Video_Mask = nullptr;
    QAction* Menu_Video_Modo2X = nullptr;
    QAction* Menu_Video_Dirty = nullptr;
    QAction* Menu_Emu_Limit_Speed = nullptr;
    QMenu* menu_Visualizar = nullptr;
    QAction* menu_Visualizar_Options = nullptr;
    QAction* menu_Velnor_Home_Page = nullptr;
    QAction* menu_Dornak_Home_Page = nullptr;
    QMenu* Menu_Help = nullptr;
    QAction* Menu_Help_Keys = nullptr;
    QAction* Menu_Help_About = nullptr;

    QLabel* StatusBar1_Panel[3] = {nullptr, nullptr, nullptr};
    Screen_View* Screen = nullptr;

    // ---- The second machine (main_window_nes.cpp) -----------------------------
    // Emulation > Machine: "Classic" / "NES hardware", kept in velnor32.ini.
    QMenu* Menu_Machine = nullptr;
    QAction* Menu_Machine_Classic = nullptr;
    QAction* Menu_Machine_Nes = nullptr;
    // View items for the hardware model's picture and its PPU viewer.
    QMenu* Menu_Window_Size = nullptr;
    QAction* Menu_Window_Size_Scale[4] = {};
    QAction* Menu_Nes_Integer = nullptr;
    QAction* Menu_Nes_Aspect = nullptr;
    QAction* Menu_Nes_Crop = nullptr;
    QAction* Menu_Palette = nullptr;
    QAction* Menu_Default_Palette = nullptr;
    QAction* Menu_Ppu_Viewer = nullptr;
    QAction* Menu_Sound = nullptr;  // the hardware model's sound settings
    QAction* Menu_Patterns = nullptr;
    // The client area: the classic Screen, or the hardware model's picture.
    QStackedWidget* Screens = nullptr;
    Nes_View* Nes_Screen = nullptr;
    std::unique_ptr<Nes_Session> Nes;

    Machine_Kind Machine() const { return Current_Machine; }
    // Pauses a run, switches, and leaves the new machine ready for Open / Start.
    void Select_Machine(Machine_Kind kind);
    // View > Window Size: the hardware model's picture at 1-4 times.
    void Set_Window_Scale(int scale);
    // View > Palette File: the hardware model's colours from a .pal file (the
    // built-in palette for ""), kept in [NES Video]; a refused file says why.
    bool Nes_Load_Palette(const std::string& path);
    // The status bar's texts for the machine in use.
    void Show_Machine_Status();

    // The ROM browser; recreated after its close box discarded it.
    OpenROM* OpenROM_Form = nullptr;
    Keys* Keys_Form = nullptr;

    // Opening by name, drops, File > Recent, pads, states, rewind, movies,
    // full screen and screenshots (ui/comforts.h). Declared after Nes: it goes first.
    std::unique_ptr<Comforts> Comfort;

public slots:
    void Menu_File_Open_Click();
    void mnu_rom_info_Click();
    void Menu_File_Exit_Click();
    void Menu_Emu_Start_Click();
    void Menu_Emu_Pause_Click();
    void Menu_Emu_Reset_Click();
    void Menu_Emu_Debugg_Click();
    void menu_Visualizar_Options_Click();
    void Menu_Help_Keys_Click();
    void Menu_Help_About_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class Comforts;
    void Build_Menus();
    void Build_Status_Bar();
    void Form_Load();

    void Build_Nes_Menus();
    void Load_Machine_Choice();
    void Apply_Nes_Video_Option();
    void Nes_Open_Chosen(const std::string& path);
    void Nes_Start();
    void Nes_Rom_Info();
    void Nes_Ppu_Viewer();
    void Nes_Sound_Note(const std::string& note);

    Machine_Kind Current_Machine = Machine_Kind::Classic;
    // The classic window's place and fixed size while the other machine shows.
    QRect Classic_Geometry;
    QSize Classic_Fixed_Size;
    QString Classic_Panels[3];
    QString Classic_Tip;
};

// The one main window, while it exists.
extern Emu* Main_Window;
