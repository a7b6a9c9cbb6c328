// Pad input for both console ports: keyboard keys (fed by the window) and
// game controllers (polled from a Controller_Backend) turned into the pad
// bits the console reads, once per emulated frame, through the mapping.
//
// Controllers go to the ports that take one (Port_Device Controller or
// Both): a port keeps its controller while it stays plugged in; a free port
// takes the oldest free controller at the next Update, so a pad plugged in
// mid-game works from the next frame and unplugging one only releases its
// buttons. Turbo buttons alternate pressed / released every Turbo_Frames
// frames. Opposite directions held together are dropped when filtering.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/controllers.h"
#include "input/pad_mapping.h"

namespace input {

class Pad_Input {
public:
    explicit Pad_Input(Controller_Backend* controllers = nullptr);

    void Set_Mapping(const Input_Mapping& mapping);
    const Input_Mapping& Mapping() const { return mapping_; }

    // Virtual-key codes, as the window's keyboard handling gives them.
    void Key_Down(int vk);
    void Key_Up(int vk);
    // Every key let go (the window lost focus and will not see the key-ups).
    void Release_Keys();

    // Once per emulated frame: polls the controllers, assigns new ones, and
    // works out both ports' buttons (turbo advances one frame).
    void Update();
    // Button bits (bit 0 A ... bit 7 Right) of port 0 or 1, as of the last Update.
    uint8_t Buttons(int port) const { return port == 0 || port == 1 ? buttons_[port] : 0; }
    // The controller id on a port, -1 for none.
    int Controller_Of(int port) const { return port == 0 || port == 1 ? assigned_[port] : -1; }
    // "Controller <name> is now port 1." / "... was unplugged from port 2." since the last call.
    std::vector<std::string> Take_Messages();

    // For the input dialog's "press a button": the first controller button
    // held, or axis pushed past half way, on any controller; None when none.
    Binding Held_Controller_Input() const;

    // How far an axis must move to count as pressed.
    static constexpr int Axis_Threshold = 16384;

private:
    bool Held(int port, const Binding& binding) const;

    Controller_Backend* controllers_;
    Input_Mapping mapping_;
    bool keys_[256] = {};
    int assigned_[2] = {-1, -1};
    uint8_t buttons_[2] = {};
    uint64_t frame_ = 0;
    std::vector<std::string> messages_;
};

}  // namespace input
