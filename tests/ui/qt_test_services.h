// Window services for the widget tests: records message boxes and status
// texts, forwards the debugger calls to a real Debugger window, and makes each
// yield process the pending Qt events and then run the test's own step.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "machine/machine_state.h"
#include "machine/services.h"
#include "video/screens.h"

struct Recorded_Box {
    std::string Text;
    std::string Title;
    Msg_Icon Icon;
};

// Thrown by End_Program: no window test may end the program.
struct Program_Ended {};

class Qt_Test_Services : public Quiet_Services {
public:
    std::vector<Recorded_Box> Messages;
    std::map<int, std::string> Status;
    int Yields = 0;
    int Debugger_Text_Writes = 0;
    std::function<void(bool)> On_Show_Debugger;
    std::function<void(const std::string&, const std::string&)> On_Debugger_Text;
    std::function<void()> On_Yield;  // runs after the pending events

    void Message_Box(const std::string& text, const std::string& title, Msg_Icon icon) override {
        Messages.push_back({text, title, icon});
    }
    void Yield() override {
        ++Yields;
        QCoreApplication::processEvents();
        if (On_Yield) On_Yield();
    }
    void End_Program() override { throw Program_Ended{}; }
    void Set_Status_Text(int panel, const std::string& text) override { Status[panel] = text; }
    void Show_Debugger(bool visible) override {
        if (On_Show_Debugger) On_Show_Debugger(visible);
    }
    void Set_Debugger_Text(const std::string& disa, const std::string& registros) override {
        ++Debugger_Text_Writes;
        if (On_Debugger_Text) On_Debugger_Text(disa, registros);
    }
};

// Every record back to its program-start value, the main window's flag
// defaults, and a fresh `fake` installed as the services in use.
inline void Start_From_Known_State(Qt_Test_Services& fake) {
    Reset_Machine_State();
    Reset_Video_State();
    Set_Emu_Flags_Defaults();
    fake = Qt_Test_Services{};
    Services = &fake;
}
