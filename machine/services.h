// Window services: everything the core asks of the window system. The core
// never includes a toolkit header; the Qt layer implements this interface, the
// headless runner has its own implementation without a window, and tests use a
// recording fake (tests/support/fake_services.h).
#pragma once

#include <string>

// Title of message boxes that have none of their own.
constexpr const char* Application_Title = "Velnor 32";

enum Msg_Icon { Icon_None, Icon_Information, Icon_Warning, Icon_Error };

// Menu items of the main window whose state the core changes.
enum Menu_Id {
    Menu_Emu_Start,
    Menu_Emu_Pause,
    Menu_Emu_Reset,
    Menu_Video_DobleBuff,
    Menu_Video_Mask,
    Menu_Video_Modo2X,
    Menu_Video_Dirty,
};

class Window_Services {
public:
    virtual ~Window_Services() = default;

    // Modal box with one OK button. Texts are UTF-8. An empty title means the
    // application's own title.
    virtual void Message_Box(const std::string& text, const std::string& title, Msg_Icon icon) = 0;

    // Handle every pending window event, then return. May re-enter the frame loop.
    virtual void Yield() = 0;

    // A yield for a loop that has nothing to do until the user acts (the
    // debugger waiting for a button): like Yield, but when no event is pending
    // it first sleeps until one arrives, so the wait costs no processor time.
    // May re-enter the frame loop, as Yield may. Without a window system to
    // sleep on it is a plain yield.
    virtual void Wait_For_Event() { Yield(); }

    // Stop the program at once; no further event runs and nothing is saved.
    // Never returns (the test fake throws instead).
    virtual void End_Program() = 0;

    virtual void Set_Menu_Enabled(Menu_Id item, bool enabled) = 0;
    virtual void Set_Menu_Checked(Menu_Id item, bool checked) = 0;

    // Panel numbers count from 1, as the status bar shows them.
    virtual void Set_Status_Text(int panel, const std::string& text) = 0;

    // The debugger window: shown modelessly or hidden, and its two text boxes.
    virtual void Show_Debugger(bool visible) = 0;
    virtual void Set_Debugger_Text(const std::string& disa, const std::string& registros) = 0;

    // Outer geometry of the main window in twips (15 twips per pixel).
    virtual void Set_Window_Geometry(int left, int top, int width, int height) = 0;
    virtual void Screen_Size(int& width, int& height) = 0;  // twips

    // Placement, size or visibility of Pant(0) / Pant(1) changed (Video_Setup).
    virtual void Screens_Changed() = 0;
    // Pixels of the shown screen surface changed: repaint it at the next yield.
    virtual void Screen_Updated() = 0;

    // Called by the frame loop after each complete frame (32 slices). The window
    // uses it for its optional speed limit; the runner and tests do nothing.
    virtual void Pace_Frame() {}
};

// Services without a window: every call does nothing, and the screen is
// 1024 x 768 pixels. Headless programs (the runner, fuzzers, tests) derive from
// it and override only what they watch. Its End_Program returns, so a caller
// that must stop has to override it.
class Quiet_Services : public Window_Services {
public:
    void Message_Box(const std::string&, const std::string&, Msg_Icon) override {}
    void Yield() override {}
    void End_Program() override {}
    void Set_Menu_Enabled(Menu_Id, bool) override {}
    void Set_Menu_Checked(Menu_Id, bool) override {}
    void Set_Status_Text(int, const std::string&) override {}
    void Show_Debugger(bool) override {}
    void Set_Debugger_Text(const std::string&, const std::string&) override {}
    void Set_Window_Geometry(int, int, int, int) override {}
    void Screen_Size(int& width, int& height) override {
        width = 1024 * 15;
        height = 768 * 15;
    }
    void Screens_Changed() override {}
    void Screen_Updated() override {}
};

// The one implementation in use; set by the application, the runner or a test.
extern Window_Services* Services;

// Shared failure path of the interpreter: message box without icon or title of
// its own, then the end of the program.
void Fatal_Message(const std::string& text, const std::string& title = "");
