// SDL2 game controllers with hot-plugging. See sdl_controllers.h.
#include "input/sdl_controllers.h"

#include <SDL.h>

#include "input/pad_mapping.h"

namespace input {

// The names in pad_mapping.cpp follow SDL's numbering.
static_assert(SDL_CONTROLLER_BUTTON_MAX == Controller_Buttons, "controller button table");
static_assert(SDL_CONTROLLER_AXIS_MAX == Controller_Axes, "controller axis table");

Sdl_Controllers::Sdl_Controllers() {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        error_ = std::string("Game controllers are not available: ") + SDL_GetError();
        return;
    }
    ok_ = true;
    // SDL also queues an added event for each of these; Open skips duplicates.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) Open(i);
}

Sdl_Controllers::~Sdl_Controllers() {
    if (!ok_) return;
    for (const Pad& pad : pads_) SDL_GameControllerClose(pad.Controller);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Sdl_Controllers::Open(int device_index) {
    if (!SDL_IsGameController(device_index)) return;
    const int id = SDL_JoystickGetDeviceInstanceID(device_index);
    if (id < 0 || Find(id)) return;
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    if (!controller) return;
    pads_.push_back({id, controller});
}

void Sdl_Controllers::Poll() {
    if (!ok_) return;
    SDL_PumpEvents();
    SDL_GameControllerUpdate();
    // Only the device events matter; readings are taken when asked for.
    SDL_Event events[16];
    int n;
    while ((n = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_CONTROLLERDEVICEADDED, SDL_CONTROLLERDEVICEREMOVED)) > 0) {
        for (int i = 0; i < n; ++i) {
            const SDL_Event& e = events[i];
            if (e.type == SDL_CONTROLLERDEVICEADDED) {
                Open(e.cdevice.which);  // a device index
            } else if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
                for (auto it = pads_.begin(); it != pads_.end(); ++it) {
                    if (it->Id == e.cdevice.which) {  // an instance id
                        SDL_GameControllerClose(it->Controller);
                        pads_.erase(it);
                        break;
                    }
                }
            }
        }
    }
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

const Sdl_Controllers::Pad* Sdl_Controllers::Find(int id) const {
    for (const Pad& pad : pads_)
        if (pad.Id == id) return &pad;
    return nullptr;
}

std::vector<int> Sdl_Controllers::Connected() const {
    std::vector<int> ids;
    for (const Pad& pad : pads_) ids.push_back(pad.Id);
    return ids;
}

std::string Sdl_Controllers::Name(int id) const {
    const Pad* pad = Find(id);
    const char* name = pad ? SDL_GameControllerName(pad->Controller) : nullptr;
    return name ? name : "controller";
}

bool Sdl_Controllers::Button(int id, int button) const {
    const Pad* pad = Find(id);
    if (!pad || button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return false;
    return SDL_GameControllerGetButton(pad->Controller, SDL_GameControllerButton(button)) != 0;
}

int Sdl_Controllers::Axis(int id, int axis) const {
    const Pad* pad = Find(id);
    if (!pad || axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return 0;
    return SDL_GameControllerGetAxis(pad->Controller, SDL_GameControllerAxis(axis));
}

}  // namespace input
