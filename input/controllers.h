// What the pad input needs from game controllers, without saying how they
// are read: the controllers connected now, in the order they were plugged
// in, each with a number that stays its own while it is connected, and its
// buttons and axes. Sdl_Controllers reads real ones; tests may hand in their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace input {

class Controller_Backend {
public:
    virtual ~Controller_Backend() = default;
    // Takes in plug-ins, unplugs and new readings.
    virtual void Poll() = 0;
    // Connected controllers, oldest first.
    virtual std::vector<int> Connected() const = 0;
    virtual std::string Name(int id) const = 0;
    virtual bool Button(int id, int button) const = 0;  // SDL game-controller numbering
    virtual int Axis(int id, int axis) const = 0;       // -32768..32767
};

}  // namespace input
