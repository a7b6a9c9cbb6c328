// Game controllers through SDL2's game-controller layer, with hot-plugging:
// Poll() takes SDL's device-added and device-removed events and opens or
// closes the controllers. Only the game-controller and joystick subsystems
// are started (no SDL window: the window is Qt's), with background events
// allowed so the pads work while SDL has no focus of its own.
// The one place of the program that includes SDL.
#pragma once

#include <string>
#include <vector>

#include "input/controllers.h"

struct _SDL_GameController;

namespace input {

class Sdl_Controllers : public Controller_Backend {
public:
    Sdl_Controllers();
    ~Sdl_Controllers() override;
    Sdl_Controllers(const Sdl_Controllers&) = delete;
    Sdl_Controllers& operator=(const Sdl_Controllers&) = delete;

    // False when SDL could not start; Error() then says why, and there are no controllers.
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }

    void Poll() override;
    std::vector<int> Connected() const override;
    std::string Name(int id) const override;
    bool Button(int id, int button) const override;
    int Axis(int id, int axis) const override;

private:
    struct Pad {
        int Id;  // SDL's instance id: never reused while the program runs
        _SDL_GameController* Controller;
    };
    const Pad* Find(int id) const;
    void Open(int device_index);

    bool ok_ = false;
    std::string error_;
    std::vector<Pad> pads_;  // oldest first
};

}  // namespace input
