// Recording stand-in for the window system, and the known-state fixture every
// core test starts from.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "machine/services.h"

// Thrown by Fake_Services::End_Program, so a test can watch the program end.
struct Program_Ended {};

struct Recorded_Message {
    std::string Text;
    std::string Title;
    Msg_Icon Icon;
};

class Fake_Services : public Window_Services {
public:
    std::vector<Recorded_Message> Messages;
    int Yields = 0;
    int Waits = 0;  // yields that would sleep until an event; each also counts as a yield
    int Ends = 0;
    std::map<Menu_Id, bool> Enabled;
    std::map<Menu_Id, bool> Checked;
    std::map<int, std::string> Status;
    int Status_Writes = 0;
    bool Debugger_Visible = false;
    std::string Disa, Registros;
    int Debugger_Text_Writes = 0;
    int Win_Left = 0, Win_Top = 0, Win_Width = 0, Win_Height = 0;
    int Screen_Width = 1024 * 15, Screen_Height = 768 * 15;  // twips
    int Screens_Changes = 0;
    int Screen_Updates = 0;

    // Runs inside every Yield (after counting it), e.g. to press a button or pause.
    std::function<void()> On_Yield;

    void Message_Box(const std::string& text, const std::string& title, Msg_Icon icon) override {
        Messages.push_back({text, title, icon});
    }
    void Yield() override {
        ++Yields;
        if (On_Yield) On_Yield();
    }
    void Wait_For_Event() override {
        ++Waits;
        Yield();
    }
    void End_Program() override {
        ++Ends;
        throw Program_Ended{};
    }
    void Set_Menu_Enabled(Menu_Id item, bool enabled) override { Enabled[item] = enabled; }
    void Set_Menu_Checked(Menu_Id item, bool checked) override { Checked[item] = checked; }
    void Set_Status_Text(int panel, const std::string& text) override {
        Status[panel] = text;
        ++Status_Writes;
    }
    void Show_Debugger(bool visible) override { Debugger_Visible = visible; }
    void Set_Debugger_Text(const std::string& disa, const std::string& registros) override {
        Disa = disa;
        Registros = registros;
        ++Debugger_Text_Writes;
    }
    void Set_Window_Geometry(int left, int top, int width, int height) override {
        Win_Left = left;
        Win_Top = top;
        Win_Width = width;
        Win_Height = height;
    }
    void Screen_Size(int& width, int& height) override {
        width = Screen_Width;
        height = Screen_Height;
    }
    void Screens_Changed() override { ++Screens_Changes; }
    void Screen_Updated() override { ++Screen_Updates; }
};

// "on", "off", or "unset" when the item was never set: a map lookup with []
// would read an unset item as false and hide a missing call.
inline std::string Menu_Mark(const std::map<Menu_Id, bool>& items, Menu_Id item) {
    const auto found = items.find(item);
    return found == items.end() ? "unset" : found->second ? "on" : "off";
}

// Puts every program-wide record back to its program-start value and installs
// a fresh Fake_Services. Core test fixtures derive from it.
class Known_State_Test : public ::testing::Test {
protected:
    Fake_Services Fake;
    void SetUp() override;
    void TearDown() override;
};
