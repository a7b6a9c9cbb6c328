// Sound for the hardware model in the window (see sound_link.h).
#include "ui/sound_link.h"

#include "nes/console.h"

class Audio_Output {};
class Audio_Pacer {};

Sound_Link::Sound_Link(nes::Console& console) : Console(console) {}

Sound_Link::~Sound_Link() = default;

void Sound_Link::Apply(const Sound_Options& options) {
    Current = options;
    Notify();
}

void Sound_Link::Resume() {
    if (!Tried_Open) {
        Tried_Open = true;
        Set_Unavailable("this build has no audio output");
    }
    Running = true;
}

void Sound_Link::Pause() { Running = false; }

void Sound_Link::Clear() {}

bool Sound_Link::Frame_Done() { return false; }

bool Sound_Link::Playing() const { return false; }

int Sound_Link::Queued_Samples() const { return 0; }

std::string Sound_Link::Note() const {
    if (!Unavailable.empty()) return "No sound: " + Unavailable;
    if (Current.Mute) return "Sound muted";
    return {};
}

void Sound_Link::Set_Unavailable(const std::string& reason) {
    Unavailable = reason;
    Notify();
}

void Sound_Link::Notify() {
    if (On_Note) On_Note(Note());
}
